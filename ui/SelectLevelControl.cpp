/*
 * Builds the level map once from JSON and brings it in line with the saved progress at each
 * showing. Awake finds the named children, and BuildMap then fills them with background tiles,
 * buttons and decorations. OnEnable and Start both run InitLevelButtonGroup, which collects the
 * buttons sorted by level and derives the camera position, the drag limits and the avatar's place
 * from them. WalkAvatarTo is a separate path: a delayed tween that ends by clicking the button it
 * reached.
 */
#include "ui/SelectLevelControl.h"

#include <algorithm>
#include <cmath>

#include <nlohmann/json.hpp>

#include "blocks/BoosterControl.h"
#include "blocks/BoosterItem.h"
#include "engine/Components.h"
#include "engine/Log.h"
#include "engine/Random.h"
#include "engine/Resources.h"
#include "engine/Templates.h"
#include "engine/Tween.h"
#include "engine/World.h"
#include "ui/CameraDrag.h"
#include "ui/LevelButton.h"
#include "ui/MapDecorations.h"
#include "ui/MapGiftBox.h"
#include "ui/PopupManager.h"
#include "ui/SoundManager.h"
#include "ui/UiButtons.h"
#include "ui/UiLink.h"
#include "ui/UiTrace.h"
#include "ui/WindowManager.h"

namespace {
// The avatar stands to the left of its button: for a button at x = 2 it is placed at x = 0.5.
constexpr float kAvatarOffsetX = -1.5f;
// The lowest height the camera centres on for a level: a button at y = -6 is still viewed from
// -2.5.
constexpr float kCameraFloor = -2.5f;

// Writes x and y only when both are numbers. Callers pass uninitialised variables, so they must
// not read them after a false result.
bool ReadXY(const nlohmann::json& e, float& x, float& y) {
  if (!e.is_object() || !e.contains("x") || !e.contains("y") || !e["x"].is_number() || !e["y"].is_number())
    return false;
  x = e["x"].get<float>();
  y = e["y"].get<float>();
  return true;
}
}  // namespace

void SelectLevelControl::Configure(const nlohmann::json& f) {
  // A missing or non-string value keeps the default path. The path has to be set before Awake,
  // because the map is built only once.
  if (auto it = f.find("mapData"); it != f.end() && it->is_string()) mapData = it->get<std::string>();
}

void SelectLevelControl::Awake() {
  if (auto* cam = gameObject->Find("MapCamera")) cameraDrag = cam->GetComponent<CameraDrag>();
  avatar = gameObject->Find("avatar");
  levelGroup = gameObject->Find("levelGroup");
  limitMapPos = gameObject->Find("limitMapPos");
  levelMaxEffect = gameObject->Find("levelMaxEffect");
  nextLevelMaxEffect = gameObject->Find("nextLevelMaxEffect");
  comingSoonObj = gameObject->Find("comingSoonObj");
  if (cameraDrag) cameraDrag->limitPos = limitMapPos;
  // The callback looks the map up at each call instead of capturing this, so it answers false when
  // there is no map or its level group is hidden.
  uilink::SetLevelButtonGroupActive([] {
    const SelectLevelControl* map = instance();
    return map && map->levelGroup && map->levelGroup->activeInHierarchy();
  });
  eng::GameObject* ui = gameObject->Find("MapUI");
  BindButton(ui, "bSetting", [this] { ShowPopupSetting(); });
  BindButton(ui, "bEditor", [this] { OpenEditorScene(); });
  // The lives display of the map, when the lives counter is part of this build.
  if (auto* slot = ui ? ui->Find("HeartBarSlot") : nullptr; slot && world().templates().Has("HeartBar"))
    world().templates().Instantiate("HeartBar", slot);
  BuildMap();
}

void SelectLevelControl::BuildMap() {
  if (built_) return;
  // Set before loading, so a failed load is not tried again and a second call cannot double the
  // buttons.
  built_ = true;
  auto text = world().resources().LoadText(mapData);
  // Parsing runs with exceptions off: bad text gives a discarded value, which the next check
  // catches along with a missing file.
  nlohmann::json data = text ? nlohmann::json::parse(*text, nullptr, false) : nlohmann::json();
  if (!text || data.is_discarded() || !data.is_object() || !data.contains("levels") || !data["levels"].is_array()) {
    eng::LogWarning("SelectLevelControl: the map ", mapData, " is missing or malformed; the map is empty");
    return;
  }
  BuildMapBackground(data);
  BuildLevelButtons(data["levels"]);
  if (data.contains("decorations") && data["decorations"].is_array()) BuildDecorations(data["decorations"]);
  PlaceGiftBoxAndComingSoon(data);
}

