#pragma once
// Small level fixtures drawn as text, and a started game on them.
//
// A board is 9 rows of 9 characters, the top row (8) first:
//   '#' a hole (NOONE)     '.' a plain cell without a block     '0'..'5' a normal block of that colour
//   'a'..'f' a normal block of colour 0..5 whose cell is named in `overrides` (kinds, items)
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "board/BlockBase.h"
#include "board/Cell.h"
#include "board/CellItemBase.h"
#include "board/GameplayControl.h"
#include "board/Target.h"
#include "core/GameManager.h"
#include "core/Vocabulary.h"
#include "engine/Log.h"
#include "engine/World.h"
#include "ui/Harness.h"

namespace boardtest {

struct CellOverride {
  int x = 0, y = 0;
  BlockType block = BlockType::NORMAL;
  int id = 0;
  int level = 1;
  CellType cell = CellType::NORMAL;  // a cell item kind, or NORMAL / NOONE
  int cellLevel = 1;
  int cellId = 0;
  int tI = -1, tO = -1;
  bool bigBlockAnchor = false;
  bool bigItemAnchor = false;
  bool bubble = false;
};

struct LevelSketch {
  std::vector<std::string> rows;  // 9 rows of 9, top first; empty: a full board of '.'
  int moves = 20;
  std::vector<std::string> targets = {"1_0_1_0_0", "1_0_1_0_0", "1_0_1_0_0", "1_0_1_0_0"};
  std::vector<CellOverride> overrides;
  // Spawn rule per column ("blockType_percent"); empty: none.
  std::vector<std::string> spawn;
};

inline std::string MakeLevelText(const LevelSketch& sketch) {
  std::vector<std::string> rows = sketch.rows;
  if (rows.empty()) rows.assign(9, std::string(9, '.'));
  nlohmann::json cells = nlohmann::json::array();
  for (int x = 0; x < 9; ++x) {
    for (int y = 0; y < 9; ++y) {
      const char ch = rows[static_cast<std::size_t>(8 - y)][static_cast<std::size_t>(x)];
      int ck = 1, bk = 0, id = 0, level = 1, cid = 0, clevel = 0, tI = -1, tO = -1, bb = 0, banchor = 0, canchor = 0;
      if (ch == '#') ck = 0;
      if (ch >= '0' && ch <= '5') {
        bk = 1;
        id = ch - '0';
      }
      if (ch >= 'a' && ch <= 'f') {
        bk = 1;
        id = ch - 'a';
      }
      for (const CellOverride& o : sketch.overrides) {
        if (o.x != x || o.y != y) continue;
        bk = ToInt(o.block);
        id = o.id;
        level = o.level;
        ck = ToInt(o.cell);
        clevel = o.cellLevel;
        cid = o.cellId;
        tI = o.tI;
        tO = o.tO;
        bb = o.bubble ? 1 : 0;
        banchor = o.bigBlockAnchor ? 1 : 0;
        canchor = o.bigItemAnchor ? 1 : 0;
      }
      const std::string spawn = x < static_cast<int>(sketch.spawn.size()) ? sketch.spawn[x] : std::string("0_0");
      cells.push_back({{"p", std::to_string(x) + "_" + std::to_string(y)},
                       {"type", std::to_string(ck) + "_" + std::to_string(bk)},
                       {"c", {cid, clevel, 0, canchor}},
                       {"b", {id, level, 0, banchor}},
                       {"i", spawn},
                       {"bb", bb},
                       {"cage", 0},
                       {"tI", tI},
                       {"tO", tO}});
    }
  }
  nlohmann::json level = {{"limitMove", sketch.moves}, {"starsScore", {10, 20, 30}}, {"level", 0},
                          {"cellsData", cells}, {"targets", sketch.targets}};
  return level.dump();
}

// A block template for kinds whose own classes come later (test stand-ins with the base rules).
inline void AddBlockTemplate(Harness& h, BlockType kind, const std::string& component = "BlockBase",
                             bool big = false) {
  nlohmann::json comp = {{"type", component}, {"blockType", std::string(Name(kind))}};
  if (big) comp["isBlockBig"] = true;
  nlohmann::json t = {{"name", "Block_" + std::string(Name(kind))},
                      {"components",
                       {{{"type", "SpriteRenderer"}, {"sprite", "block_blue"}, {"sortingLayer", "Block"}}, comp}}};
  h.world().templates().Add("Block_" + std::string(Name(kind)), t);
  h.control().prefapDatabase.Load(h.world().templates());
}

inline void AddCellItemTemplate(Harness& h, CellType kind, bool solid, bool big = false) {
  nlohmann::json comp = {{"type", "CellItemBase"}, {"cellType", std::string(Name(kind))}, {"isSolid", solid}};
  if (big) comp["isBigCellItem"] = true;
  nlohmann::json t = {{"name", "Cell_" + std::string(Name(kind))},
                      {"components",
                       {{{"type", "SpriteRenderer"}, {"sprite", "lock"}, {"sortingLayer", "CellItem"}}, comp}}};
  h.world().templates().Add("Cell_" + std::string(Name(kind)), t);
  h.control().prefapDatabase.Load(h.world().templates());
}

// A started game on a fixture. Log lines of missing art or clips are muted.
struct Game {
  std::unique_ptr<Harness> h;
  explicit Game(std::uint64_t seed = 1) {
    eng::SetLogLevel(eng::LogLevel::Error);
    HarnessOptions o;
    o.seed = seed;
    h = std::make_unique<Harness>(std::move(o));
  }
  bool Start(const LevelSketch& sketch) {
    if (!h->LoadLevelText(MakeLevelText(sketch), "fixture.json", 1)) return false;
    return h->Start();
  }
  GameplayControl& gc() { return h->control(); }
  Cell* cell(int x, int y) { return gc().GetCell(x, y); }
  BlockBase* block(int x, int y) { return cell(x, y)->block; }
  int Settle(int maxFrames = Harness::kDefaultMaxFrames) { return h->RunUntilQuiet(maxFrames); }
  void Tap(int x, int y) { h->Tap(x, y); }
  void Step(int frames = 1) { h->StepFrames(frames); }
  int CountBlocks(BlockType t) {
    int n = 0;
    for (Cell* c : gc().listAllCells)
      if (c->block && c->block->BlockType() == t) ++n;
    return n;
  }
};

// The distinct-neighbour filler: no two side neighbours share a colour, and colour 0 never
// appears, so a group of colour 0 drawn over it has exactly the size drawn.
inline char Filler(int x, int y) { return static_cast<char>('1' + (x + 2 * y) % 5); }

inline std::vector<std::string> FilledRows() {
  std::vector<std::string> rows(9, std::string(9, '.'));
  for (int y = 0; y < 9; ++y)
    for (int x = 0; x < 9; ++x) rows[static_cast<std::size_t>(8 - y)][static_cast<std::size_t>(x)] = Filler(x, y);
  return rows;
}

inline void Put(std::vector<std::string>& rows, int x, int y, char c) {
  rows[static_cast<std::size_t>(8 - y)][static_cast<std::size_t>(x)] = c;
}

inline std::string FixturePath(const std::string& name) { return std::string(BURSTWOOD_FIXTURES_DIR) + "/board/" + name; }

}  // namespace boardtest
