/*
 * Keeps a candy goal reachable: before a candy leaves, the board's candies and candy boxes are
 * counted, and a new candy is queued when they fall short of the goal.
 */
#include "blocks/BlockCandy.h"

#include <nlohmann/json.hpp>

#include "board/Cell.h"
#include "board/CellItemBase.h"
#include "board/GameplayControl.h"
#include "board/Target.h"
#include "engine/Pool.h"
#include "engine/World.h"

void BlockCandy::Configure(const nlohmann::json& f) {
  BlockBase::Configure(f);
  // Copied into the copy's own strings: a copy restored from the pool allocates nothing.
  if (auto it = f.find("breakEffectPrefab"); it != f.end() && it->is_string())
    breakEffectPrefab = it->get_ref<const std::string&>();
}

int BlockCandy::TotalCandyInBoard() {
  int candies = 0;
  // A second result beside the return value, so it starts from zero on each call, even without a
  // board.
  TotalCandyBoxInBoard = 0;
  auto* gc = GameplayControl::instance();
  if (!gc) return 0;
  for (Cell* c : gc->listAllCells) {
    if (c->block && (c->block->BlockType() == ::BlockType::CANDY || c->block->BlockType() == ::BlockType::CANDY_SHIELD))
      ++candies;
    if (c->cellItemBase && c->cellItemBase->CellType() == ::CellType::CANDY_BOX) ++TotalCandyBoxInBoard;
  }
  return candies;
}

void BlockCandy::Clear(const ClearOptions& options) {
  if (clearing_) return;
  auto* gc = GameplayControl::instance();
  if (gc) {
    const int count = TotalCandyInBoard();  // this candy still counts
    for (Target* t : gc->Targets()) {
      if (t->isBlockData && t->realTimeAmount > 0 && t->blockType == ::BlockType::CANDY) {
        // With 5 still wanted and 3 candies counted, 4 > 3 queues one; with 4 counted, 4 > 4 does
        // not. A candy box on the board stops the queueing.
        if (t->realTimeAmount - 1 > count && TotalCandyBoxInBoard == 0)
          gc->NextBlocksInst.push_back({::BlockType::CANDY, 0, -1});
        // Only the first open candy goal is looked at.
        break;
      }
    }
  }
  BlockBase::Clear(options);
}

void BlockCandy::CreateBreakEffect() {
  if (breakEffectPrefab.empty()) return;
  auto* gc = GameplayControl::instance();
  world().pool().Spawn(breakEffectPrefab, position(), gc ? gc->board : nullptr);
}
