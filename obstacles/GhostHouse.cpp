/*
 * Answers a drop in level with a clip, one unit for the ghost goal and a break effect, and goes
 * back to the pool when the level reaches 0. Clips are numbered by stage, so level 4 is stage 1
 * and level 1 is stage 4.
 */
#include "obstacles/GhostHouse.h"

#include "board/GameplayControl.h"
#include "board/Target.h"
#include "engine/Log.h"
#include "obstacles/ItemFields.h"

using obstacles::Clip;

namespace {
constexpr int kStages = 5;  // stage = 5 - level
}  // namespace

void GhostHouse::Configure(const nlohmann::json& f) {
  CellItemBase::Configure(f);
  eng::ReadField(f, "breakEffect", breakEffect);
}

void GhostHouse::OnHitSpecialEffect(Cell*) {
  eng::LogDebug("GhostHouse: hit by an area skill at level ", CellLevel());
  LowerLevelNow();
}

void GhostHouse::OnSetCellLevel(int oldValue, int newValue) {
  CellItemBase::OnSetCellLevel(oldValue, newValue);
  if (newValue < oldValue) {
    // Uses the level being left: a hit from 4 to 3 plays the touch clip of stage 1.
    if (ani) ani->SetAnimation(0, Clip("touch-", kStages - oldValue), false);
    auto* gc = GameplayControl::instance();
    if (Target* tg = gc ? gc->FindTargetMatch(::BlockType::GHOST, -1, true) : nullptr) {
      // Without an effect to carry the unit, it is taken off the goal here and the win check
      // follows at once.
      if (!CreateTargetEffect(tg)) {
        tg->SetAmount(tg->Amount() - 1);
        gc->CheckWin();
      }
    }
    SpawnEffect(breakEffect);
  }
  if (oldValue > 0 && newValue <= 0) ReturnToPool();
}

void GhostHouse::OnClick() {
  if (ani && CellLevel() > 0) ani->SetAnimation(0, Clip("interact-", kStages - CellLevel()), false);
}

void GhostHouse::HandleAnimationStateEvent(eng::TrackEntry&) {
  if (ani && CellLevel() > 0) ani->SetAnimation(0, Clip("idling-", kStages - CellLevel()), true);
}

std::string GhostHouse::SetUpProblem() const {
  // Keeps the stage within 1 to 4; level 5 would give stage 0.
  if (CellLevel() < 1 || CellLevel() > kMaxLevel)
    return "ghost house level " + std::to_string(CellLevel()) + " is outside 1 to " + std::to_string(kMaxLevel);
  return {};
}
