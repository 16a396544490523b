/*
 * Marks blocks busy when a hand-out is launched and settles where the new block ends up. Land
 * checks the cell again, since it may have changed during the flight, and looks for another if
 * needed. Whichever way it ends, the new block's busy flags are cleared.
 */
#include "obstacles/HandOut.h"

#include "board/BlockBase.h"
#include "board/Cell.h"
#include "board/CellItemBase.h"
#include "board/GameplayControl.h"

namespace handout {

bool BoardStillSettling(const GameplayControl& gc) {
  for (const Cell* c : gc.listAllCells) {
    if (c->CanMoveTo()) return true;
    if (c->block && c->block->isMoving) return true;
  }
  return false;
}

void Launch(BlockBase& newBlock, Cell& destination) {
  if (destination.block) destination.block->isEffecting = true;
  newBlock.isMoving = true;
  newBlock.isEffecting = true;
}

namespace {
// Either the cell itself or the item in it can be solid, and one is enough to keep blocks out.
bool HoldsBlocks(const Cell& c) { return !c.isSolid && !(c.cellItemBase && c.cellItemBase->isSolid); }

void TakeCell(BlockBase& newBlock, Cell& cell) {
  // A new block that already stands in the cell must not be cleared as its own predecessor.
  if (BlockBase* b = cell.block; b && b != &newBlock) {
    b->SetCellBase(nullptr);
    cell.block = &newBlock;
    newBlock.SetCellBase(&cell);
    newBlock.gameObject->SetPosition(cell.position());
    newBlock.OnSetSortingLayer();
    newBlock.isMoving = false;
    newBlock.isEffecting = false;
    // Cleared last, when it has no cell and the new block is fully in place.
    b->Clear({});
    return;
  }
  cell.block = &newBlock;
  newBlock.SetCellBase(&cell);
  newBlock.gameObject->SetPosition(cell.position());
  newBlock.OnSetSortingLayer();
  newBlock.isMoving = false;
  newBlock.isEffecting = false;
}
}  // namespace

void Land(BlockBase& newBlock, Cell& destination) {
  Cell* cell = &destination;
  if (!HoldsBlocks(*cell)) {
    // The block marked for the hand-out was taken with its cell (a pumpkin, a hat's item).
    GameplayControl* gc = GameplayControl::instance();
    cell = gc ? gc->GetRandomCellHaveBlock(false) : nullptr;
    // No cell is left to take, so the new block is cleared and the match check below is skipped.
    if (!cell) {
      newBlock.isMoving = false;
      newBlock.isEffecting = false;
      newBlock.Clear({});
      return;
    }
  }
  TakeCell(newBlock, *cell);
  // The block it replaced may have been the board's last move.
  if (GameplayControl* gc = GameplayControl::instance()) gc->CheckHaveMatch();
}

}  // namespace handout
