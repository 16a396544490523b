/*
 * Compares a level record with the board set up from it and describes in words what cannot be
 * played or finished. FindItemSetUpProblem goes through the placed items, then the blocks, then
 * the two goal checks, and returns at the first problem. The supply checks count what the cells
 * hold at the time of the call, so they describe a level's start only when run after set-up and
 * before play. GoalSupplyWarnings and CellsStarvedByLastingItems collect all their findings in a
 * list instead of stopping at the first.
 */
#include "board/LevelItemCheck.h"

#include <set>

#include "board/BlockBase.h"
#include "board/Cell.h"
#include "board/CellItemBase.h"
#include "board/GameplayControl.h"
#include "board/LevelSetup.h"
#include "board/Target.h"
#include "core/Vocabulary.h"

std::string FindItemSetUpProblem(const GameplayControl& gc, const LevelSetup& level) {
  std::set<const CellItemBase*> seen;
  for (const LevelCellSetup& cd : level.cells) {
    // These two kinds place no cell item, so there is nothing to compare with the board.
    if (cd.cellType == CellType::NOONE || cd.cellType == CellType::NORMAL) continue;
    const std::string where = "cell " + std::to_string(cd.x) + "_" + std::to_string(cd.y) + ": ";
    const std::string kind(Name(cd.cellType));
    const Cell* cell = gc.GetCell(cd.x, cd.y);
    if (!cell) continue;
    const CellItemBase* item = cell->cellItemBase;
    // Tested before the null check below: a kind without a template also leaves no item, and the
    // missing template is the more useful reason to report.
    if (!gc.prefabDatabase.CanMake(cd.cellType))
      return where + "no template for cell kind " + kind + ", this build cannot play it";
    if (!item) return where + kind + " was not made (not a cell item, or a 2 by 2 item without its anchor cell)";
    if (item->CellType() != cd.cellType)
      return where + kind + " lies under a " + std::string(Name(item->CellType())) + " item";
    // The cells under a 2 by 2 item share one pointer, so SetUpProblem is asked once per item,
    // while the null and kind tests above still run for each cell.
    if (!seen.insert(item).second) continue;
    if (std::string p = item->SetUpProblem(); !p.empty()) return where + kind + " " + p;
  }
  for (const LevelCellSetup& cd : level.cells) {
    // The block is read from the board and not from the record, so a cell whose record names no
    // block is checked too if it holds one.
    const Cell* cell = gc.GetCell(cd.x, cd.y);
    const BlockBase* block = cell ? cell->block : nullptr;
    // A 2 by 2 block answers for its anchor cell only.
    if (!block || block->cellBase() != cell) continue;
    if (std::string p = block->SetUpProblem(); !p.empty())
      return "cell " + std::to_string(cd.x) + "_" + std::to_string(cd.y) + ": " + std::string(Name(block->BlockType())) + " " + p;
  }
  if (std::string p = FindGoalItemProblem(level); !p.empty()) return p;
  return FindGoalSupplyProblem(gc);
}

std::string FindGoalItemProblem(const LevelSetup& level) {
  // A mini boss counts only toward the goal of its own ID, once: a goal needs that many of them.
  for (std::size_t k = 0; k < level.targets.size(); ++k) {
    const LevelGoalSetup& g = level.targets[k];
    if (g.isBlockData || g.cellType != CellType::BOSS_MINI || g.amount <= 0) continue;
    int bosses = 0;
    // The record's c[0] is the item's ID. With a goal of 2 for ID 3 and a single BOSS_MINI record
    // whose c[0] is 3, bosses is 1 and the goal is reported.
    for (const LevelCellSetup& cd : level.cells)
      if (cd.cellType == CellType::BOSS_MINI && cd.c[0] == g.id) ++bosses;
    if (bosses < g.amount)
      return "goal " + std::to_string(k) + ": " + std::to_string(g.amount) + " BOSS_MINI of id " + std::to_string(g.id) +
             " asked for, the level has " + std::to_string(bosses) + " mini boss" + (bosses == 1 ? "" : "es") +
             " of that id";
  }
  return {};
}

namespace {

// What the set-up board holds and can be given of one block kind.
struct Supply {
  int onBoard = 0;        // blocks of the kind and the goal's ID
  int handOuts = 0;       // what the producers still hold (ID 0)
  int producers = 0;      // producer items of the kind
  bool refillMakes = false;  // a spawn rule or a hat can bring more
};

bool IsCandy(BlockType t) { return t == BlockType::CANDY || t == BlockType::CANDY_SHIELD; }

// Takes one pass over all cells, adding up blocks and producer levels and noting whether a refill
// source exists. The count is for one ID, but refillMakes looks at kinds only.
Supply SupplyOf(const GameplayControl& gc, BlockType kind, int id) {
  Supply s;
  // Anything but CAKE falls to the candy box, so the producer numbers have a meaning for CANDY and
  // CAKE only.
  const CellType producer = kind == BlockType::CAKE ? CellType::CAKE_3 : CellType::CANDY_BOX;
  for (const Cell* c : gc.listAllCells) {
    if (const BlockBase* b = c->block) {
      const bool same = kind == BlockType::CANDY ? IsCandy(b->BlockType()) : b->BlockType() == kind;
      if (same && b->BlockID() == id) ++s.onBoard;
      if (b->BlockType() == BlockType::HAT) s.refillMakes = true;
    }
    // A spawn rule counts only with a percentage above zero; an instType with 0 percent adds
    // nothing.
    if (c->instTypePercent > 0 && (c->instType == kind || c->instType == BlockType::HAT)) s.refillMakes = true;
    const CellItemBase* item = c->cellItemBase;
    // The item is counted at its anchor cell only. Without this test a 2 by 2 producer of level 5
    // would add 20 hand-outs instead of 5.
    if (item && item->CellType() == producer && item->cellBase() == c) {
      ++s.producers;
      s.handOuts += item->CellLevel();
    }
  }
  return s;
}

std::string GoalName(int k) { return "goal " + std::to_string(k) + ": "; }

// Stops at the first source found: an egg or a hat on the board, an active spawn rule for either,
// or a nest.
bool EggsCanCome(const GameplayControl& gc) {
  for (const Cell* c : gc.listAllCells) {
    if (const BlockBase* b = c->block; b && (b->BlockType() == BlockType::EGG || b->BlockType() == BlockType::HAT)) return true;
    if (c->instTypePercent > 0 && (c->instType == BlockType::EGG || c->instType == BlockType::HAT)) return true;
    if (const CellItemBase* item = c->cellItemBase; item && item->CellType() == CellType::EGG_NEST) return true;
  }
  return false;
}

}  // namespace

