/*
 * Turns a neighbour into a pumpkin when the board rests and matches the house's clips to its
 * level. Start subscribes OnBoardAtRest to the board's event and OnDestroy takes it off with the
 * kept token. Hits lower the level, and OnSetCellLevel then changes the skin and clip or sends the
 * house to the pool.
 */
#include "obstacles/PumpkinHouse.h"

#include "board/BlockBase.h"
#include "board/Cell.h"
#include "board/GameplayControl.h"
#include "obstacles/ItemFields.h"

using obstacles::Clip;

void PumpkinHouse::Start() {
  const bool firstFrame = !subscribed_;
  CellItemBase::Start();
  // If Start runs again, a second subscription would give two pumpkins per rest.
  if (!firstFrame) return;
  subscribed_ = true;
  if (auto* gc = GameplayControl::instance())
    restToken_ = gc->OnAllBlockMoveCompletedAction.Add([this] { OnBoardAtRest(); });
  if (!setOrderInStart) OnSetOrderLayer();  // the house applies its order whatever the template says
}

void PumpkinHouse::OnDestroy() {
  if (!subscribed_) return;
  if (auto* gc = GameplayControl::instance()) gc->OnAllBlockMoveCompletedAction.Remove(restToken_);
}

void PumpkinHouse::OnBoardAtRest() {
  // The subscription outlives a return to the pool, so an inactive house must do nothing.
  if (!gameObject->activeInHierarchy() || !cellBase() || CellLevel() <= 0) return;
  GameplayControl* gc = GameplayControl::instance();
  if (!gc) return;
  for (Cell* n : cellBase()->listAroundCells) {
    BlockBase* b = n->block;
    // A block on its way somewhere (a hand-out's destination) is left alone.
    if (b && b->IsNormalOrSpecial() && !b->isMoving && !b->isEffecting && !n->cellItemBase) {
      gc->InstantiateNewPumpkin(cellBase(), n);
      return;
    }
  }
}

void PumpkinHouse::OnSetCellLevel(int oldValue, int newValue) {
  CellItemBase::OnSetCellLevel(oldValue, newValue);
  if (newValue >= 1) ShowLevelSkin(newValue);
  if (oldValue <= kStages && newValue >= 1) {
    // The clip follows the level lost: 3 to 2 plays being-attacked-1, 2 to 1 plays
    // being-attacked-2.
    if (ani) ani->SetAnimation(0, Clip("being-attacked-", kStages + 1 - oldValue), false);
  } else if (oldValue >= 1 && newValue == 0) {
    ReturnToPool();
  }
}

void PumpkinHouse::OnClick() {
  PlaySound(AudioClipType::S_GROUP_PUMPKIN_TOUCH);
  if (ani) ani->SetAnimation(0, Clip("interact-", Stage()), false);
}

void PumpkinHouse::HandleAnimationStateEvent(eng::TrackEntry&) {
  // At level 0 Stage() would be 4, past the last stage.
  if (ani && CellLevel() > 0) ani->SetAnimation(0, Clip("idling-", Stage()), true);
}

void PumpkinHouse::OnHitSpecialEffect(Cell*) { LowerLevelNow(); }

std::string PumpkinHouse::SetUpProblem() const {
  if (CellLevel() < 1 || CellLevel() > kStages)
    return "has three stages, so its level is 1 to 3, not " + std::to_string(CellLevel());
  return {};
}
