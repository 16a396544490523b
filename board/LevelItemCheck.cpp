#include "board/LevelItemCheck.h"

#include <set>

#include "board/Cell.h"
#include "board/CellItemBase.h"
#include "board/GameplayControl.h"
#include "board/LevelSetup.h"
#include "core/Vocabulary.h"

std::string FindItemSetUpProblem(const GameplayControl& gc, const LevelSetup& level) {
  std::set<const CellItemBase*> seen;
  for (const LevelCellSetup& cd : level.cells) {
    if (cd.cellType == CellType::NOONE || cd.cellType == CellType::NORMAL) continue;
    const std::string where = "cell " + std::to_string(cd.x) + "_" + std::to_string(cd.y) + ": ";
    const std::string kind(Name(cd.cellType));
    const Cell* cell = gc.GetCell(cd.x, cd.y);
    if (!cell) continue;
    const CellItemBase* item = cell->cellItemBase;
    if (!gc.prefabDatabase.cellPrefabDict.count(cd.cellType))
      return where + "no template for cell kind " + kind + ", this build cannot play it";
    if (!item) return where + kind + " was not made (not a cell item, or a 2 by 2 item without its anchor cell)";
    if (item->CellType() != cd.cellType)
      return where + kind + " lies under a " + std::string(Name(item->CellType())) + " item";
    if (!seen.insert(item).second) continue;
    if (std::string p = item->SetUpProblem(); !p.empty()) return where + kind + " " + p;
  }
  return FindGoalItemProblem(level);
}

std::string FindGoalItemProblem(const LevelSetup& level) {
  // A mini boss counts only toward the goal of its own ID, once: a goal needs that many of them.
  for (std::size_t k = 0; k < level.targets.size(); ++k) {
    const LevelGoalSetup& g = level.targets[k];
    if (g.isBlockData || g.cellType != CellType::BOSS_MINI || g.amount <= 0) continue;
    int bosses = 0;
    for (const LevelCellSetup& cd : level.cells)
      if (cd.cellType == CellType::BOSS_MINI && cd.c[0] == g.id) ++bosses;
    if (bosses < g.amount)
      return "goal " + std::to_string(k) + ": " + std::to_string(g.amount) + " BOSS_MINI of id " + std::to_string(g.id) +
             " asked for, the level has " + std::to_string(bosses) + " mini boss" + (bosses == 1 ? "" : "es") +
             " of that id";
  }
  return {};
}
