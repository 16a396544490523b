#include "obstacles/Chain.h"

#include <cmath>

#include "board/BlockBase.h"
#include "board/Cell.h"

void Chain::Configure(const nlohmann::json& f) {
  CellItemBase::Configure(f);
  eng::ReadField(f, "breakEffect", breakEffect);
}

void Chain::OnSetCellLevel(int oldValue, int newValue) {
  Cell* cell = cellBase();
  CellItemBase::OnSetCellLevel(oldValue, newValue);
  if (!(oldValue > 0 && newValue == 0)) return;
  // An animal freed on its column's bottom cell is rescued without having to move.
  if (cell && cell->isLastCell && cell->block && cell->block->BlockType() == BlockType::ANIMAL)
    cell->block->OnMoveDownCompleted();
  SendToGoal(false);
  SpawnEffect(breakEffect);
  ReturnToPool();
}

void Chain::OnSetOrderLayer() {
  // Over the block it holds (blocks draw at + 20).
  if (render) render->sortingOrder = static_cast<int>(std::trunc((gameObject->position().y + 10) * 2)) + 21;
}

void Chain::OnHitSpecialEffect(Cell*) { LowerLevelNow(); }