void SelectLevelControl::BuildMapBackground(const nlohmann::json& data) {
  // Tiles from the bottom of the map to above the last level.
  const float tileH = data.value("tileHeight", 19.0f);
  const float bottom = data.value("bottom", -9.5f);
  float topY = bottom;
  for (const auto& e : data["levels"]) {
    float x, y;
    if (ReadXY(e, x, y)) topY = std::max(topY, y);
  }
  auto* bg = gameObject->Find("Background");
  if (!bg) return;
  // Tiles are placed by their centres, the first one's lower edge resting on bottom. With the
  // default sizes and a top level at y = 20, centres fall at 0, 19 and 38, covering up to 47.5;
  // the next tile would start above 32 and is left out. The tile height must be positive for the
  // loop to end.
  for (float y = bottom + tileH / 2; y - tileH / 2 < topY + 12; y += tileH)
    if (auto* tile = world().templates().Instantiate("MapTile", bg)) tile->localPosition = eng::Vec3(0, y, 0);
}

void SelectLevelControl::BuildLevelButtons(const nlohmann::json& levels) {
  auto& templates = world().templates();
  eng::GameObject* path = gameObject->Find("Path");
  eng::Vec3 prev{};
  bool havePrev = false;
  for (const auto& e : levels) {
    float x, y;
    if (!ReadXY(e, x, y) || !e.contains("level") || !e["level"].is_number_integer()) {
      eng::LogWarning("SelectLevelControl: a level entry of the map is malformed; skipped");
      continue;
    }
    eng::GameObject* go = templates.Instantiate("LevelButton", levelGroup);
    // Without the template no later entry could get a button either, so the loop ends instead of
    // skipping.
    if (!go) break;
    go->localPosition = eng::Vec3(x, y, 0);
    go->name = "Level_" + std::to_string(e["level"].get<int>());
    if (auto* b = go->GetComponent<LevelButton>()) {
      b->level = e["level"].get<int>();
      // A button with lvMax set aims the camera at itself on every showing; the map authors none,
      // so each showing looks at the current level (and a newly opened one stays in view).
      b->lvMax = e.value("lvMax", 0);
    }
    // Three stepping stones between a button and the one before it.
    const eng::Vec3 here(x, y, 0);
    // The stones lie at a quarter, half and three quarters of the way: from (0, 0) to (4, 8) they
    // are at (1, 2), (2, 4) and (3, 6). The path joins entries in the order of the data, not by
    // level number, and a skipped entry is bridged by its neighbours.
    if (havePrev && path) {
      for (int k = 1; k <= 3; ++k) {
        const float t = static_cast<float>(k) / 4.0f;
        if (auto* dot = templates.Instantiate("MapPathDot", path)) dot->localPosition = eng::Lerp(prev, here, t);
      }
    }
    prev = here;
    havePrev = true;
  }
}

void SelectLevelControl::BuildDecorations(const nlohmann::json& decorations) {
  auto* decoRoot = gameObject->Find("Decorations");
  if (!decoRoot) return;
  for (const auto& e : decorations) {
    float x, y;
    if (!ReadXY(e, x, y) || !e.contains("template") || !e["template"].is_string()) continue;
    auto* d = world().templates().Instantiate(e["template"].get<std::string>(), decoRoot);
    if (!d) continue;
    d->localPosition = eng::Vec3(x, y, 0);
    if (auto* car = d->GetComponent<Car>()) {
      car->isMoveToRight = e.value("isMoveToRight", true);
      // Taken after the position is set, so the car starts from its authored place. A car going
      // left is mirrored by a negative x scale.
      car->startPos = d->localPosition;
      d->localScale.x = car->isMoveToRight ? 1.0f : -1.0f;
    }
    if (auto* b = d->GetComponent<Butterfly>()) b->startPos = d->localPosition;
  }
}

void SelectLevelControl::PlaceGiftBoxAndComingSoon(const nlohmann::json& data) {
  float x, y;
  if (data.contains("giftBox") && ReadXY(data["giftBox"], x, y))
    if (auto* g = world().templates().Instantiate("MapGiftBox", gameObject)) {
      g->localPosition = eng::Vec3(x, y, 0);
      mapGiftBox = g->GetComponent<MapGiftBox>();
    }
  if (comingSoonObj && data.contains("comingSoon") && ReadXY(data["comingSoon"], x, y))
    comingSoonObj->localPosition = eng::Vec3(x, y, 0);
}

