#pragma once
// A started game on a sketched level, and templates for kinds whose own classes the tests stand in for.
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
#include "engine/Templates.h"
#include "engine/World.h"
#include "LevelSketch.h"
#include "ui/Harness.h"

namespace boardtest {

using test::LevelSketch;

// A block template of a kind played by a stand-in component (BlockBase's rules by default).
inline void AddBlockTemplate(Harness& h, BlockType kind, const std::string& component = "BlockBase",
                             bool big = false) {
  nlohmann::json comp = {{"type", component}, {"blockType", std::string(Name(kind))}};
  // The key is written only for big blocks; otherwise the component keeps its own default.
  if (big) comp["isBlockBig"] = true;
  nlohmann::json t = {{"name", "Block_" + std::string(Name(kind))},
                      {"components",
                       {{{"type", "SpriteRenderer"}, {"sprite", "block_blue"}, {"sortingLayer", "Block"}}, comp}}};
  h.world().templates().Add("Block_" + std::string(Name(kind)), t);
  // Loading again after the add makes the new kind known to the prefab database.
  h.control().prefabDatabase.Load(h.world().templates());
}

// Unlike the big flag, solidity is always written, so the caller has to decide it.
inline void AddCellItemTemplate(Harness& h, CellType kind, bool solid, bool big = false) {
  nlohmann::json comp = {{"type", "CellItemBase"}, {"cellType", std::string(Name(kind))}, {"isSolid", solid}};
  if (big) comp["isBigCellItem"] = true;
  nlohmann::json t = {{"name", "Cell_" + std::string(Name(kind))},
                      {"components",
                       {{{"type", "SpriteRenderer"}, {"sprite", "lock"}, {"sortingLayer", "CellItem"}}, comp}}};
  h.world().templates().Add("Cell_" + std::string(Name(kind)), t);
  h.control().prefabDatabase.Load(h.world().templates());
}

// A started game on a fixture. Log lines of missing art or clips are muted.
struct Game {
  // Owns the whole game: pointers obtained from the accessors below must not be used after this
  // object is gone.
  std::unique_ptr<Harness> h;
  explicit Game(std::uint64_t seed = 1) {
    eng::SetLogLevel(eng::LogLevel::Error);
    HarnessOptions o;
    o.seed = seed;
    h = std::make_unique<Harness>(std::move(o));
  }
  // False when either the load or the start fails. Tests should assert it before they touch the
  // board.
  bool Start(const LevelSketch& sketch) {
    if (!h->LoadLevelText(sketch.Text(), "fixture.json", 1)) return false;
    return h->Start();
  }
  GameplayControl& gc() { return h->control(); }
  Cell* cell(int x, int y) { return gc().GetCell(x, y); }
  // Needs coordinates on the board, because the cell is used unchecked. The result may be null for
  // a cell without a block.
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

}  // namespace boardtest
