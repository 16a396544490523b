/*
 * Downloads one bundle describing a cross-promotion ad, checks it, stores it, and builds from it
 * the full-screen ad and the clip name for the small ad. Awake prepares a hidden panel and a
 * hidden small ad, and Start begins the download and a repeating change of ad if an address is
 * set. When a bundle is accepted, its ad joins listAds and the small ad appears. _showingAds is an
 * index into that list, or -1 for no choice, so reordering the list has to go together with
 * resetting it.
 */
#include "services/VideoAds.h"

#include <fstream>
#include <system_error>

#include <nlohmann/json.hpp>

#include "engine/Components.h"
#include "engine/Draw.h"
#include "engine/Log.h"
#include "engine/Random.h"
#include "engine/Settings.h"
#include "engine/Web.h"
#include "engine/World.h"
#include "services/DeploymentSettings.h"

namespace {

// Dots, slashes and spaces are refused, so a name cannot carry a path or a file extension.
bool IsAssetName(std::string_view s) {
  if (s.empty() || s.size() > 64) return false;
  for (char c : s)
    if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '-'))
      return false;
  return true;
}

// Writes the bundle beside its final name first, so a broken download never replaces a good one.
bool WriteFileAtomically(const std::filesystem::path& file, const std::string& body) {
  const auto tmp = file.string() + ".part";
  {
    // The inner block closes the stream before the file is renamed.
    std::ofstream out(tmp, std::ios::binary | std::ios::trunc);
    out.write(body.data(), static_cast<std::streamsize>(body.size()));
    if (!out) return false;
  }
  std::error_code ec;
  // The temporary file lies in the same folder, and the rename replaces an earlier bundle in one
  // step. If it fails, the earlier file stays.
  std::filesystem::rename(tmp, file, ec);
  return !ec;
}

}  // namespace

// Closes the whole panel through the VideoAds instance, not just this ad, and does nothing when
// there is no instance.
void FullVideoAds::Close() {
  if (VideoAds* v = VideoAds::instance()) v->Close();
}

std::optional<AdsModule> VideoAds::ParseBundle(std::string_view text, std::string* why) {
  auto fail = [why](const char* reason) -> std::optional<AdsModule> {
    if (why) *why = reason;
    return std::nullopt;
  };
  if (text.size() > kMaxBundleBytes) return fail("too large");
  nlohmann::json j = nlohmann::json::parse(text.begin(), text.end(), nullptr, false);
  if (j.is_discarded() || !j.is_object()) return fail("not a JSON object");
  auto m = j.find("AdsModule");
  if (m == j.end() || !m->is_object()) return fail("no AdsModule");
  auto full = m->find("objFull");
  auto mini = m->find("miniClip");
  if (full == m->end() || !full->is_object() || mini == m->end() || !mini->is_string()) return fail("AdsModule incomplete");
  AdsModule out;
  // A missing key is fine and leaves the text empty; a value that is not a string or is longer
  // than 200 bytes fails the bundle.
  auto readText = [](const nlohmann::json& o, const char* key, std::string& dst) {
    auto it = o.find(key);
    if (it == o.end()) return true;
    if (!it->is_string() || it->get<std::string>().size() > 200) return false;
    dst = it->get<std::string>();
    return true;
  };
  if (!readText(*full, "title", out.objFull.title) || !readText(*full, "text", out.objFull.text) ||
      !readText(*full, "sprite", out.objFull.sprite))
    return fail("objFull has a bad field");
  // The sprite is optional, and OnBundle adds no image for an empty name. The clip name below is
  // required, so an empty one is refused.
  if (!out.objFull.sprite.empty() && !IsAssetName(out.objFull.sprite)) return fail("bad sprite name");
  out.miniClip = mini->get<std::string>();
  if (!IsAssetName(out.miniClip)) return fail("bad clip name");
  // May be absent, but a bad name here still rejects the whole bundle.
  if (auto v = j.find("videoNen"); v != j.end() && (!v->is_string() || !IsAssetName(v->get<std::string>())))
    return fail("bad videoNen");
  return out;
}

void VideoAds::Awake() {
  objAds = world().Create("objAds", gameObject);
  objAds->AddComponent<eng::Canvas>()->sortingOrder = kPanelCanvasOrder;
  auto* dim = objAds->AddComponent<eng::Image>();
  dim->size = {eng::kLogicalWidth, eng::kLogicalHeight};
  dim->color = {0, 0, 0, 0.85f};
  objAds->SetActive(false);
  miniVideoAds = world().Create("MiniVideoAds", gameObject)->AddComponent<MiniVideoAds>();
  miniVideoAds->gameObject->SetActive(false);
}