void SelectLevelControl::OnEnable() {
  // Filled on the first showing only; the shuffle then runs every time, and the track in front is
  // the one played.
  if (listMapMusic.empty()) listMapMusic = {AudioClipType::M_MAP, AudioClipType::M_MAP_1, AudioClipType::M_MAP_2};
  eng::ShuffleList::Shuffle(listMapMusic, world().random());
  uilink::SetState(GameState::Map);
  // The camera size comes first, because InitLevelButtonGroup uses it to clamp the view and place
  // the upper limit.
  InitCamera();
  ClaimInstanceIfNone();
  InitLevelButtonGroup();
  for (int i = 0; i < kBoosterSlotCount; ++i)
    if (BoosterItem* slot = BoosterControl::CurrentSlot(i)) slot->SetStatus(BoosterItemStatus::LOCK);
  SoundManager::PlayMusic(listMapMusic[0], true);
  UiTrace("map levelMax ", uilink::LevelMax(), " hearts ", uilink::HeartCount());
  if (UiTraceEnabled()) TraceButtons();
}

// Where the map's open levels and buttons sit on the screen (logical pixels, origin top left).
void SelectLevelControl::TraceButtons() {
  const auto& cam = world().camera;
  for (LevelButton* b : levelsButton) {
    // The buttons are sorted by level, so the first one beyond the open levels ends the loop.
    if (b->level > DisplayLevelMax()) break;
    const eng::Vec2 s = cam.WorldToScreen(b->gameObject->position().xy());
    if (s.y < 0 || s.y > eng::kLogicalHeight) continue;
    // The height is flipped because the trace counts from the top edge while s.y grows upwards.
    UiTrace("map button ", b->level, " at ", static_cast<int>(s.x), " ", static_cast<int>(eng::kLogicalHeight - s.y));
  }
  if (eng::GameObject* ui = gameObject->Find("MapUI")) {
    std::vector<eng::Button*> buttons;
    ui->GetComponentsInChildren<eng::Button>(buttons);
    for (eng::Button* b : buttons) {
      const eng::Rect r = world().ScreenRect(b->gameObject);
      UiTrace("button MAP/", b->gameObject->name, " at ", static_cast<int>(r.x + r.w / 2), " ",
              static_cast<int>(eng::kLogicalHeight - (r.y + r.h / 2)));
    }
  }
}

void SelectLevelControl::Start() {
  InitLevelButtonGroup();
  // Only this first placement jumps the avatar to the open level. OnEnable updates currentLevelPos
  // without moving the avatar, which leaves WalkAvatarTo a distance to cover.
  if (avatar) avatar->SetPosition(currentLevelPos);
}

void SelectLevelControl::InitCamera() {
  // The orthographic size is half the view's height, so the fixed half width is divided by the
  // aspect ratio: at 0.5625 the size is 9.5.
  world().camera.orthographicSize = kMapHalfWidth / (eng::kLogicalWidth / eng::kLogicalHeight);
  if (cameraDrag) cameraDrag->RecomputeCameraSize();
}

float SelectLevelControl::MapX() const { return gameObject->position().x; }

// With 25 levels stored and 20 buttons this gives 20; with no buttons it gives the stored 25. It
// compares a count with a level number, so the map's levels have to be numbered from 1 without
// gaps.
int SelectLevelControl::DisplayLevelMax() const {
  const int buttons = static_cast<int>(levelsButton.size());
  const int stored = uilink::LevelMax();
  return buttons > 0 ? std::min(stored, buttons) : stored;
}

// Returns nullptr for a level without a button, and for every level until InitLevelButtonGroup has
// filled the list.
LevelButton* SelectLevelControl::FindButton(int level) const {
  for (auto* b : levelsButton)
    if (b->level == level) return b;
  return nullptr;
}

