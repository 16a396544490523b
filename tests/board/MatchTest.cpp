// The match check, the shuffle of a board without a move, and the hint.
#include <algorithm>
#include <map>

#include "BoardTestUtil.h"

using namespace boardtest;

namespace {

std::multiset<int> ColoursOf(Game& g, const std::vector<std::pair<int, int>>& cells) {
  std::multiset<int> out;
  for (auto [x, y] : cells) out.insert(g.block(x, y)->BlockID());
  return out;
}

TEST(Hint, FirstLargestGroupWins) {
  LevelSketch sketch;
  Game g;
  sketch.rows = FilledRows();
  // Two groups of 3: the one in column 1 comes first in column-major order.
  for (int y = 0; y < 3; ++y) Put(sketch.rows, 6, y, '0');
  for (int y = 4; y < 7; ++y) Put(sketch.rows, 1, y, '0');
  {
    ASSERT_TRUE(g.Start(sketch));
    g.gc().Hint();
    ASSERT_EQ(g.gc().listBlockHint.size(), 3u);
    EXPECT_EQ(g.gc().listBlockHint.front(), g.block(1, 4));
    EXPECT_TRUE(g.gc().IsInvoking("Hint"));  // it repeats
  }
}

TEST(Hint, ALargerGroupWinsOverEarlierOnes) {
  LevelSketch sketch;
  sketch.rows = FilledRows();
  for (int y = 0; y < 3; ++y) Put(sketch.rows, 6, y, '0');
  for (int y = 4; y < 7; ++y) Put(sketch.rows, 1, y, '0');
  Game g2;
  for (int x = 3; x < 7; ++x) Put(sketch.rows, x, 8, '0');
  ASSERT_TRUE(g2.Start(sketch));
  g2.gc().Hint();
  ASSERT_EQ(g2.gc().listBlockHint.size(), 4u);
  EXPECT_EQ(g2.gc().listBlockHint.front(), g2.block(3, 8));
}

TEST(Hint, RepeatsOnAnIdleBoardAndStopsAtATap) {
  Game g;
  LevelSketch sketch;
  sketch.rows = FilledRows();
  Put(sketch.rows, 0, 0, '0');
  Put(sketch.rows, 1, 0, '0');
  Put(sketch.rows, 5, 5, '0');
  Put(sketch.rows, 6, 5, '0');
  ASSERT_TRUE(g.Start(sketch));
  g.Step(185);  // the first hint comes 3 s after the start
  ASSERT_EQ(g.gc().listBlockHint.size(), 2u);
  BlockBase* hinted = g.gc().listBlockHint.front();
  EXPECT_LT(hinted->render->color.a, 1.0f);  // the pulse runs
  EXPECT_TRUE(g.gc().IsInvoking("Hint"));
  g.Tap(5, 5);
  EXPECT_FALSE(g.gc().IsInvoking("Hint"));
  EXPECT_FLOAT_EQ(hinted->render->color.a, 1.0f);  // stopped, back to opaque
  ASSERT_GE(g.Settle(), 0);
  EXPECT_TRUE(g.gc().IsInvoking("Hint"));  // the settling scheduled it again
}

TEST(Hint, NoGroupNoHint) {
  Game g;
  LevelSketch sketch;
  sketch.rows = FilledRows();
  ASSERT_TRUE(g.Start(sketch));
  g.gc().CancelInvoke("Hint");  // the one the level start scheduled
  g.gc().Hint();
  EXPECT_TRUE(g.gc().listBlockHint.empty());
  EXPECT_FALSE(g.gc().IsInvoking("Hint"));
}

TEST(MatchCheck, ARocketIsAMove) {
  Game g;
  LevelSketch sketch;
  sketch.rows = FilledRows();
  sketch.overrides = {{4, 4, BlockType::NGANG, 2, 1}};
  ASSERT_TRUE(g.Start(sketch));
  g.gc().CheckHaveMatch();
  g.Step(120);
  EXPECT_EQ(g.gc().shuffleBoardCount, 0);
  EXPECT_TRUE(g.gc().canClick);
}

TEST(MatchCheck, ShuffleMovesOnlyTheShuffleKinds) {
  Game g;
  AddBlockTemplate(*g.h, BlockType::BALLOON);
  AddBlockTemplate(*g.h, BlockType::BOMB_TIME, "BlockNormal");
  LevelSketch sketch;
  sketch.rows = FilledRows();
  sketch.overrides = {{4, 4, BlockType::BALLOON, 0, 1}, {2, 0, BlockType::BOMB_TIME, 3, 5}};
  ASSERT_TRUE(g.Start(sketch));
  BlockBase* balloon = g.block(4, 4);
  BlockBase* bomb = g.block(2, 0);
  std::vector<std::pair<int, int>> row0, col8;
  for (int i = 0; i < 9; ++i) {
    row0.push_back({i, 0});
    col8.push_back({8, i});
  }
  const auto bottomColours = ColoursOf(g, row0);
  g.gc().CheckHaveMatch();
  g.Step(100);  // 1 s of the check, 0.5 s to the shuffle
  EXPECT_EQ(g.gc().shuffleBoardCount, 1);
  EXPECT_FALSE(g.gc().canClick);
  EXPECT_EQ(g.block(4, 4), balloon);  // stays where it is
  EXPECT_NE(bomb->cellBase(), g.cell(2, 0));  // a time bomb takes part
  // The lowest row went into the rightmost column.
  EXPECT_EQ(ColoursOf(g, col8), bottomColours);
  g.Step(125);
  EXPECT_TRUE(g.gc().canClick);
  for (Cell* c : g.gc().listAllCells) {
    ASSERT_NE(c->block, nullptr);
    EXPECT_EQ(c->block->cellBase(), c);
  }
}

TEST(MatchCheck, TheSixthShuffleLoses) {
  Game g;
  LevelSketch sketch;
  sketch.rows = FilledRows();
  ASSERT_TRUE(g.Start(sketch));
  g.gc().shuffleBoardCount = 5;
  g.gc().CheckHaveMatch();
  g.Step(70);
  EXPECT_EQ(g.gc().shuffleBoardCount, 6);
  EXPECT_EQ(g.gc().loseCalls, 1);
  EXPECT_FALSE(g.gc().IsInvoking("ShuffleBoard"));
  // The loss sets its state, so no later sweep or match check starts a second one.
  EXPECT_EQ(GameManager::state(), GameState::Lose);
  EXPECT_TRUE(g.h->LevelOver());
}

TEST(MatchCheck, NoShuffleOutsidePlaying) {
  Game g;
  LevelSketch sketch;
  sketch.rows = FilledRows();
  ASSERT_TRUE(g.Start(sketch));
  GameManager::state() = GameState::Pause;
  g.gc().CheckHaveMatch();
  g.Step(70);
  EXPECT_EQ(g.gc().shuffleBoardCount, 0);
}

}  // namespace
