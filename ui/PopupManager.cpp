/*
 * Awake builds one PopupModule per authored name; later calls look modules up by name and drive
 * their tweens. Showing runs through the OpenCrt coroutine into Open; hiding runs through
 * DoHidePopup, whose completion callback deactivates the object and takes the name off
 * listPopupOpening. That list and the module's slide handle are the shared state: a listed name
 * with an active slide is a popup on its way out. PopupDatabase has to be filled before Awake
 * reads it.
 */
#include "ui/PopupManager.h"

#include <algorithm>

#include <nlohmann/json.hpp>

#include "engine/Components.h"
#include "engine/Templates.h"
#include "engine/Tween.h"
#include "engine/World.h"
#include "ui/PopupPause.h"
#include "ui/SoundManager.h"
#include "ui/UiTrace.h"

namespace {
constexpr float kSlideOutY = 1000;
constexpr float kDimFadeTime = 0.5f;
constexpr float kPopTime = 0.25f;
constexpr float kPopScale = 0.85f;
constexpr float kDimInTime = 0.2f;
}  // namespace

PopupManager::~PopupManager() {
  if (gameObject) PopupOpener::Unregister(&gameObject->world(), this);
}

void PopupManager::Configure(const nlohmann::json& f) {
  auto it = f.find("PopupDatabase");
  if (it == f.end()) return;
  if (!it->is_array()) {
    eng::LogWarning("PopupManager: PopupDatabase is not a list");
    return;
  }
  PopupDatabase.clear();
  for (const auto& e : *it) {
    // The types are tested first because the json getter throws on a value that is not a string; a
    // bad entry is then skipped alone and the rest of the list still loads.
    if (!e.is_object() || !e.contains("name") || !e["name"].is_string() || !e.contains("template") ||
        !e["template"].is_string()) {
      eng::LogWarning("PopupManager: popup entry without name and template skipped");
      continue;
    }
    auto name = PopupNameFromString(e["name"].get<std::string>());
    if (!name) {
      eng::LogWarning("PopupManager: unknown popup name ", e["name"].get<std::string>());
      continue;
    }
    PopupDatabase.push_back({*name, e["template"].get<std::string>()});
  }
}

void PopupManager::Awake() {
  root_ = gameObject;
  listPopupOpening.clear();
  popupDict.clear();
  for (const auto& entry : PopupDatabase) {
    if (Find(entry.name)) continue;  // the first entry of a name wins
    eng::GameObject* obj = world().templates().Instantiate(entry.templateName, root_);
    if (!obj) {
      eng::LogWarning("PopupManager: no template ", entry.templateName, " for ",
                      PopupNameToString(entry.name));
      continue;
    }
    obj->SetActive(false);
    PopupModule m;
    m.name = entry.name;
    m.PopupObj = obj;
    m.Board = obj->Find("Board");
    for (const auto& c : obj->components()) {
      if (c->IsBehaviour()) {
        m.scriptControl = static_cast<eng::Behaviour*>(c.get());
        break;
      }
    }
    m.dim = obj->GetComponent<eng::Image>();
    // Read before any tween has run: closing leaves the alpha lowered and the panel at kSlideOutY,
    // so Open needs these two values to get back to the authored look.
    if (m.dim) m.dimAlpha = m.dim->color.a;
    if (m.Board) m.boardRest = m.Board->localPosition;
    popupDict.push_back(std::move(m));
  }
  PopupOpener::Register(&world(), this);
}

PopupModule* PopupManager::Find(PopupName name) {
  for (auto& m : popupDict)
    if (m.name == name) return &m;
  return nullptr;
}

const PopupModule* PopupManager::Find(PopupName name) const {
  for (const auto& m : popupDict)
    if (m.name == name) return &m;
  return nullptr;
}

// Tests the authored dimAlpha, not the current alpha, so a popup counts from the moment it is
// listed, while its backdrop is still fading in from 0.
bool PopupManager::DoDimmingOpen() const {
  for (PopupName n : listPopupOpening) {
    const PopupModule* m = Find(n);
    if (m && m->dim && m->dimAlpha > 0 && !(m->slide && m->slide->IsActive())) return true;
  }
  return false;
}

eng::Behaviour* PopupManager::DoShowPopup(PopupName name, float delay) {
  PopupModule* m = Find(name);
  if (!m) {
    eng::LogWarning("PopupManager: popup ", PopupNameToString(name), " is not in the popup list");
    return nullptr;
  }
  StartCoroutine(OpenCrt(name, delay));
  return m->scriptControl;
}

// Stricter than IsOpen: a popup that is sliding out is still listed but already counts as closed
// here.
bool PopupManager::IsPopupOpen(PopupName name) const {
  if (std::find(listPopupOpening.begin(), listPopupOpening.end(), name) == listPopupOpening.end()) return false;
  for (const PopupModule& m : popupDict)
    if (m.name == name) return !(m.slide && m.slide->IsActive());
  return false;
}

eng::Routine PopupManager::OpenCrt(PopupName name, float delay) {
  co_await eng::WaitForSeconds(delay);
  // Looked up again by name, since a module pointer kept across the wait would dangle if popupDict
  // were rebuilt meanwhile.
  if (PopupModule* m = Find(name)) Open(*m);
}

