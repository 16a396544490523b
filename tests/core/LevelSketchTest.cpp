// The tests' level sketches: each cell drawn or added lands in the record as the level format
// has it, and the text they give is one the strict parser takes back unchanged.
#include <array>
#include <stdexcept>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "LevelSketch.h"
#include "core/LevelData.h"

namespace {

using test::LevelSketch;

// Cells are stored column by column, so with nine rows (2, 7) is index 2 * 9 + 7 = 25. The index
// is not checked; callers keep x and y within 0..8.
const CellDataSaveModule& CellAt(const LevelDataModule& level, int x, int y) {
  return level.cellsData[static_cast<std::size_t>(x * kBoardSize + y)];
}

// A digit alone is a normal block of that colour, and a letter picks another kind with an optional
// colour digit after it. The colour lands in b[0] and again in b[2], and b[1] is 1 for every
// block: "W4" gives type 1_5 and {4, 1, 4, 0}.
TEST(LevelSketch, TokensBecomeCellAndBlockKinds) {
  struct Case {
    const char* token;
    const char* type;  // "cellType_blockType"
    std::array<int, 4> b;
  };
  const Case cases[] = {
      {"#", "0_0", {0, 0, 0, 0}},  {".", "1_0", {0, 0, 0, 0}},  {"0", "1_1", {0, 1, 0, 0}},
      {"5", "1_1", {5, 1, 5, 0}},  {"H", "1_2", {0, 1, 0, 0}},  {"V3", "1_3", {3, 1, 3, 0}},
      {"X", "1_4", {0, 1, 0, 0}},  {"W4", "1_5", {4, 1, 4, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.token);
    const LevelDataModule level = LevelSketch().Put(2, 7, c.token).Level();
    EXPECT_EQ(CellAt(level, 2, 7).type, c.type);
    EXPECT_EQ(CellAt(level, 2, 7).b, c.b);
    EXPECT_EQ(CellAt(level, 2, 6).type, "1_0") << "the cells around stay as they were";
  }
}

// The first string is the top row, y = 8, and the last is y = 0. A row without spaces has one
// character per cell; spaces separate the tokens of the last row, which lets it hold the
// two-character "H2".
TEST(LevelSketch, RowsRunTopDownAndLeftToRight) {
  const LevelSketch sketch({"0........", ".........", ".........", ".........", ".........", ".........",
                            ".........", ".........", "# . . . . . . . H2"});
  const LevelDataModule level = sketch.Level();
  ASSERT_EQ(level.cellsData.size(), 81u);
  EXPECT_EQ(CellAt(level, 0, 8).type, "1_1");
  EXPECT_EQ(CellAt(level, 0, 0).type, "0_0");
  EXPECT_EQ(CellAt(level, 8, 0).type, "1_2");
  EXPECT_EQ(CellAt(level, 8, 0).b[0], 2);
  EXPECT_EQ(level.cellsData[9].p, "1_0") << "by column, then row, as the editor writes";
}

TEST(LevelSketch, TheFillerHasNoMoveAndNoColourZero) {
  for (int colours : {3, 4, 5}) {
    SCOPED_TRACE(colours);
    const LevelDataModule level = LevelSketch::Filled(colours).Level();
    for (int x = 0; x < kBoardSize; ++x)
      for (int y = 0; y < kBoardSize; ++y) {
        const int id = CellAt(level, x, y).b[0];
        EXPECT_GE(id, 1);
        EXPECT_LE(id, colours);
        // Looking only right and up still compares each neighbouring pair once, as the left and
        // lower neighbours made the same check from their side.
        if (x + 1 < kBoardSize) {
          EXPECT_NE(id, CellAt(level, x + 1, y).b[0]) << x << "," << y;
        }
        if (y + 1 < kBoardSize) {
          EXPECT_NE(id, CellAt(level, x, y + 1).b[0]) << x << "," << y;
        }
      }
  }
}

TEST(LevelSketch, EveryAdditionSurvivesTheParser) {
  LevelSketch sketch = LevelSketch::Filled();
  // Put empties (6, 6) before the big item goes on, which is why its type reads 12_0 below. The
  // box at (4, 4) gets no such step and keeps the filler's block under it.
  sketch.BigBlock(1, 1, BlockType::ANIMAL_BIG, 0, 2)
      .Put(6, 6, ".")
      .BigItem(6, 6, CellType::CAGE_BIG, 3)
      .Item(4, 4, CellType::BOX, 2, 12)
      .Teleport(0, 8, 1, -1)
      .Teleport(8, 8, -1, 1)
      .Bubble(3, 3)
      .Spawn(5, BlockType::CANDY, 30);
  sketch.moves = 7;
  sketch.stars = {1, 2, 3};
  sketch.targets = {"0_9_0_4_0", "1_0_0_0_0"};
  const LevelDataModule written = sketch.Level();
  const auto read = ParseLevelData(sketch.Text(), "sketch.json");
  ASSERT_TRUE(read.has_value());
  // Compares whole records, so a field that the text drops or the parser changes fails here even
  // if no line below looks at it.
  EXPECT_EQ(*read, written);
  EXPECT_EQ(CellAt(written, 1, 1).b, (std::array<int, 4>{0, 2, 0, 1})) << "the anchor of the big block";
  EXPECT_EQ(CellAt(written, 2, 2).b, (std::array<int, 4>{0, 2, 0, 0}));
  EXPECT_EQ(CellAt(written, 6, 6).c, (std::array<int, 4>{0, 3, 0, 1}));
  EXPECT_EQ(CellAt(written, 6, 6).type, "12_0");
  EXPECT_EQ(CellAt(written, 7, 7).cage, 1);
  EXPECT_EQ(CellAt(written, 4, 4).c, (std::array<int, 4>{12, 2, 0, 0}));
  EXPECT_EQ(CellAt(written, 4, 4).Kinds().blockType, BlockType::NORMAL) << "an item keeps the cell's block";
  EXPECT_EQ(CellAt(written, 0, 8).tI, 1);
  EXPECT_EQ(CellAt(written, 8, 8).tO, 1);
  EXPECT_EQ(CellAt(written, 3, 3).bb, 1);
  // The spawn rule is written to all nine cells of column 5 as kind_number, here 6_30. Column 4
  // shows that a column without a rule has 0_0.
  for (int y = 0; y < kBoardSize; ++y) EXPECT_EQ(CellAt(written, 5, y).i, "6_30") << y;
  EXPECT_EQ(CellAt(written, 4, 0).i, "0_0");
}

// Put comes last on purpose: it must clear both the box type and the teleport link, whose empty
// value is -1.
TEST(LevelSketch, PutDrawsTheCellAfresh) {
  const LevelDataModule level = LevelSketch().Item(1, 1, CellType::BOX).Teleport(1, 1, 2, -1).Put(1, 1, "3").Level();
  EXPECT_EQ(CellAt(level, 1, 1).type, "1_1");
  EXPECT_EQ(CellAt(level, 1, 1).tI, -1);
}

// In order: too few rows, rows one cell short, an unknown letter, a colour past 5, a column past
// 8, and a cell kind that is no item.
TEST(LevelSketch, RefusesWhatIsNoBoard) {
  EXPECT_THROW(LevelSketch({"........."}), std::invalid_argument);
  EXPECT_THROW(LevelSketch(std::vector<std::string>(9, "........")), std::invalid_argument);
  EXPECT_THROW(LevelSketch().Put(0, 0, "Z"), std::invalid_argument);
  EXPECT_THROW(LevelSketch().Put(0, 0, "6"), std::invalid_argument);
  EXPECT_THROW(LevelSketch().Put(9, 0, "0"), std::invalid_argument);
  EXPECT_THROW(LevelSketch().Item(0, 0, CellType::NORMAL), std::invalid_argument);
}

}  // namespace