void SelectLevelControl::InitLevelButtonGroup() {
  levelsButton.clear();
  if (levelGroup) levelGroup->GetComponentsInChildren<LevelButton>(levelsButton);
  std::sort(levelsButton.begin(), levelsButton.end(), [](auto* a, auto* b) { return a->level < b->level; });
  // More progress than the map has buttons: the map shows its last level as the open one, and the
  // player plays it; the stored record is never lowered.
  const int levelMax = DisplayLevelMax();
  // Replaces whatever level was current: with 25 stored and 20 buttons, level 20 becomes the
  // current one on each run.
  if (levelMax < uilink::LevelMax()) uilink::SetCurrentLevel(levelMax);
  auto& cam = world().camera;
  float top = 0;
  for (LevelButton* b : levelsButton) {
    const eng::Vec3 p = b->gameObject->position();
    top = std::max(top, p.y);
    if (b->level == uilink::CurrentLevel()) {
      float c = std::max(p.y, kCameraFloor);
      // The upper clamp keeps the view's top edge at most 3 units above the sign: with the sign at
      // y = 100 and a size of 9.5, the centre stops at 93.5. It is applied after the floor, so it
      // wins if the two conflict.
      if (comingSoonObj) c = std::min(c, comingSoonObj->position().y - cam.orthographicSize + 3);
      cam.position = eng::Vec2(MapX(), c);
      if (cameraDrag) cameraDrag->target = eng::Vec3(MapX(), c, -10);
    }
    if (b->level == levelMax) {
      currentLevelPos = p + eng::Vec3(kAvatarOffsetX, 0, 0);
      if (levelMaxEffect) levelMaxEffect->SetPosition(p);
      if (limitMapPos) {
        // Both branches stand for the full height of the view. With a height of 19, a level at y =
        // 30 puts the limit at 54, while one at y = 10 gives 34 and is raised to 40.
        const float size = cameraDrag ? cameraDrag->cameraSize.y : 2 * cam.orthographicSize;
        limitMapPos->SetPosition(eng::Vec3(MapX(), std::max(p.y + size + 5, 40.0f), 0));
      }
    }
    // Tests the stored progress, so this repeats at each showing until a level beyond the first is
    // open.
    if (b->level == 1 && uilink::LevelMax() == 1)
      b->Invoke("OnClick", 2, [b] { b->OnClick(); });  // a new player gets level 1's popup by itself
  }
  // Three units above the sign, or seven above the topmost button. As top starts at 0, a map
  // without buttons or sign still gets a limit of 7.
  if (cameraDrag)
    cameraDrag->maxPoint = comingSoonObj ? eng::Vec3(MapX(), comingSoonObj->position().y + 3, 0) : eng::Vec3(MapX(), top + 7, 0);
}

void SelectLevelControl::WalkAvatarTo(LevelButton* button) {
  // Leaving here keeps the new-level flag set, since no walk has been played.
  if (!button || !avatar) return;
  // The walk plays once per newly opened level, not on every later showing of the map.
  uilink::SetShowNewLevelEffect(false);
  const eng::Vec3 p = button->gameObject->position();
  if (nextLevelMaxEffect) nextLevelMaxEffect->SetPosition(p);
  UiTrace("avatar walks to ", button->level);
  // The map may be built again before the walk ends: the button is held by Ref.
  const eng::Ref<LevelButton> to(button);
  // The wait takes 1 second, the walk 0.5 and the final pause 1.5, so the click comes about 3
  // seconds after the call. The target is copied into p, so the walk itself does not need the
  // button any more.
  DelayedCall(1.0f, [this, to, p] {
    eng::DOMove(avatar, p + eng::Vec3(kAvatarOffsetX, 0, 0), 0.5f)->SetEase(eng::Ease::Linear)->OnComplete([this, to] {
      currentLevelPos = avatar->position();
      // The arrival is recorded first; then an open reward or level popup, or a gift box being
      // opened, takes precedence and the level's own popup is not queued.
      if (PopupManager::IsOpen(PopupName::POPUP_REWARD_BOOSTER) || PopupManager::IsOpen(PopupName::POPUP_LEVEL) ||
          (mapGiftBox && mapGiftBox->isOpening))
        return;
      if (nextLevelMaxEffect) {
        nextLevelMaxEffect->SetActive(true);
        if (auto* burst = nextLevelMaxEffect->GetComponent<eng::ParticleBurst>()) burst->Play();
      }
      if (mapGiftBox) mapGiftBox->canClick = false;
      if (LevelButton* button = to.Get()) button->Invoke("OnClick", 1.5f, [button] { button->OnClick(); });
    });
  });
}

void SelectLevelControl::ShowPopupSetting() {
  SoundManager::PlaySound(AudioClipType::S_CLICK);
  PopupManager::ShowPopup(PopupName::POPUP_SETTING, 0);
}

void SelectLevelControl::OpenEditorScene() {
  SoundManager::PlaySound(AudioClipType::S_CLICK);
  if (WindowManager* wm = WindowManager::instance()) wm->OpenEditorScene();
}
