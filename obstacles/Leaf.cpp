/*
 * The level picks both clip and skin, and the end of a clip decides what follows: back to idling,
 * or at level 0 a MoveDown and the return to the pool.
 */
#include "obstacles/Leaf.h"

#include <algorithm>

#include "board/GameplayControl.h"
#include "obstacles/ItemFields.h"

namespace {
constexpr int kLeafStages = 3;
}  // namespace

using obstacles::Clip;

void Leaf::OnSetCellID(int, int) {
  PlaySound(AudioClipType::S_FLOWER_APPEAR);
  if (ani && CellLevel() > 0) ani->SetAnimation(0, Clip("idling-", kLeafStages - CellLevel()), true);
}

void Leaf::OnSetCellLevel(int oldValue, int newValue) {
  if (newValue > oldValue) {  // set-up
    lvMax = kLeafStages;
    if (ani) ani->SetAnimation(0, Clip("idling-", kLeafStages - newValue), true);
  }
  ShowLevelSkin(std::min(newValue, kLeafStages));
  CellItemBase::OnSetCellLevel(oldValue, newValue);
  if (newValue < oldValue && newValue >= 0) {
    PlaySound(AudioClipType::S_FLOWER_CUT);
    if (ani) {
      ani->ClearTracks();
      // Hit clips count from 0: level 3 to 2 plays being-attacked-0, and 1 to 0 plays
      // being-attacked-2.
      ani->SetAnimation(0, Clip("being-attacked-", lvMax - newValue - 1), false);
    }
  }
  if (newValue == 0 && oldValue > 0) {
    CountGoalNow(false);
    if (!ani) ReturnToPool();  // no clip to wait for
  }
}

void Leaf::OnClick() {
  PlaySound(AudioClipType::S_FLOWER_TOUCH);
  if (!ani) return;
  ani->ClearTracks();
  // With lvMax 3, a tap at level 2 plays interact-1.
  ani->SetAnimation(0, Clip("interact-", lvMax - CellLevel()), false);
}

void Leaf::HandleAnimationStateEvent(eng::TrackEntry&) {
  if (CellLevel() <= 0) {
    if (auto* gc = GameplayControl::instance()) gc->MoveDown(0);
    ReturnToPool();
    return;
  }
  const int stage = lvMax - CellLevel();
  const eng::ClipName idle = Clip("idling-", stage);
  eng::TrackEntry* now = ani ? ani->GetCurrent(0) : nullptr;
  // At full level the stage is 0 and the current clip is left alone; from stage 1 on, idling
  // starts again unless it already runs.
  if (ani && stage > 0 && (!now || now->animationName != idle)) ani->SetAnimation(0, idle, true);
}

void Leaf::OnHitSpecialEffect(Cell*) { LowerLevelNow(); }