std::string FindGoalSupplyProblem(const GameplayControl& gc) {
  const auto& goals = gc.Targets();
  for (std::size_t k = 0; k < goals.size(); ++k) {
    const Target* t = goals[k];
    if (t && t->isBlockData && t->blockType == BlockType::EGG && t->Amount() > 0) {
      // Every egg that leaves short of the goal asks for another, so one egg or one nest is enough;
      // a board with neither, and nothing that makes eggs, can never start.
      if (!EggsCanCome(gc))
        return GoalName(static_cast<int>(k)) + "wants " + std::to_string(t->Amount()) +
               " eggs, but the board holds no egg and no egg nest, and nothing else brings eggs: no play can finish it";
      continue;
    }
    // Only candy goals with an amount left reach the sum below; cake goals are covered by
    // GoalSupplyWarnings.
    if (!t || !t->isBlockData || t->blockType != BlockType::CANDY || t->Amount() <= 0) continue;
    const Supply s = SupplyOf(gc, BlockType::CANDY, t->id);
    if (s.refillMakes) continue;
    // Without candy boxes every candy cleared short of the goal asks the refill for another (ID 0).
    if (s.producers == 0 && t->id == 0 && s.onBoard > 0) continue;
    // Hand-outs have ID 0 and help no other goal. With 4 candies on the board and two boxes of
    // level 3, a goal of ID 0 can reach 4 + 6 = 10, so a goal of 12 is reported. For a goal of ID
    // 2 with 4 such candies the limit stays 4.
    const int most = s.onBoard + (t->id == 0 ? s.handOuts : 0);
    if (t->Amount() > most)
      return GoalName(static_cast<int>(k)) + "wants " + std::to_string(t->Amount()) + " candies of ID " +
             std::to_string(t->id) + ", but the board holds " + std::to_string(s.onBoard) +
             " and its candy boxes hand out " + std::to_string(t->id == 0 ? s.handOuts : 0) +
             ", and nothing else brings candies: no play can finish it";
  }
  return {};
}

std::vector<std::string> CellsStarvedByLastingItems(const GameplayControl& gc) {
  auto lasting = [](const Cell* c) {
    const CellItemBase* item = c->cellItemBase;
    return item && item->isSolid && (item->CellType() == CellType::CANDY_BOX || item->CellType() == CellType::WIND_WHEEL);
  };
  // The feeding walk of the board (spawn cells, then down the links), stopped at lasting items.
  std::set<const Cell*> fed;
  // Cells still to visit, used as a stack. The order of visits does not matter, because only
  // membership in fed is read afterwards.
  std::vector<const Cell*> open;
  for (const Cell* c : gc.listAllCells)
    if (c->isInstCell && c->TeleportOutID() < 0) open.push_back(c);
  while (!open.empty()) {
    const Cell* c = open.back();
    open.pop_back();
    // The lasting test comes first, so such a cell is neither marked as fed nor passes the walk on
    // to the cell below it. A failed insert means the cell was already visited, which also ends
    // the walk if the links form a loop.
    if (lasting(c) || !fed.insert(c).second) continue;
    if (c->cellDown) open.push_back(c->cellDown);
  }
  std::vector<std::string> out;
  // Cells marked neverFed, cells of kind NOONE and the lasting items' own cells are left out,
  // since an empty result there is not caused by a blocked path.
  for (const Cell* c : gc.listAllCells)
    if (!c->neverFed && c->CellType() != CellType::NOONE && !lasting(c) && !fed.count(c))
      out.push_back(std::to_string(c->x) + "," + std::to_string(c->y));
  return out;
}

std::vector<std::string> GoalSupplyWarnings(const GameplayControl& gc) {
  std::vector<std::string> out;
  const auto& goals = gc.Targets();
  for (std::size_t k = 0; k < goals.size(); ++k) {
    const Target* t = goals[k];
    // Goals of ID 0 are skipped because hand-outs and requests can serve them.
    if (!t || !t->isBlockData || t->Amount() <= 0 || t->id == 0) continue;
    if (t->blockType != BlockType::CANDY && t->blockType != BlockType::CAKE) continue;
    const Supply s = SupplyOf(gc, t->blockType, t->id);
    // Only the board count decides here; handOuts and refillMakes are not consulted. A cake goal
    // of 5 for ID 2 with 3 such cakes on the board is listed, and with 5 it is not.
    if (t->Amount() <= s.onBoard) continue;
    out.push_back(GoalName(static_cast<int>(k)) + std::string(Name(t->blockType)) + " goal of ID " +
                  std::to_string(t->id) + " wants " + std::to_string(t->Amount()) + ", the board holds " +
                  std::to_string(s.onBoard) + " of that ID, and the hand-outs and the refill's requests only give ID 0");
  }
  return out;
}