void VideoAds::Start() {
  listAds.clear();
  const auto url = world().settings().Get(settings_keys::kCrossPromoBundleUrl);
  configured_ = url && !url->empty();
  if (!configured_) return;  // off unless configured
  Download(*url);
  // Runs even if the address was refused; with an empty list each change returns at once.
  StartCoroutine(ChangeCrt());
}

eng::Routine VideoAds::ChangeCrt() {
  for (;;) {
    // The wait comes first, so the first change is tried one full interval after Start.
    co_await eng::WaitForSeconds(kChangeSeconds);
    ChangeShowingAds();
  }
}

void VideoAds::Download(const std::string& url) {
  if (!eng::WebClient::IsAllowedUrl(url)) {
    eng::LogWarning("VideoAds: the bundle address is refused (https only)");
    return;
  }
  eng::WebRequest req;
  req.url = url;
  req.maxBodyBytes = kMaxBundleBytes;
  // Set before Send, so the order holds even if the completion were to run inside that call.
  downloading_ = true;
  world().web().Send(std::move(req), [this](const eng::WebResult& r) {
    downloading_ = false;
    if (!r.ok()) {
      eng::LogWarning("VideoAds: no cross-promotion this run (download status ", r.status, ")");
      return;
    }
    OnBundle(r.body);
  });
}

void VideoAds::OnBundle(const std::string& body) {
  std::string why;
  auto module = ParseBundle(body, &why);
  if (!module) {
    eng::LogWarning("VideoAds: the downloaded bundle is rejected: ", why);
    return;
  }
  // Only a bundle that passed the check reaches the disk. A failed write costs just the stored
  // copy, since the ad is built from the parsed values.
  if (!WriteFileAtomically(world().dataDir() / kBundleFile, body))
    eng::LogWarning("VideoAds: the bundle could not be stored; used from memory");
  eng::GameObject* full = world().Create("FullVideoAds", objAds);
  auto* player = full->AddComponent<FullVideoAds>();
  player->clip = module->miniClip;
  if (!module->objFull.sprite.empty()) {
    auto* img = full->AddComponent<eng::Image>();
    img->sprite = module->objFull.sprite;
    img->size = {600, 900};
  }
  auto* title = world().Create("Title", full)->AddComponent<eng::TextRenderer>();
  title->text = module->objFull.title;
  title->fontSize = 54;
  title->gameObject->localPosition = {0, 380};
  auto* text = world().Create("Text", full)->AddComponent<eng::TextRenderer>();
  text->text = module->objFull.text;
  text->fontSize = 34;
  full->SetActive(false);
  listAds.push_back({full, module->miniClip});
  // The small ad is still hidden for the first bundle, so SetShowingAds does not start its clip;
  // it is shown and started here.
  if (!miniVideoAds->gameObject->activeSelf() && !listAds.empty()) {
    SetShowingAds(0);
    miniVideoAds->gameObject->SetActive(true);
    miniVideoAds->Play(listAds[0].miniAdsClip);
  }
}

void VideoAds::SetShowingAds(int index) {
  if (index < 0 || index >= static_cast<int>(listAds.size())) return;
  // The previous index is checked too, because it is -1 until a first choice is made.
  if (_showingAds >= 0 && _showingAds < static_cast<int>(listAds.size()))
    listAds[_showingAds].objFullClip->SetActive(false);
  _showingAds = index;
  listAds[index].objFullClip->SetActive(true);  // seen only while the panel is open
  if (miniVideoAds->gameObject->activeSelf()) miniVideoAds->Play(listAds[index].miniAdsClip);
}

void VideoAds::ChangeShowingAds() {
  // While the panel is open the ad in it must not change under the player.
  if (objAds->activeSelf() || listAds.empty()) return;
  if (listAds.size() > 1) {
    // Must come before the shuffle, while the index still points at the ad that is on. If A is on
    // at 0 and the list becomes B, C, A, a kept index would switch off B and leave A on beside it.
    if (_showingAds >= 0) listAds[_showingAds].objFullClip->SetActive(false);
    _showingAds = -1;
    eng::ShuffleList::Shuffle(listAds, world().random());
  }
  SetShowingAds(0);
}

void VideoAds::ShowAds() {
  // With no ad loaded the panel would be only a dark screen, so it stays closed.
  if (listAds.empty()) return;
  objAds->SetActive(true);
}

// The chosen ad stays selected inside the hidden panel, and the periodic change resumes once the
// panel is inactive.
void VideoAds::Close() { objAds->SetActive(false); }
