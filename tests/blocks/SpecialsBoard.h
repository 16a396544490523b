#pragma once
// Small boards for the special tests, sketched and played through the headless harness.
#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "LevelSketch.h"
#include "board/BlockBase.h"
#include "board/Cell.h"
#include "board/GameplayControl.h"
#include "board/Target.h"
#include "core/Enums.h"
#include "core/GameManager.h"
#include "engine/Audio.h"
#include "ui/Harness.h"

namespace specials {

using test::CellToken;
using test::LevelSketch;

// The three-colour filler with some cells put in, 30 moves, and the goals given (padded with
// empty ones to the four displays). The default goal, 99 blue blocks, keeps the level from ending.
inline LevelSketch SpecialsLevel(const std::vector<CellToken>& cells = {},
                                 std::vector<std::string> targets = {"1_1_1_99_0"}) {
  LevelSketch sketch = LevelSketch::Filled(3);
  sketch.Put(cells);
  sketch.moves = 30;
  while (targets.size() < 4) targets.push_back("1_0_0_0_0");
  sketch.targets = std::move(targets);
  return sketch;
}

// A started level with the blocks of the set-up remembered, so a test can tell which of them a
// move cleared.
class Board {
 public:
  explicit Board(const LevelSketch& sketch, std::uint64_t seed = 7,
                 const std::function<void(Harness&)>& prepare = nullptr) {
    HarnessOptions o;
    o.seed = seed;
    harness = std::make_unique<Harness>(std::move(o));
    if (prepare) prepare(*harness);
    ok = harness->LoadLevelText(sketch.Text(), "Level_test.json") && harness->Start();
    if (ok) harness->RunUntilQuiet();
    Remember();
  }

  GameplayControl& gc() { return harness->control(); }
  Cell* cell(int x, int y) { return gc().GetCell(x, y); }
  BlockBase* block(int x, int y) {
    Cell* c = cell(x, y);
    return c ? c->block : nullptr;
  }
  // The blocks standing now become the ones Cleared() asks about.
  void Remember() {
    for (int x = 0; x < 9; ++x)
      for (int y = 0; y < 9; ++y) start[x][y] = BlockRef(block(x, y));
  }
  // The remembered block of (x, y) has been cleared (or there was none).
  bool Cleared(int x, int y) const { return start[x][y].Get() == nullptr; }
  bool HadBlock(int x, int y) const { return start[x][y].block != nullptr; }
  // The cleared cells, as 9 text rows like the board (top first): 'x' cleared, 'o' kept, '.' none.
  std::vector<std::string> ClearedMap() const {
    std::vector<std::string> rows;
    for (int y = 8; y >= 0; --y) {
      std::string r;
      for (int x = 0; x < 9; ++x) {
        if (x) r += ' ';
        r += !HadBlock(x, y) ? '.' : Cleared(x, y) ? 'x' : 'o';
      }
      rows.push_back(r);
    }
    return rows;
  }
  void Tap(int x, int y) { harness->Tap(x, y); }
  // The goal display k's amount.
  int Goal(int k) { return gc().Targets().at(static_cast<std::size_t>(k))->Amount(); }
  // How many times a sound was asked for so far.
  int Sounds(const std::string& name) {
    int n = 0;
    for (const auto& s : harness->world().audio().soundsPlayed) n += s == name;
    return n;
  }
  void Step(int frames) { harness->StepFrames(frames); }
  void StepSeconds(double s) { harness->StepFrames(static_cast<int>(s * 60 + 0.5)); }
  int Settle() { return harness->RunUntilQuiet(); }

  std::unique_ptr<Harness> harness;
  bool ok = false;
  std::array<std::array<BlockRef, 9>, 9> start{};
};

inline std::string Join(const std::vector<std::string>& rows) {
  std::string s;
  for (const auto& r : rows) s += r + "\n";
  return s;
}

}  // namespace specials
