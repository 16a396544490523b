/*
 * Both kinds of hit end in LowerLevelNow, and the level hook turns each single step down into
 * sound, effect and goal progress. Setting the ID picks the skin and fills the level. One-shot
 * clips hand back to the idle loop through the clip-end handler.
 */
#include "obstacles/Hive.h"

#include <array>

#include "board/GameplayControl.h"

namespace {
constexpr std::array<const char*, 7> kSkins = {"blue", "green", "pink", "violet", "red", "yellow", "basic"};
constexpr const char* kIdle = "idling";

bool TapsAccepted() {
  auto* gc = GameplayControl::instance();
  return gc && gc->canClick();
}
}  // namespace

std::string Hive::SkinName(int cellID) {
  if (cellID < 0 || cellID >= static_cast<int>(kSkins.size())) return {};
  return kSkins[static_cast<std::size_t>(cellID)];
}

void Hive::Configure(const nlohmann::json& f) {
  CellItemBase::Configure(f);
  eng::ReadField(f, "breakEffect", breakEffect);
}

void Hive::OnSetCellID(int oldValue, int newValue) {
  CellItemBase::OnSetCellID(oldValue, newValue);
  if (ani) {
    if (const std::string skin = SkinName(newValue); !skin.empty()) ani->SetSkin(skin);
    ani->SetAnimation(0, kIdle, true);
  }
  SetCellLevel(kPermanentLevel);
}

void Hive::DecreaseCellLevel(int id) {
  // Every cleared block beside the hive counts: no delay, no merging, no first-second guard.
  if (id != CellID() && CellID() != kAnyColour) return;
  LowerLevelNow();
}

void Hive::OnHitSpecialEffect(Cell*) { LowerLevelNow(); }

// Only a step of exactly one counts: 9999 to 9998 does, while the set-up jump to 9999 does not.
// With taps off the level still drops, but silently and without goal progress.
void Hive::OnSetCellLevel(int oldValue, int newValue) {
  // The hive keeps its cell for the whole level, at any level.
  if (oldValue != newValue + 1 || !TapsAccepted()) return;
  PlaySound(AudioClipType::S_HIVE_TOUCH);
  SpawnEffect(breakEffect);
  if (ani) ani->SetAnimation(0, "touch", false);
  SendToGoal(false);
}

void Hive::OnClick() {
  PlaySound(AudioClipType::S_HIVE_TOUCH);
  if (ani) ani->SetAnimation(0, "interact", false);
}

void Hive::HandleAnimationStateEvent(eng::TrackEntry&) {
  eng::TrackEntry* now = ani ? ani->GetCurrent(0) : nullptr;
  // The idle loop is left running when it is already current, so its own loop ends never restart
  // it.
  if (ani && (!now || now->animationName != kIdle)) ani->SetAnimation(0, kIdle, true);
}

std::string Hive::SetUpProblem() const {
  if (SkinName(CellID()).empty())
    return "id " + std::to_string(CellID()) + " names no hive (0 to 5 a colour, 6 every colour)";
  return CellItemBase::SetUpProblem();
}
