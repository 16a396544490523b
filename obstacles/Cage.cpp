#include "obstacles/Cage.h"

#include <algorithm>

#include "board/Cell.h"
#include "obstacles/ItemFields.h"

void Cage::OnSetCellLevel(int oldValue, int newValue) {
  CellItemBase::OnSetCellLevel(oldValue, newValue);
  if (!ani) {
    if (newValue == 0) ReturnToPool();  // no clip to wait for
    return;
  }
  ani->ClearTracks();
  ShowLevelSkin(std::min(newValue, kMaxLevel));
  if (newValue >= kMaxLevel) {
    ani->SetAnimation(0, "pose-1", false);
    return;
  }
  // Also when the level is first set: a cage placed already worn plays its break.
  PlaySound(AudioClipType::S_WOOD_CAGE_BREAK);
  ani->SetAnimation(0, obstacles::Clip("touch-", kMaxLevel - newValue), false);
}

void Cage::HandleAnimationStateEvent(eng::TrackEntry&) {
  // ReturnToPool lets go of cells that still point at the cage (one placed at level 0), so no
  // cell is left holding a cage that went back to the pool.
  if (CellLevel() <= 0) ReturnToPool();
}

void Cage::OnHitSpecialEffect(Cell*) { LowerLevelNow(); }

std::string Cage::SetUpProblem() const {
  if (std::string p = CellItemBase::SetUpProblem(); !p.empty()) return p;
  if (CellLevel() > kMaxLevel)
    return "cage level " + std::to_string(CellLevel()) + " is beyond its " + std::to_string(kMaxLevel) + " levels";
  if (!isBigCellItem) return "";
  for (Cell* c : OwnCells())
    if (c->cellItemBase != this) return "cage is missing a cell of its 2 by 2 square";
  return {};
}
