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

// Two groups of 3 of colour 0, in columns 6 and 1; with `topRow`, a group of 4 along the top row.
LevelSketch HintLevel(bool topRow) {
  LevelSketch sketch = LevelSketch::Filled();
  for (int y = 0; y < 3; ++y) sketch.Put(6, y, "0");
  for (int y = 4; y < 7; ++y) sketch.Put(1, y, "0");
  if (topRow)
    for (int x = 3; x < 7; ++x) sketch.Put(x, 8, "0");
  return sketch;
}

TEST(Hint, TheFirstOfTheLargestGroupsIsHinted) {
  struct Case {
    const char* name;
    bool topRow;
    std::size_t size;
    int x, y;  // the first hinted block
  };
  const Case cases[] = {
      // Of two groups of 3, the one in column 1 comes first in column-major order.
      {"first of equal groups", false, 3, 1, 4},
      {"a larger group wins over earlier ones", true, 4, 3, 8},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Game g;
    ASSERT_TRUE(g.Start(HintLevel(c.topRow)));
    g.gc().Hint();
    ASSERT_EQ(g.gc().listBlockHint.size(), c.size);
    EXPECT_EQ(g.gc().listBlockHint.front().Get(), g.block(c.x, c.y));
    EXPECT_TRUE(g.gc().IsInvoking("Hint"));  // it repeats
  }
}

TEST(Hint, RepeatsOnAnIdleBoardAndStopsAtATap) {
  Game g;
  ASSERT_TRUE(g.Start(LevelSketch::Filled().Put({{0, 0, "0"}, {1, 0, "0"}, {5, 5, "0"}, {6, 5, "0"}})));
  g.Step(185);  // the first hint comes 3 s after the start
  ASSERT_EQ(g.gc().listBlockHint.size(), 2u);
  BlockBase* hinted = g.gc().listBlockHint.front().Get();
  ASSERT_NE(hinted, nullptr);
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
  ASSERT_TRUE(g.Start(LevelSketch::Filled()));
  g.gc().CancelInvoke("Hint");  // the one the level start scheduled
  g.gc().Hint();
  EXPECT_TRUE(g.gc().listBlockHint.empty());
  EXPECT_FALSE(g.gc().IsInvoking("Hint"));
}

TEST(MatchCheck, ARocketIsAMove) {
  Game g;
  ASSERT_TRUE(g.Start(LevelSketch::Filled().Put(4, 4, "H2")));
  g.gc().CheckHaveMatch();
  g.Step(120);
  EXPECT_EQ(g.gc().shuffleBoardCount, 0);
  EXPECT_TRUE(g.gc().canClick());
}

TEST(MatchCheck, ShuffleMovesOnlyTheShuffleKinds) {
  Game g;
  AddBlockTemplate(*g.h, BlockType::BALLOON);
  AddBlockTemplate(*g.h, BlockType::BOMB_TIME, "BlockNormal");
  ASSERT_TRUE(g.Start(LevelSketch::Filled().Block(4, 4, BlockType::BALLOON).Block(2, 0, BlockType::BOMB_TIME, 3, 5)));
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
  EXPECT_FALSE(g.gc().canClick());
  EXPECT_EQ(g.block(4, 4), balloon);  // stays where it is
  EXPECT_NE(bomb->cellBase(), g.cell(2, 0));  // a time bomb takes part
  // The lowest row went into the rightmost column.
  EXPECT_EQ(ColoursOf(g, col8), bottomColours);
  g.Step(125);
  EXPECT_TRUE(g.gc().canClick());
  for (Cell* c : g.gc().listAllCells) {
    ASSERT_NE(c->block, nullptr);
    EXPECT_EQ(c->block->cellBase(), c);
  }
}

TEST(MatchCheck, TheSixthShuffleLoses) {
  Game g;
  ASSERT_TRUE(g.Start(LevelSketch::Filled()));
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
  ASSERT_TRUE(g.Start(LevelSketch::Filled()));
  GameManager::state() = GameState::Pause;
  g.gc().CheckHaveMatch();
  g.Step(70);
  EXPECT_EQ(g.gc().shuffleBoardCount, 0);
}

}  // namespace
