/*
 * Takes a star rating and acts on it: a tap on a star sets rateStar and reveals the OK button, and
 * OK saves the rating and, for five stars, opens the store page. NotNow just closes, Never sets
 * the saved isRated flag, and SendMail opens a mail draft. The static helpers build the addresses
 * from settings and give nullopt when a piece fails its check; then no address is opened, but the
 * popup closes all the same.
 */
#include "ui/PopupRate.h"

#include <cctype>

#include "core/GameManager.h"
#include "engine/Log.h"
#include "engine/Settings.h"
#include "engine/World.h"
#include "services/DeploymentSettings.h"
#include "services/DeviceInfo.h"
#include "ui/PopupManager.h"
#include "ui/SoundManager.h"
#include "ui/UiButtons.h"

namespace {

bool IsMailChar(char c) {
  // std::isalnum is undefined for negative values, which a plain char above 127 can have.
  const auto u = static_cast<unsigned char>(c);
  return std::isalnum(u) || c == '.' || c == '_' || c == '-' || c == '+';
}

bool IsPlainEmail(std::string_view s) {
  const auto at = s.find('@');
  if (at == std::string_view::npos || at == 0 || at + 1 >= s.size() || s.size() > 254) return false;
  if (s.find('@', at + 1) != std::string_view::npos) return false;
  for (char c : s)
    if (c != '@' && !IsMailChar(c)) return false;
  return s.substr(at + 1).find('.') != std::string_view::npos;
}

// The identifier is appended to the store link unescaped, so characters that would change the
// link's structure, such as / ? and &, are refused.
bool IsAppIdentifier(std::string_view s) {
  if (s.empty() || s.size() > 128) return false;
  for (char c : s) {
    const auto u = static_cast<unsigned char>(c);
    if (!std::isalnum(u) && c != '.' && c != '_' && c != '-') return false;
  }
  return true;
}

}  // namespace

std::string PopupRate::MyEscapeURL(std::string_view text) {
  static const char* hex = "0123456789ABCDEF";
  std::string escaped;
  for (char c : text) {
    const auto u = static_cast<unsigned char>(c);
    if (std::isalnum(u) || c == '-' || c == '_' || c == '.' || c == '~') {
      escaped += c;
    } else if (c == ' ') {
      escaped += '+';
    } else {
      // Works byte by byte, high half first: a newline, 0x0A, becomes %0A, and a multi-byte UTF-8
      // character becomes several such groups.
      escaped += '%';
      escaped += hex[u >> 4];
      escaped += hex[u & 15];
    }
  }
  // A plus sign in the input is already %2B by now, so each + found here came from a space: "a
  // b+c" becomes "a+b%2Bc", then "a%20b%2Bc".
  std::string out;
  for (char c : escaped) {
    if (c == '+') out += "%20";
    else out += c;
  }
  return out;
}

std::string PopupRate::FeedbackBody(std::string_view model, std::string_view os) {
  std::string body =
      "Please leave your feedback here: \n\n\n\n\n_____________________\n\nPlease Do Not Modify This:\n\nModel: ";
  body += model;
  body += "\nOS: ";
  body += os;
  body += "\n_____________________";
  return body;
}

std::optional<std::string> PopupRate::MailAddress(std::string_view supportEmail, std::string_view model,
                                                  std::string_view os) {
  if (!IsPlainEmail(supportEmail)) {
    eng::LogWarning("PopupRate: the support address setting is missing or not a plain address");
    return std::nullopt;
  }
  return "mailto:" + std::string(supportEmail) + "?subject=" + MyEscapeURL(kSubject) + "&body=" +
         MyEscapeURL(FeedbackBody(model, os));
}

std::optional<std::string> PopupRate::StoreAddress(std::string_view prefix, std::string_view appIdentifier) {
  // On a shorter prefix substr returns what there is, so the comparison fails without throwing;
  // the size test refuses a bare scheme with no host.
  if (prefix.substr(0, 8) != "https://" || prefix.size() <= 8) {
    eng::LogWarning("PopupRate: the store page prefix setting is missing or not https:");
    return std::nullopt;
  }
  if (!IsAppIdentifier(appIdentifier)) {
    eng::LogWarning("PopupRate: the app identifier setting is missing or not plain");
    return std::nullopt;
  }
  return std::string(prefix) + std::string(appIdentifier);
}

eng::Image* PopupRate::StarImage(int i) const {
  return listStars[i] && listStars[i]->gameObject ? listStars[i]->gameObject->GetComponent<eng::Image>() : nullptr;
}

void PopupRate::Awake() {
  eng::GameObject* board = gameObject->Find("Board");
  for (int i = 0; i < 5; ++i) {
    const std::string path = "Stars/star" + std::to_string(i + 1);
    eng::Button* b = BindButton(board, path, [this, i] { OnClickStar(i + 1); });
    // Pushed even when null so that the index keeps matching the star number; StarImage checks for
    // it.
    listStars.push_back(b);
  }
  bOk = BindButton(board, "bOk", [this] { OK(); });
  BindButton(board, "bNotNow", [this] { NotNow(); });
  BindButton(board, "bNever", [this] { Never(); });
  BindButton(board, "bMail", [this] { SendMail(); });
}

// Each showing starts without a choice, and OK stays hidden until a star is tapped.
void PopupRate::OnEnable() {
  if (bOk) bOk->gameObject->SetActive(false);
  for (int i = 0; i < static_cast<int>(listStars.size()); ++i)
    if (auto* img = StarImage(i)) img->color = black;
  rateStar = 0;
}

// Star ids count from 1 and the list from 0: id 3 lights indexes 0, 1 and 2 and dims 3 and 4.
void PopupRate::OnClickStar(int id) {
  for (int i = 0; i < static_cast<int>(listStars.size()); ++i)
    if (auto* img = StarImage(i)) img->color = i < id ? white : black;
  rateStar = id;
  if (bOk) bOk->gameObject->SetActive(true);
}

void PopupRate::OK() {
  SoundManager::PlaySound(AudioClipType::S_CLICK);
  if (rateStar == 0) return;
  GameManager::dataSave().rateStar = rateStar;
  // Fewer than five stars leave isRated as it was. The five-star branch has no hide of its own
  // because OpenUrl does it.
  if (rateStar < 5) {
    PopupManager::HidePopup(PopupName::POPUP_RATE, kHideTime);
  } else {
    OpenUrl();
    GameManager::dataSave().isRated = true;
  }
  GameManager::SaveData();
}

void PopupRate::OpenUrl() {
  PopupManager::HidePopup(PopupName::POPUP_RATE, kHideTime);
  auto& s = world().settings();
  if (auto url = StoreAddress(s.GetOr(settings_keys::kStorePagePrefix, ""), s.GetOr(settings_keys::kAppIdentifier, "")))
    world().platform().OpenURL(*url);
}

void PopupRate::NotNow() { PopupManager::HidePopup(PopupName::POPUP_RATE, kHideTime); }

void PopupRate::Never() {
  GameManager::dataSave().isRated = true;
  GameManager::SaveData();
  PopupManager::HidePopup(PopupName::POPUP_RATE, kHideTime);
}

void PopupRate::SendMail() {
  if (auto url = MailAddress(world().settings().GetOr(settings_keys::kSupportEmail, ""), DeviceModel(),
                             OperatingSystemName()))
    world().platform().OpenURL(*url);
  PopupManager::HidePopup(PopupName::POPUP_RATE, kHideTime);
}
