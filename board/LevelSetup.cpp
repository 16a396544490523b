/*
 * Turns a parsed level record into the plain structs the board reads, taking positions, kinds and
 * spawn rules from the record's own decoding methods and copying the other fields as they are.
 */
#include "board/LevelSetup.h"

#include "core/LevelData.h"
#include "core/Vocabulary.h"

LevelGoalSetup MakeGoalSetup(const LevelGoal& g) {
  LevelGoalSetup t;
  t.isBlockData = !g.isCellItemGoal;
  t.cellType = FromInt<CellType>(g.cellType).value_or(CellType::NOONE);
  t.blockType = FromInt<BlockType>(g.blockType).value_or(BlockType::NOONE);
  t.amount = g.amount;
  t.id = g.id;
  return t;
}

LevelSetup MakeLevelSetup(const LevelDataModule& r) {
  LevelSetup s;
  s.limitMove = r.limitMove;
  s.starsScore = r.starsScore;
  // Goals keep their index, and those with amount 0 are kept too, so goal k here is goal k of the
  // record.
  for (std::size_t k = 0; k < r.targets.size(); ++k) s.targets.push_back(MakeGoalSetup(r.Goal(static_cast<int>(k))));
  for (const CellDataSaveModule& c : r.cellsData) {
    LevelCellSetup cell;
    const CellPosition p = c.Position();
    const CellKinds k = c.Kinds();
    const SpawnRule spawn = c.Spawn();
    cell.x = p.x;
    cell.y = p.y;
    cell.cellType = k.cellType;
    cell.blockType = k.blockType;
    cell.instType = spawn.blockType;
    cell.instTypePercent = spawn.percent;
    cell.c = c.c;
    cell.b = c.b;
    cell.bb = c.bb;
    cell.tI = c.tI;
    cell.tO = c.tO;
    s.cells.push_back(cell);
  }
  return s;
}