void PopupManager::Open(PopupModule& m) {
  SoundManager::PlaySound(AudioClipType::S_POPUP_OUT);
  // Has to be read before the slide is killed and reset below. A popup caught mid-slide is still
  // active, and without this flag it would pass for shown and keep its half-moved panel. The slide
  // itself must stop, or its callback would hide the reopened popup.
  const bool wasSliding = m.slide && m.slide->IsActive();
  if (m.slide) m.slide->Kill();
  if (m.fade) m.fade->Kill();
  m.slide.reset();
  m.fade.reset();
  const bool wasShown = m.PopupObj->activeSelf() && !wasSliding;
  m.PopupObj->SetActive(true);
  if (!wasShown) {
    // The popup's opening look: the panel pops into its authored place, the backdrop dims.
    if (m.Board) {
      if (m.pop) m.pop->Kill();
      m.Board->localPosition = m.boardRest;
      m.Board->localScale = eng::Vec3(kPopScale, kPopScale, 1);
      const PopupName n = m.name;
      m.pop = eng::DOScale(m.Board, 1.0f, kPopTime)->SetEase(eng::Ease::OutBack)->OnComplete([this, n] {
        if (UiTraceEnabled())
          if (PopupModule* done = Find(n)) TraceButtons(*done);
      });
    }
    if (m.dim) {
      m.dim->color.a = 0;
      eng::DOFade(m.dim, m.dimAlpha, kDimInTime)->SetEase(eng::Ease::Linear);
    }
  }
  // A popup caught mid-slide is still listed, so it keeps its old place in the order instead of
  // moving to the end, where DoBackKey looks.
  if (std::find(listPopupOpening.begin(), listPopupOpening.end(), m.name) == listPopupOpening.end())
    listPopupOpening.push_back(m.name);
  UiTrace("popup ", PopupNameToString(m.name), " open");
  if (UiTraceEnabled() && wasShown) TraceButtons(m);
}

// Where each button of an opened popup sits on the screen (logical pixels, origin top left), so a
// test driving the real window can press them.
void PopupManager::TraceButtons(const PopupModule& m) {
  std::vector<eng::Button*> buttons;
  m.PopupObj->GetComponentsInChildren<eng::Button>(buttons, true);  // also those shown a moment later
  for (eng::Button* b : buttons) {
    // The trace gives the button's centre and turns the y axis over: if the logical height were
    // 1000, a rect at y 100 and 40 high would give 1000 - 120 = 880.
    const eng::Rect r = world().ScreenRect(b->gameObject);
    UiTrace("button ", PopupNameToString(m.name), "/", b->gameObject->name, " at ", static_cast<int>(r.x + r.w / 2), " ",
            static_cast<int>(eng::kLogicalHeight - (r.y + r.h / 2)));
  }
}

// A popup already sliding out is still listed, so a second call passes the check and replaces the
// running slide with one of the new length.
void PopupManager::DoHidePopup(PopupName name, float time) {
  if (!IsOpen(name)) return;
  PopupModule* m = Find(name);
  if (!m) return;
  if (m->dim) {
    if (m->fade) m->fade->Kill();
    // The end of the slide, not of this fade, closes the popup: with a 0.3 s slide the 0.5 s
    // linear fade is cut at 60%, so an alpha of 0.6 has come down to about 0.24 when the object
    // goes inactive.
    m->fade = eng::DOFade(m->dim, 0, kDimFadeTime)->SetEase(eng::Ease::Linear);
  }
  if (time > 0) SoundManager::PlaySound(AudioClipType::S_POPUP_IN);
  if (m->pop) m->pop->Kill();
  if (m->slide) m->slide->Kill();
  const PopupName n = m->name;
  auto done = [this, n] {
    PopupModule* mod = Find(n);
    if (!mod) return;
    mod->slide.reset();
    if (mod->fade) mod->fade->Kill();
    mod->fade.reset();
    mod->PopupObj->SetActive(false);
    std::erase(listPopupOpening, n);
    UiTrace("popup ", PopupNameToString(n), " closed");
  };
  if (m->Board) {
    m->slide = eng::DOLocalMoveY(m->Board, kSlideOutY, time)->SetEase(eng::Ease::InBack)->OnComplete(done);
  } else {
    // Without a panel a plain delay of the same length takes the slide's place, so the popup
    // closes on time and the checks on slide still see it as closing.
    m->slide = eng::DODelay(m->PopupObj, time)->OnComplete(done);
  }
}

void PopupManager::DoBackKey() {
  if (listPopupOpening.empty()) return;
  const PopupName last = listPopupOpening.back();
  switch (last) {
    case PopupName::POPUP_PAUSE:
      // Pause goes through its own controller because hiding it alone would not resume the board.
      if (PopupModule* m = Find(last); m && m->script<PopupPause>())
        m->script<PopupPause>()->ResumeFromBackKey();
      else
        DoHidePopup(last, 0.3f);
      break;
    case PopupName::POPUP_LEVEL:
    case PopupName::POPUP_SETTING:
    case PopupName::POPUP_EXIT:
      DoHidePopup(last, 0.3f);
      break;
    default:
      break;
  }
}
