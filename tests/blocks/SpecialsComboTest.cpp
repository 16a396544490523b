// Which skill a tapped special fires for the specials beside it, after how long; chains through
// hit specials; and every special counting towards its goal and firing once.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "SpecialsBoard.h"

using namespace specials;

namespace {

struct ComboCase {
  const char* name;
  std::vector<CellToken> puts;  // the tapped special first, at (4, 4)
  // The name of the delayed call that the tapped block should have pending, as IsInvoking looks it
  // up.
  const char* skill;
  float delay;  // from the tap
};

void PrintTo(const ComboCase& c, std::ostream* os) { *os << c.name; }

class Combination : public ::testing::TestWithParam<ComboCase> {};

// The tap costs its move at once, but the skill is only scheduled. It must still be pending one
// frame before its delay and gone on the frame itself: for 0.1 s, pending after 5 frames and gone
// after 6. The firing is read from the call no longer being pending, not from what it clears.
TEST_P(Combination, FiresTheSkillOfTheStrongestNeighbourAfterItsDelay) {
  const ComboCase& c = GetParam();
  Board board(SpecialsLevel(c.puts));
  ASSERT_TRUE(board.ok);
  BlockBase* tapped = board.block(4, 4);
  ASSERT_NE(tapped, nullptr);
  const int moves = board.gc().MoveCount();
  board.Tap(4, 4);
  EXPECT_EQ(board.gc().MoveCount(), moves - 1);
  EXPECT_TRUE(tapped->IsInvoking(c.skill)) << c.name;
  // Adding a half before the cast rounds to the nearest frame instead of cutting off.
  const int frames = static_cast<int>(c.delay * 60 + 0.5f);
  board.Step(frames - 1);
  EXPECT_TRUE(tapped->IsInvoking(c.skill)) << "fired early";
  board.Step(1);
  EXPECT_FALSE(tapped->IsInvoking(c.skill)) << "not fired after " << c.delay << " s";
}

// The test taps (4, 4) whatever the case says, so the first special must stand there. A rainbow
// outranks a bomb and a bomb outranks a rocket, and the delay goes with the chosen skill: two
// bombs wait 1.5 s, but with a rainbow beside them only 0.5 s.
INSTANTIATE_TEST_SUITE_P(
    Specials, Combination,
    ::testing::Values(
        ComboCase{"RowAlone", {{4, 4, "H"}}, "BlastRow", 0.5f},
        ComboCase{"ColumnAlone", {{4, 4, "V"}}, "BlastColumn", 0.5f},
        ComboCase{"BombAlone", {{4, 4, "X"}}, "BlastBomb", 0.1f},
        ComboCase{"RainbowAlone", {{4, 4, "W4"}}, "BlastColor", 0.5f},
        ComboCase{"RowWithRocket", {{4, 4, "H"}, {4, 5, "V"}}, "BlastCross", 0.5f},
        ComboCase{"ColumnWithRocket", {{4, 4, "V"}, {3, 4, "H"}}, "BlastCross", 0.5f},
        ComboCase{"BombWithRocket", {{4, 4, "X"}, {5, 4, "H"}}, "BlastBigCross", 0.5f},
        ComboCase{"RowWithBomb", {{4, 4, "H"}, {4, 3, "X"}}, "BlastBigCross", 0.5f},
        ComboCase{"ColumnWithBomb", {{4, 4, "V"}, {5, 4, "X"}}, "BlastBigCross", 0.5f},
        ComboCase{"BombWithBomb", {{4, 4, "X"}, {4, 5, "X"}}, "BlastBigBomb", 1.5f},
        ComboCase{"RowWithRainbow", {{4, 4, "H"}, {4, 5, "W4"}}, "BlastColorIntoRowRockets", 0.5f},
        ComboCase{"ColumnWithRainbow", {{4, 4, "V"}, {4, 5, "W4"}}, "BlastColorIntoColumnRockets", 0.5f},
        ComboCase{"BombWithRainbow", {{4, 4, "X"}, {3, 4, "W4"}}, "BlastColorIntoBombs", 0.5f},
        // The strongest neighbour decides, whatever the order met.
        ComboCase{"RowWithRocketsAndBomb", {{4, 4, "H"}, {3, 4, "H"}, {5, 4, "H"}, {4, 3, "X"}}, "BlastBigCross", 0.5f},
        ComboCase{"BombWithBombAndRainbow", {{4, 4, "X"}, {3, 4, "X"}, {5, 4, "W4"}}, "BlastColorIntoBombs", 0.5f},
        // A tapped rainbow: the last rocket met in the around cells' order (left, below, above,
        // right) picks the rocket kind.
        ComboCase{"RainbowWithRow", {{4, 4, "W4"}, {4, 5, "H"}}, "BlastColorIntoRowRockets", 0.5f},
        ComboCase{"RainbowRowLeftColumnBelow", {{4, 4, "W4"}, {3, 4, "H"}, {4, 3, "V"}}, "BlastColorIntoColumnRockets",
                  0.5f},
        ComboCase{"RainbowColumnLeftRowRight", {{4, 4, "W4"}, {3, 4, "V"}, {5, 4, "H"}}, "BlastColorIntoRowRockets",
                  0.5f},
        ComboCase{"RainbowWithBomb", {{4, 4, "W4"}, {4, 3, "X"}}, "BlastColorIntoBombs", 0.5f},
        ComboCase{"RainbowWithRainbow", {{4, 4, "W4"}, {5, 4, "W0"}}, "BlastBoard", 0.5f}),
    [](const auto& info) { return std::string(info.param.name); });

// Goals: display 0 counts rockets (of either kind), display 1 bombs.
LevelSketch WithSpecialGoals(const std::vector<CellToken>& puts) {
  // Both special goals start at 20, so 20 minus Goal(k) is the number of specials counted. The
  // third goal is out of reach, which keeps the level running.
  return SpecialsLevel(puts, {"1_1_2_20_0", "1_1_4_20_0", "1_1_1_99_0"});
}

// The row from (1, 4) reaches the rocket at (6, 4), which then clears its own column. Two rockets
// take the goal from 20 to 18.
TEST(SpecialChain, ARocketHitByARowFiresItsOwnColumnAndEachCountsOnce) {
  Board board(WithSpecialGoals({{1, 4, "H0"}, {6, 4, "V0"}}));
  ASSERT_TRUE(board.ok);
  board.Tap(1, 4);
  ASSERT_GE(board.Settle(), 0);
  for (int x = 0; x < 9; ++x) EXPECT_TRUE(board.Cleared(x, 4)) << "row cell " << x;
  for (int y = 0; y < 9; ++y) EXPECT_TRUE(board.Cleared(6, y)) << "column cell " << y;
  // Beside both the row and the column, so it would go only if either blast were wider than one
  // line.
  EXPECT_FALSE(board.Cleared(5, 5));
  EXPECT_EQ(board.Goal(0), 18);
  EXPECT_EQ(board.Sounds("S_ROCKET"), 2);
}

// The second tap comes 0.2 s after the first, so the row fires at 0.5 s and the column at 0.7 s,
// and both cross (6, 4). A rocket there makes three in all, 20 to 17. A bomb leaves two rockets
// and one bomb, 18 and 19.
TEST(SpecialChain, ASpecialHitByTwoSkillsCountsAndFiresOnce) {
  struct Case {
    const char* name;
    const char* special;  // at (6, 4)
    int rocketsLeft, bombsLeft;
    const char* sound;
    int sounds;
    // (7, 5) lies off both row 4 and column 6, so only a bomb going off at (6, 4) can clear it.
    bool squareAbove;  // (7, 5) is cleared: the bomb's own square
  };
  const Case cases[] = {
      {"a rocket", "H0", 17, 20, "S_ROCKET", 3, false},  // three rockets, each once
      {"a bomb", "X", 18, 19, "S_BOMB", 1, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The row of (0, 4) and the column of (6, 0) both reach the special at (6, 4).
    Board board(WithSpecialGoals({{0, 4, "H0"}, {6, 0, "V0"}, {6, 4, c.special}}));
    ASSERT_TRUE(board.ok);
    board.Tap(0, 4);
    board.StepSeconds(0.2);
    board.Tap(6, 0);
    ASSERT_GE(board.Settle(), 0);
    EXPECT_EQ(board.Goal(0), c.rocketsLeft);
    EXPECT_EQ(board.Goal(1), c.bombsLeft);
    EXPECT_EQ(board.Sounds(c.sound), c.sounds);
    EXPECT_EQ(board.Cleared(7, 5), c.squareAbove);
  }
}

// One bomb among the neighbours turns the merge into the big cross, yet the rockets are pulled in
// too. The four specials count towards their goals, three rockets and one bomb, while only the
// merged blast makes a sound.
TEST(SpecialMerge, EveryPulledSpecialFliesInAndCountsOnce) {
  Board board(WithSpecialGoals({{4, 4, "H0"}, {3, 4, "H0"}, {5, 4, "H0"}, {4, 3, "X"}}));
  ASSERT_TRUE(board.ok);
  BlockBase* left = board.block(3, 4);
  board.Tap(4, 4);
  EXPECT_TRUE(left->isEffecting) << "busy for its whole flight";
  // Frame 15 of the 30 before the merged blast fires, so the flight is under way.
  board.StepSeconds(0.25);
  EXPECT_TRUE(left->isEffecting);
  EXPECT_EQ(board.block(3, 4), left) << "still in its cell while it flies";
  ASSERT_GE(board.Settle(), 0);
  EXPECT_EQ(board.Goal(0), 17) << "the tapped rocket and the two pulled in";
  EXPECT_EQ(board.Goal(1), 19);
  EXPECT_EQ(board.Sounds("S_CROSS_ROCKET_BIG"), 1);
  EXPECT_EQ(board.Sounds("S_ROCKET"), 0) << "pulled rockets never fire";
  EXPECT_EQ(board.Sounds("S_BOMB"), 0) << "the pulled bomb never fires";
}

// The column is tapped first and fires at 0.5 s. The second tap at 0.35 s starts a merge that
// fires at 0.85 s, so the column passes (5, 4) about 0.15 s into the flight. All three rockets
// count once, 20 to 17.
TEST(SpecialMerge, ASpecialHitWhileFlyingIntoAMergeIsNotFired) {
  // The column of (5, 0) reaches (5, 4) while that rocket flies into the tap at (4, 4).
  Board board(WithSpecialGoals({{5, 0, "V0"}, {4, 4, "H0"}, {5, 4, "H0"}}));
  ASSERT_TRUE(board.ok);
  board.Tap(5, 0);
  board.StepSeconds(0.35);
  board.Tap(4, 4);
  ASSERT_GE(board.Settle(), 0);
  EXPECT_EQ(board.Goal(0), 17);
  EXPECT_EQ(board.Sounds("S_CROSS_ROCKET"), 1);
  EXPECT_EQ(board.Sounds("S_ROCKET"), 1) << "only the column; the pulled rocket stays silent";
}

// The second tap comes 5 frames into the 30 the rocket waits. The move count is read after the
// first tap, so it already includes that tap's cost and must not drop again.
TEST(SpecialTap, AFiringSpecialIgnoresTaps) {
  Board board(WithSpecialGoals({{4, 4, "H0"}}));
  ASSERT_TRUE(board.ok);
  board.Tap(4, 4);
  const int moves = board.gc().MoveCount();
  board.Step(5);
  board.Tap(4, 4);
  EXPECT_EQ(board.gc().MoveCount(), moves);
  ASSERT_GE(board.Settle(), 0);
  EXPECT_EQ(board.Goal(0), 19);
}

}  // namespace
