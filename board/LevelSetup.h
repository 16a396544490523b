#pragma once
// The board's view of a level record: the level file's fields already split into numbers. Built
// from the game data's LevelDataModule (GameLink) or directly by tests.
#include <array>
#include <vector>

#include "core/Enums.h"

struct LevelCellSetup {
  int x = 0, y = 0;
  CellType cellType = CellType::NORMAL;
  BlockType blockType = BlockType::NOONE;
  BlockType instType = BlockType::NOONE;
  int instTypePercent = 0;
  std::array<int, 4> c{};  // item: ID, level, colour (editor), anchor of a 2 by 2 item
  std::array<int, 4> b{};  // block: ID, level, colour (editor), anchor of a 2 by 2 block
  int bb = 0;
  int tI = -1, tO = -1;
};

struct LevelGoalSetup {
  bool isBlockData = true;
  CellType cellType = CellType::NOONE;
  BlockType blockType = BlockType::NOONE;
  int amount = 0;
  int id = 0;
};

struct LevelSetup {
  int limitMove = 0;
  std::vector<int> starsScore;
  std::vector<LevelGoalSetup> targets;
  std::vector<LevelCellSetup> cells;  // file order
};

struct LevelGoal;
struct LevelDataModule;
// The board's view of a goal decoded from its string (ParseGoalString, LevelDataModule::Goal);
// a kind the game does not define reads as NOONE.
LevelGoalSetup MakeGoalSetup(const LevelGoal& g);
// The board's view of a parsed level record (the strict parser's records always convert).
LevelSetup MakeLevelSetup(const LevelDataModule& r);
