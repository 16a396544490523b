// The board's view of a level record's goals.
#include <gtest/gtest.h>

#include <string>

#include "board/LevelSetup.h"
#include "core/LevelData.h"

namespace {

struct GoalCase {
  // Five numbers joined by underscores: block or cell goal, cell kind, block kind, amount and id.
  // "1_0_4_10_2" is a block goal for 10 of BOMB with id 2.
  std::string text;
  bool isBlockData;
  CellType cellType;
  BlockType blockType;
  int amount;
  int id;
};

class GoalSetup : public ::testing::TestWithParam<GoalCase> {};

TEST_P(GoalSetup, FromDecodedString) {
  const GoalCase& c = GetParam();
  const auto decoded = ParseGoalString(c.text);
  // Stops here when the text cannot be parsed, because the next line dereferences the optional.
  ASSERT_TRUE(decoded.has_value()) << c.text;
  const LevelGoalSetup g = MakeGoalSetup(*decoded);
  // The first field picks which kind counts; in these cases the other one reads NOONE.
  EXPECT_EQ(g.isBlockData, c.isBlockData);
  EXPECT_EQ(g.cellType, c.cellType);
  EXPECT_EQ(g.blockType, c.blockType);
  EXPECT_EQ(g.amount, c.amount);
  EXPECT_EQ(g.id, c.id);
}

INSTANTIATE_TEST_SUITE_P(
    Goals, GoalSetup,
    ::testing::Values(GoalCase{"1_0_4_10_2", true, CellType::NOONE, BlockType::BOMB, 10, 2},
                      GoalCase{"0_9_0_3_0", false, CellType::BOX, BlockType::NOONE, 3, 0},
                      // Any first field but 0 is a block goal; a zero with a sign is still zero.
                      GoalCase{"2_0_1_7_5", true, CellType::NOONE, BlockType::NORMAL, 7, 5},
                      GoalCase{"-0_9_0_1_0", false, CellType::BOX, BlockType::NOONE, 1, 0},
                      // Kinds the game does not define read as none.
                      GoalCase{"1_0_999_4_0", true, CellType::NOONE, BlockType::NOONE, 4, 0},
                      GoalCase{"0_777_0_1_0", false, CellType::NOONE, BlockType::NOONE, 1, 0}));

TEST(LevelSetupGoals, KeepFileOrderAndEmptySlots) {
  LevelDataModule r;
  // The middle goal is all zeros. It keeps its slot instead of being dropped, so the BOX goal
  // stays at index 2 and positions match the record.
  r.targets = {"1_0_1_5_3", "0_0_0_0_0", "0_9_0_2_0"};
  const LevelSetup s = MakeLevelSetup(r);
  ASSERT_EQ(s.targets.size(), 3u);
  EXPECT_EQ(s.targets[0].blockType, BlockType::NORMAL);
  EXPECT_EQ(s.targets[0].id, 3);
  EXPECT_EQ(s.targets[1].amount, 0);
  EXPECT_FALSE(s.targets[2].isBlockData);
  EXPECT_EQ(s.targets[2].cellType, CellType::BOX);
  EXPECT_EQ(s.targets[2].amount, 2);
}

}  // namespace
