/*
 * Pins the numbers behind the game's enums and the small rule functions that work on them. The
 * first test holds stored values and names to literals and tries the conversions both ways, with
 * values outside the enums too. The others check the rules built on those kinds: what a group's
 * size earns, which blocks join a tap, and how a new block gets its level and id. The calls share
 * no state, so the tests can run in any order.
 */
#include <string_view>

#include <gtest/gtest.h>

#include "core/Vocabulary.h"

// Level files, the catalogue and reports store these integers: a renumbering breaks every file.
TEST(Vocabulary, StoredValuesAreFixed) {
  struct Case {
    std::int32_t value;
    // Written out by hand, not taken from the enum, so that inserting or moving an enumerator
    // fails the test.
    std::int32_t expected;
    std::string_view name;
  };
  const Case cases[] = {
      {ToInt(BlockType::NORMAL), 1, "NORMAL"},         {ToInt(BlockType::RAINBOW), 5, "RAINBOW"},
      {ToInt(BlockType::ANIMAL_BIG), 9, "ANIMAL_BIG"}, {ToInt(BlockType::BOMB_TIME), 13, "BOMB_TIME"},
      {ToInt(BlockType::JELLY_BIRD), 18, "JELLY_BIRD"}, {ToInt(BlockType::GHOST_GREEN), 20, "GHOST_GREEN"},
      {ToInt(CellType::BUBBLE), 5, "BUBBLE"},          {ToInt(CellType::CAGE_BIG), 12, "CAGE_BIG"},
      {ToInt(CellType::TELEPORT), 18, "TELEPORT"},     {ToInt(CellType::EGG_NEST), 23, "EGG_NEST"},
      {ToInt(ColorID::ALL), 6, "ALL"},                 {ToInt(LevelType::Candy), 2, "Candy"},
      {ToInt(GameState::MoreMove), 8, "MoreMove"},     {ToInt(LevelFailType::User_Exit), 2, "User_Exit"},
  };
  for (const auto& c : cases) EXPECT_EQ(c.value, c.expected) << c.name;
  EXPECT_EQ(Name(BlockType::CHANGE_COLOR), "CHANGE_COLOR");
  EXPECT_EQ(Name(CellType::NEST_BALLOON), "NEST_BALLOON");
  EXPECT_EQ(FromName<CellType>("CHOCOLATE"), CellType::CHOCOLATE);
  // 20 is the highest block kind listed above, so 21 must give no value rather than an enum
  // without a name.
  EXPECT_FALSE(FromInt<BlockType>(21).has_value());
  EXPECT_FALSE(FromInt<CellType>(-1).has_value());
  EXPECT_EQ(FromInt<CellType>(23), CellType::EGG_NEST);
  // A cast skips the range check of FromInt, so Name has to cope with values outside the enum.
  EXPECT_EQ(Name(static_cast<BlockType>(40)), "?");
}

TEST(Vocabulary, GroupSizes) {
  struct Case {
    int size;
    BlockType special;
  };
  // The sizes sit at the steps: up to 4 gives nothing special, 5 a row rocket, 6 a column rocket,
  // 7 to 9 a bomb, and 10 or more a rainbow. The icon must agree with the special at each of these
  // sizes.
  const Case cases[] = {{1, BlockType::NORMAL},     {2, BlockType::NORMAL},        {4, BlockType::NORMAL},
                        {5, BlockType::ROW_ROCKET}, {6, BlockType::COLUMN_ROCKET}, {7, BlockType::BOMB},
                        {9, BlockType::BOMB},       {10, BlockType::RAINBOW},      {40, BlockType::RAINBOW}};
  for (const auto& c : cases) {
    EXPECT_EQ(SpecialForGroupSize(c.size), c.special) << c.size;
    EXPECT_EQ(IconForGroupSize(c.size), c.special) << c.size;
  }
}

TEST(Vocabulary, TapGroupsAndGoals) {
  // A time bomb and a colour changer join normal blocks of their colour; jelly birds only their own.
  EXPECT_TRUE(JoinsTapGroup(BlockType::NORMAL, 2, 1, BlockType::BOMB_TIME, 2, 1));
  // The last numbers differ, 1 and 3, and the blocks still join; for two jelly birds the same kind
  // of difference keeps them apart.
  EXPECT_TRUE(JoinsTapGroup(BlockType::CHANGE_COLOR, 0, 1, BlockType::NORMAL, 0, 3));
  EXPECT_FALSE(JoinsTapGroup(BlockType::NORMAL, 2, 1, BlockType::NORMAL, 3, 1));
  EXPECT_FALSE(JoinsTapGroup(BlockType::NORMAL, 2, 1, BlockType::JELLY_BIRD, 2, 1));
  EXPECT_TRUE(JoinsTapGroup(BlockType::JELLY_BIRD, 2, 2, BlockType::JELLY_BIRD, 2, 2));
  EXPECT_FALSE(JoinsTapGroup(BlockType::JELLY_BIRD, 2, 2, BlockType::JELLY_BIRD, 2, 1));
  EXPECT_FALSE(JoinsTapGroup(BlockType::BALLOON, 1, 1, BlockType::BALLOON, 1, 1));
  EXPECT_TRUE(GoalIgnoresId(BlockType::BALLOON));
  EXPECT_FALSE(GoalIgnoresId(BlockType::NORMAL));
  EXPECT_TRUE(AddsToColorSet(BlockType::BOMB_TIME));
  EXPECT_FALSE(AddsToColorSet(BlockType::BALLOON));
  for (int t = 0; t <= 20; ++t) {
    auto k = static_cast<BlockType>(t);
    // The three answers add up as 0 or 1 each. A sum of 0 would be a kind that no tap path
    // handles, and 2 a kind claimed by two.
    const int taps = IsGroupClearKind(k) + IsSkillKind(k) + IsOwnClickKind(k);
    EXPECT_EQ(taps, 1) << "every kind has exactly one tap path: " << Name(k);
  }
}

TEST(Vocabulary, NewBlockRule) {
  using Id = NewBlockRule::Id;
  EXPECT_EQ(NewBlockRuleFor(BlockType::EGG).level, 2);
  EXPECT_EQ(NewBlockRuleFor(BlockType::EGG).id, Id::Fixed);
  EXPECT_EQ(NewBlockRuleFor(BlockType::EGG).fixedId, 6);
  // Where setLevel is false the rule leaves the level alone, so the test checks the flag and not
  // the level number.
  EXPECT_FALSE(NewBlockRuleFor(BlockType::HAT).setLevel);
  EXPECT_EQ(NewBlockRuleFor(BlockType::HAT).id, Id::RandomColor);
  EXPECT_EQ(NewBlockRuleFor(BlockType::CAKE).level, 3);
  EXPECT_EQ(NewBlockRuleFor(BlockType::CANDY).id, Id::Unchanged);
  EXPECT_FALSE(NewBlockRuleFor(BlockType::GHOST).setLevel);
  EXPECT_EQ(NewBlockRuleFor(BlockType::GHOST).id, Id::Unchanged);
}
