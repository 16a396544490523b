// The test level generator: its lines, its column test and the keys, on a headless world.
#include <memory>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/Input.h"
#include "engine/Log.h"
#include "engine/World.h"
#include "tools/LevelGeneratorCell.h"
#include "tools/TestLevelGenerator.h"

namespace {

constexpr int kSize = 7;
using Column = std::vector<int>;  // IDs of rows 0 to 6

struct GeneratorWorld {
  std::unique_ptr<eng::World> world;
  TestLevelGenerator* gen = nullptr;
  explicit GeneratorWorld(std::uint64_t seed = 1) {
    eng::SetLogLevel(eng::LogLevel::Error);
    RegisterToolComponents();
    eng::WorldOptions o;
    o.seed = seed;
    world = std::make_unique<eng::World>(std::move(o));
    world->MakeCurrent();
    gen = world->Create("TestLevelGenerator")->AddComponent<TestLevelGenerator>();
    world->Step();  // Start builds the grid
  }
  void SetColumn(int x, const Column& ids) {
    for (int y = 0; y < kSize; ++y) gen->Cells[static_cast<std::size_t>(x)][static_cast<std::size_t>(y)]->SetID(ids[static_cast<std::size_t>(y)]);
  }
  Column GetColumn(int x) const {
    Column c;
    for (int y = 0; y < kSize; ++y) c.push_back(gen->ID(x, y));
    return c;
  }
  int Filled() const {
    int n = 0;
    for (int x = 0; x < kSize; ++x)
      for (int y = 0; y < kSize; ++y) n += gen->ID(x, y) >= 0 ? 1 : 0;
    return n;
  }
  void Press(eng::Key k) {
    world->input().KeyDown(k);
    world->Step();
    world->input().KeyUp(k);
    world->Step();
  }
};

TEST(TestLevelGenerator, GridStartsEmptyWithItsSprites) {
  GeneratorWorld g;
  ASSERT_EQ(g.gen->Cells.size(), 7u);
  EXPECT_EQ(g.Filled(), 0);
  const LevelGeneratorCell* cell = g.gen->Cells[3][3];
  ASSERT_NE(cell->render, nullptr);
  EXPECT_FALSE(cell->render->enabled);
  ASSERT_EQ(cell->listSprites.size(), 6u);  // from the authored template
  g.gen->Cells[3][3]->SetID(4);
  EXPECT_TRUE(cell->render->enabled);
  EXPECT_EQ(cell->render->sprite, cell->listSprites[4]);
  // Cells are centred on the anchor, one unit apart.
  EXPECT_FLOAT_EQ(g.gen->Cells[0][0]->gameObject->position().x, -3.0f);
  EXPECT_FLOAT_EQ(g.gen->Cells[6][6]->gameObject->position().y, 3.0f);
}

struct ShiftCase {
  const char* name;
  bool row;
  Column before, after;  // 9: the new colour
};

TEST(TestLevelGenerator, LinesPushTheColumnUp) {
  const std::vector<ShiftCase> cases = {
      {"column on an empty column", false, {-1, -1, -1, -1, -1, -1, -1}, {9, 9, 9, -1, -1, -1, -1}},
      // Rows 3 to 6 take rows 0 to 3; the old rows 4 to 6 are lost.
      {"column on a full column", false, {0, 1, 2, 3, 4, 5, 0}, {9, 9, 9, 0, 1, 2, 3}},
      {"row on an empty column", true, {-1, -1, -1, -1, -1, -1, -1}, {9, -1, -1, -1, -1, -1, -1}},
      // Each row moves up one; the top one is lost.
      {"row on a full column", true, {0, 1, 2, 3, 4, 5, 1}, {9, 0, 1, 2, 3, 4, 5}},
  };
  for (const ShiftCase& c : cases) {
    GeneratorWorld g;
    const Column untouched = {5, -1, 4, -1, 3, -1, 2};
    for (int x = 0; x < kSize; ++x) g.SetColumn(x, x >= 2 && x <= 4 ? c.before : untouched);
    g.gen->oldRandomID = c.before[0] >= 0 ? c.before[0] : -1;
    if (c.row) g.gen->AddRow(2);
    else g.gen->AddColumn(2);
    const int colour = g.gen->oldRandomID;
    ASSERT_GE(colour, 0) << c.name;
    Column expected = c.after;
    for (int& id : expected)
      if (id == 9) id = colour;
    for (int x = 0; x < kSize; ++x) {
      const bool changed = c.row ? (x >= 2 && x <= 4) : x == 2;
      EXPECT_EQ(g.GetColumn(x), changed ? expected : (x >= 2 && x <= 4 ? c.before : untouched)) << c.name << " column " << x;
    }
  }
}

TEST(TestLevelGenerator, ColumnTestCountsEmptyRowsZeroToFive) {
  struct Case {
    Column ids;
    bool can;
  };
  const std::vector<Case> cases = {
      {{-1, -1, -1, -1, -1, -1, -1}, false},
      {{0, 1, 2, 3, -1, -1, -1}, true},   // two of rows 0 to 5 empty
      {{0, 1, 2, -1, -1, -1, 4}, false},  // three empty; row 6 does not count
      {{-1, -1, -1, 0, 1, 2, 3}, false},
      {{0, 1, 2, 3, 4, 5, -1}, true},
      {{0, -1, 2, -1, 4, 5, 0}, true},
  };
  GeneratorWorld g;
  for (std::size_t i = 0; i < cases.size(); ++i) {
    g.SetColumn(1, cases[i].ids);
    EXPECT_EQ(g.gen->CanCreateColumn(1), cases[i].can) << "case " << i;
  }
}

// B on an empty grid fills rows 0 to 2 of one column (0 to 5, never the last) with one colour.
TEST(TestLevelGenerator, KeyBOnAnEmptyGrid) {
  std::set<int> columns;
  for (std::uint64_t seed = 1; seed <= 60; ++seed) {
    GeneratorWorld g(seed);
    g.Press(eng::Key::B);
    ASSERT_EQ(g.Filled(), 3) << "seed " << seed;
    int column = -1;
    for (int x = 0; x < kSize; ++x)
      if (g.gen->ID(x, 0) >= 0) column = x;
    ASSERT_GE(column, 0);
    const int c = g.gen->ID(column, 0);
    EXPECT_EQ(g.GetColumn(column), (Column{c, c, c, -1, -1, -1, -1})) << "seed " << seed;
    EXPECT_EQ(c, g.gen->oldRandomID);
    columns.insert(column);
  }
  EXPECT_EQ(columns.count(6), 0u);
  EXPECT_EQ(columns.size(), 6u);  // 60 draws from six columns reach every one
}

// A on an empty grid adds a row of three in row 0 starting at column 2 or 3, or, when the draw
// asks for a column, nothing (no empty column passes the column test).
TEST(TestLevelGenerator, KeyAOnAnEmptyGrid) {
  int rows = 0, nothing = 0;
  for (std::uint64_t seed = 1; seed <= 60; ++seed) {
    GeneratorWorld g(seed);
    g.Press(eng::Key::A);
    if (g.Filled() == 0) {
      ++nothing;
      EXPECT_EQ(g.gen->oldStartX, 4) << "seed " << seed;
      EXPECT_EQ(g.gen->oldRandomID, -1) << "seed " << seed;
      continue;
    }
    ++rows;
    ASSERT_EQ(g.Filled(), 3) << "seed " << seed;
    const int start = g.gen->oldStartX;
    EXPECT_TRUE(start == 2 || start == 3) << "seed " << seed;
    for (int x = start; x < start + 3; ++x) EXPECT_EQ(g.gen->ID(x, 0), g.gen->oldRandomID) << "seed " << seed;
  }
  EXPECT_GT(rows, 0);
  EXPECT_GT(nothing, 0);
}

// Beside a line that started at column 0 the only other start is column 1; with every column
// full, A always adds a line there, a row or a column.
TEST(TestLevelGenerator, KeyAStartsBesideTheLastLine) {
  for (std::uint64_t seed = 1; seed <= 30; ++seed) {
    GeneratorWorld g(seed);
    for (int x = 0; x < kSize; ++x) g.SetColumn(x, {0, 1, 2, 3, 4, 5, 0});
    g.gen->oldStartX = 0;
    g.Press(eng::Key::A);
    EXPECT_EQ(g.gen->oldStartX, 1) << "seed " << seed;
    const int c = g.gen->oldRandomID;
    const bool row = g.GetColumn(2) == Column{c, 0, 1, 2, 3, 4, 5};
    const bool column = g.GetColumn(1) == Column{c, c, c, 0, 1, 2, 3};
    EXPECT_TRUE(row != column) << "seed " << seed;
    EXPECT_EQ(g.GetColumn(0), (Column{0, 1, 2, 3, 4, 5, 0})) << "seed " << seed;
  }
}

// Two lines inserted one after the other never share a colour.
TEST(TestLevelGenerator, NextLineHasAnotherColour) {
  GeneratorWorld g(5);
  auto grid = [&] {
    std::vector<Column> all;
    for (int x = 0; x < kSize; ++x) all.push_back(g.GetColumn(x));
    return all;
  };
  int last = g.gen->oldRandomID;
  std::set<int> seen;
  int added = 0;
  for (int i = 0; i < 300; ++i) {
    const auto before = grid();
    if (i % 2) g.gen->PressB();
    else g.gen->PressA();
    if (grid() == before) continue;  // nothing was added
    ++added;
    EXPECT_NE(g.gen->oldRandomID, last) << "press " << i;
    EXPECT_GE(g.gen->oldRandomID, 0);
    EXPECT_LT(g.gen->oldRandomID, 6);
    seen.insert(g.gen->oldRandomID);
    last = g.gen->oldRandomID;
  }
  EXPECT_GT(added, 150);
  for (int i = 0; i < 300; ++i) {
    const int before = g.gen->oldRandomID;
    EXPECT_NE(g.gen->NewColor(), before);
  }
  EXPECT_EQ(seen.size(), 6u);
}

}  // namespace
