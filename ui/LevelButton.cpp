/*
 * Draws one level of the map and answers a tap on it. Configure takes the level number from the
 * authored data, Awake finds the child objects and Start draws them; later showings redraw through
 * OnEnable. A tap needs a life: with one, the level becomes the current level and its popup opens,
 * without one the player is led to HeartBar.
 */
#include "ui/LevelButton.h"

#include <nlohmann/json.hpp>

#include "engine/Input.h"
#include "engine/Resources.h"
#include "engine/World.h"
#include "ui/CameraDrag.h"
#include "ui/HeartBar.h"
#include "ui/MapGiftBox.h"
#include "ui/PopupManager.h"
#include "ui/SelectLevelControl.h"
#include "ui/UiLink.h"
#include "ui/WindowManager.h"

namespace {
constexpr int kLastStarSlot = 1999;  // the save record keeps stars for levels 1 to 1999
}

// A missing or non-integer field keeps its default: level 1, and an lvMax of 0.
void LevelButton::Configure(const nlohmann::json& f) {
  if (auto it = f.find("level"); it != f.end() && it->is_number_integer()) level = it->get<int>();
  if (auto it = f.find("lvMax"); it != f.end() && it->is_number_integer()) lvMax = it->get<int>();
}

void LevelButton::Awake() {
  auto find = [this](const char* n) { return gameObject->Find(n); };
  if (auto* t = find("text")) text = t->GetComponent<eng::TextRenderer>();
  if (auto* r = find("render")) render = r->GetComponent<eng::SpriteRenderer>();
  if (auto* s = find("shelf")) shelfRender = s->GetComponent<eng::SpriteRenderer>();
  starGroup = find("starGroup");
  soonTag = find("soon");
  // The stars are kept in child order, and InitStar lights them from the front, so the order of
  // the children in the scene matters.
  listStars.clear();
  if (starGroup)
    for (auto* c : starGroup->children())
      if (auto* r = c->GetComponent<eng::SpriteRenderer>()) listStars.push_back(r);
}

void LevelButton::Start() {
  canInitLevel = true;
  InitLevel();
  InitStar();
  started_ = true;
}

void LevelButton::OnEnable() {
  if (!started_) return;  // the first showing is set up by Start
  if (canInitLevel) InitLevel();
  InitStar();
  const float y = gameObject->position().y;
  auto* map = SelectLevelControl::instance();
  // The map's last button draws the camera to its own height when shown again, unless it sits
  // below y 3. The x is the map's, not the button's, so the view does not shift sideways.
  if (level == lvMax && y >= 3 && map && map->cameraDrag) map->cameraDrag->target = eng::Vec3(map->MapX(), y, -10);
}

void LevelButton::InitLevel() {
  if (level > kLastStarSlot) return;
  const int t = static_cast<int>(uilink::LevelTypeOf(level));
  const auto* map = SelectLevelControl::instance();
  // The map's own maximum takes precedence over the saved one, so what is drawn as open follows
  // what the map currently displays.
  const int levelMax = map ? map->DisplayLevelMax() : uilink::LevelMax();
  if (shelfRender && listButtonShelfSprites.size() >= 2)
    shelfRender->sprite = listButtonShelfSprites[uilink::LevelTypeOf(level) == LevelType::Boss ? 1 : 0];
  const bool builtIn = world().resources().Exists("Levels/Level_" + std::to_string(level));
  const bool locked = level > levelMax || !builtIn;
  // The sprites lie in pairs, open then locked: type 1 when locked gives 2 * 1 + 1 = 3,
  // "ui_lvbtn_boss_lock". An index past the list leaves the sprite as it is.
  const std::size_t index = static_cast<std::size_t>(2 * t + (locked ? 1 : 0));
  if (render && index < listButtonSprites.size()) render->sprite = listButtonSprites[index];
  if (text) {
    text->text = std::to_string(level);
    text->color = locked ? eng::Color{0.96f, 0.96f, 0.96f, 0.9f} : eng::Color::White();
  }
  if (soonTag) soonTag->SetActive(!builtIn);
}

// Reads the sprite really shown instead of working out the lock again. "_lock" has five
// characters, so the size test asks for a name in front of it.
bool LevelButton::showsLocked() const {
  return render && render->sprite.size() > 5 && render->sprite.ends_with("_lock");
}

void LevelButton::InitStar() {
  if (level > kLastStarSlot || !uilink::HasGame()) return;
  star = uilink::LevelStars(level);
  auto* map = SelectLevelControl::instance();
  if (map && level == map->DisplayLevelMax() && uilink::ShowNewLevelEffect()) map->WalkAvatarTo(this);
  if (starGroup) starGroup->SetActive(star != 0);
  // With 2 stars, indices 0 and 1 are enabled and the rest are switched off.
  for (std::size_t i = 0; i < listStars.size(); ++i) listStars[i]->enabled = static_cast<int>(i) < star;
}

void LevelButton::OnClick() {
  eng::Input& in = world().input();
  // A press that lands on UI lying over the map is not meant for the button beneath it.
  if (in.GetMouseButton() && in.IsPointerOverUI()) return;
  if (!WindowManager::IsShown(GameWindow::GW_SELECT_LEVEL) || PopupManager::IsOpen(PopupName::POPUP_LEVEL) ||
      PopupManager::IsOpen(PopupName::POPUP_REWARD_BOOSTER))
    return;
  auto* map = SelectLevelControl::instance();
  if (uilink::HeartCount() >= 1) {
    const bool groupActive = map && map->levelGroup && map->levelGroup->activeInHierarchy();
    if (!groupActive || level <= uilink::LevelMax()) {
      // The level is set before the popup is shown, so the popup opens with the tapped level
      // already current.
      uilink::SetCurrentLevel(level);
      PopupManager::ShowPopup(PopupName::POPUP_LEVEL, 0);
    }
    if (map && map->mapGiftBox) map->mapGiftBox->canClick = true;
  } else {
    HeartBar::MoreHeart();  // a life for a rewarded video, or the no-video dialog
  }
}
