// Taps and groups: group sizes and what they leave, moves, score and goals, grouping kinds.
#include <algorithm>

#include "BoardTestUtil.h"
#include "engine/Audio.h"
#include "engine/Tween.h"

using namespace boardtest;

namespace {

struct GroupCase {
  int n;
  BlockType special;  // NORMAL: none left
};

// A group of colour 0 laid along the bottom rows from (0, 0), over the distinct filler.
LevelSketch GroupLevel(int n, int row = 0) {
  LevelSketch sketch = LevelSketch::Filled();
  for (int i = 0; i < n; ++i) sketch.Put(i % 9, row + i / 9, "0");
  sketch.targets = {"1_0_1_20_0", "1_0_1_0_0", "1_0_1_0_0", "1_0_1_0_0"};
  return sketch;
}

class GroupSize : public ::testing::TestWithParam<GroupCase> {};

TEST_P(GroupSize, TapLeavesTheRightThing) {
  const GroupCase c = GetParam();
  Game g;
  ASSERT_TRUE(g.Start(GroupLevel(c.n)));
  ASSERT_GE(g.Settle(), 0);
  const int moves = g.gc().MoveCount();
  BlockBase* tapped = g.block(0, 0);
  g.Tap(0, 0);
  Target* goal = g.gc().Targets()[0];

  if (c.n == 1) {
    EXPECT_EQ(g.gc().MoveCount(), moves);
    EXPECT_EQ(g.block(0, 0), tapped);
    EXPECT_TRUE(g.h->world().tweens().IsTweening(tapped->gameObject));  // the shake
    const auto& sounds = g.h->world().audio().soundsPlayed;
    EXPECT_NE(std::find(sounds.begin(), sounds.end(), "S_MISS"), sounds.end());
    ASSERT_GE(g.Settle(), 0);
    EXPECT_EQ(g.gc().Score(), 0);
    EXPECT_EQ(goal->Amount(), 20);
    return;
  }
  EXPECT_EQ(g.gc().MoveCount(), moves - 1);
  if (c.special == BlockType::NORMAL) {
    EXPECT_EQ(g.block(0, 0), nullptr);
    ASSERT_GE(g.Settle(), 0);
    EXPECT_EQ(g.gc().Score(), c.n);  // one point a block
    EXPECT_EQ(goal->realTimeAmount, 20 - c.n);
    EXPECT_EQ(goal->Amount(), 20 - c.n);  // the icons have landed
  } else {
    BlockBase* s = g.block(0, 0);
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->BlockType(), c.special);
    EXPECT_EQ(s->BlockID(), 0);  // the tapped colour
    EXPECT_FALSE(s->isMoving);
    EXPECT_FALSE(s->isEffecting);
    // The merged blocks count towards the goal at once and give no score.
    EXPECT_EQ(goal->Amount(), 20 - c.n);
    EXPECT_EQ(goal->realTimeAmount, 20 - c.n);
    ASSERT_GE(g.Settle(), 0);
    EXPECT_EQ(g.gc().Score(), 0);
    EXPECT_EQ(g.CountBlocks(c.special), 1);
  }
  // The board fills up again.
  for (Cell* cell : g.gc().listAllCells) EXPECT_NE(cell->block, nullptr) << cell->x << "," << cell->y;
}

INSTANTIATE_TEST_SUITE_P(Board, GroupSize,
                         ::testing::Values(GroupCase{1, BlockType::NORMAL}, GroupCase{2, BlockType::NORMAL},
                                           GroupCase{4, BlockType::NORMAL}, GroupCase{5, BlockType::ROW_ROCKET},
                                           GroupCase{6, BlockType::COLUMN_ROCKET}, GroupCase{7, BlockType::BOMB},
                                           GroupCase{9, BlockType::BOMB}, GroupCase{10, BlockType::RAINBOW}),
                         [](const auto& info) { return "n" + std::to_string(info.param.n); });

TEST(Tap, GroupOfFiveInASpawnCell) {
  Game g;
  ASSERT_TRUE(g.Start(GroupLevel(5, 8)));  // along the top row: every cell a spawn cell
  ASSERT_GE(g.Settle(), 0);
  ASSERT_TRUE(g.cell(0, 8)->isInstCell);
  g.Tap(0, 8);
  ASSERT_NE(g.block(0, 8), nullptr);
  // The tapped block counts like the others (five in all).
  EXPECT_EQ(g.gc().Targets()[0]->Amount(), 15);
  ASSERT_GE(g.Settle(), 0);
  BlockBase* s = g.block(0, 8);
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(s->BlockType(), BlockType::ROW_ROCKET);
  EXPECT_EQ(s->BlockID(), 0);
  for (int x = 1; x < 5; ++x) EXPECT_EQ(g.block(x, 8)->BlockType(), BlockType::NORMAL) << x;
}

TEST(Tap, GroupPreviewIcons) {
  Game g;
  ASSERT_TRUE(g.Start(GroupLevel(6)));
  // Set-up ran the group search on every cell: the six show the vertical-rocket icon.
  EXPECT_EQ(g.block(0, 0)->render->sprite, "block_blue_hint_rocket_v");
  EXPECT_EQ(g.block(5, 0)->render->sprite, "block_blue_hint_rocket_v");
  EXPECT_EQ(g.block(6, 0)->render->sprite.rfind("block_", 0), 0u);
  EXPECT_EQ(g.block(6, 0)->render->sprite.find("hint"), std::string::npos);
}

struct KindCase {
  const char* name;
  BlockType a, b;
  int levelA, levelB;
  int expectGroup;  // size of the group found from the first block
};

class GroupingKinds : public ::testing::TestWithParam<KindCase> {};

TEST_P(GroupingKinds, Group) {
  const KindCase c = GetParam();
  Game g;
  for (BlockType t : {BlockType::BOMB_TIME, BlockType::CHANGE_COLOR})
    AddBlockTemplate(*g.h, t, "BlockNormal");
  AddBlockTemplate(*g.h, BlockType::JELLY_BIRD, "BlockNormal");
  ASSERT_TRUE(g.Start(LevelSketch::Filled().Block(0, 0, c.a, 0, c.levelA).Block(1, 0, c.b, 0, c.levelB)));
  Cell* cell = g.cell(0, 0);
  cell->GetListBlockMatch();
  EXPECT_EQ(static_cast<int>(cell->listBlockMatch.size()), c.expectGroup) << c.name;
}

INSTANTIATE_TEST_SUITE_P(
    Board, GroupingKinds,
    ::testing::Values(KindCase{"normal and time bomb", BlockType::NORMAL, BlockType::BOMB_TIME, 1, 1, 2},
                      KindCase{"time bomb and normal", BlockType::BOMB_TIME, BlockType::NORMAL, 1, 1, 2},
                      KindCase{"normal and colour changer", BlockType::NORMAL, BlockType::CHANGE_COLOR, 1, 1, 2},
                      KindCase{"normal and jelly bird", BlockType::NORMAL, BlockType::JELLY_BIRD, 1, 2, 1},
                      KindCase{"jelly bird and normal", BlockType::JELLY_BIRD, BlockType::NORMAL, 2, 1, 1},
                      KindCase{"jelly birds of one level", BlockType::JELLY_BIRD, BlockType::JELLY_BIRD, 2, 2, 2},
                      KindCase{"jelly birds of two levels", BlockType::JELLY_BIRD, BlockType::JELLY_BIRD, 2, 1, 1}),
    [](const auto& info) {
      std::string n = info.param.name;
      std::replace(n.begin(), n.end(), ' ', '_');
      return n;
    });

TEST(Tap, IgnoredWhenLockedOrOutOfMoves) {
  Game g;
  ASSERT_TRUE(g.Start(GroupLevel(3)));
  ASSERT_GE(g.Settle(), 0);
  {
    const TapLock lock = g.gc().HoldTaps();
    g.Tap(0, 0);
    EXPECT_NE(g.block(0, 0), nullptr);
  }
  g.gc().SetMoveCount(0);
  g.Tap(0, 0);
  EXPECT_NE(g.block(0, 0), nullptr);
  g.gc().SetMoveCount(3);
  g.Tap(0, 0);
  EXPECT_EQ(g.block(0, 0), nullptr);
  EXPECT_EQ(g.gc().MoveCount(), 2);
}

TEST(Tap, ChainedCellOnlyReachesTheChain) {
  Game g;
  AddCellItemTemplate(*g.h, CellType::CHAIN, false);
  ASSERT_TRUE(g.Start(GroupLevel(3).Item(0, 0, CellType::CHAIN, 2)));
  ASSERT_GE(g.Settle(), 0);
  const int moves = g.gc().MoveCount();
  g.Tap(0, 0);
  EXPECT_EQ(g.gc().MoveCount(), moves);
  EXPECT_NE(g.block(0, 0), nullptr);
  EXPECT_NE(g.block(1, 0), nullptr);
}

TEST(Tap, ChainedBlockInAGroupLowersItsChainAndStays) {
  Game g;
  AddCellItemTemplate(*g.h, CellType::CHAIN, false);
  ASSERT_TRUE(g.Start(GroupLevel(3).Item(2, 0, CellType::CHAIN, 2)));
  ASSERT_GE(g.Settle(), 0);
  BlockBase* chained = g.block(2, 0);
  g.Tap(0, 0);
  EXPECT_EQ(g.block(2, 0), chained);
  EXPECT_EQ(g.cell(2, 0)->cellItemBase->CellLevel(), 1);
  ASSERT_GE(g.Settle(), 0);
  EXPECT_EQ(g.gc().Score(), 2);  // the chained block scored nothing
  EXPECT_EQ(g.gc().Targets()[0]->Amount(), 18);
}

TEST(Tap, MergeSpendsGoalsAndSpritesOnlyForBlocksThatLeave) {
  Game g;
  AddCellItemTemplate(*g.h, CellType::CHAIN, false);
  ASSERT_TRUE(g.Start(GroupLevel(5).Item(4, 0, CellType::CHAIN, 1)));
  ASSERT_GE(g.Settle(), 0);
  BlockBase* chained = g.block(4, 0);
  g.Tap(0, 0);
  EXPECT_EQ(g.block(4, 0), chained);               // it stayed
  EXPECT_EQ(g.gc().Targets()[0]->Amount(), 16);    // four blocks left the board
  EXPECT_EQ(g.gc().flyingEffects, 4);              // four merge sprites
  EXPECT_EQ(g.block(0, 0)->BlockType(), BlockType::ROW_ROCKET);
}

TEST(Tap, NeighbourHitsOnColourBlocks) {
  struct Case {
    int balloonId;
    int levelAfter;
  };
  for (Case c : {Case{1, 2}, Case{0, 1}, Case{6, 1}, Case{12, 1}, Case{7, 2}}) {
    Game g;
    AddBlockTemplate(*g.h, BlockType::BALLOON);
    ASSERT_TRUE(g.Start(GroupLevel(2).Block(2, 0, BlockType::BALLOON, c.balloonId, 2)));
    ASSERT_GE(g.Settle(), 0);
    BlockBase* balloon = g.block(2, 0);
    g.Tap(0, 0);
    EXPECT_EQ(balloon->BlockLevel(), c.levelAfter) << "balloon id " << c.balloonId;
  }
}

TEST(Tap, NeighbourHitsOnCellItems) {
  Game g;
  AddCellItemTemplate(*g.h, CellType::BOX, true);
  LevelSketch sketch = GroupLevel(2);
  // Boxes of the group's colour, of another colour, and of the all-colour variant 12.
  sketch.Put({{0, 1, "."}, {1, 1, "."}, {2, 0, "."}});
  sketch.Item(0, 1, CellType::BOX, 3, 0).Item(1, 1, CellType::BOX, 3, 2).Item(2, 0, CellType::BOX, 3, 12);
  ASSERT_TRUE(g.Start(sketch));
  g.Step(70);  // past the first second, when neighbour hits start to count
  ASSERT_GE(g.Settle(), 0);
  g.Tap(0, 0);
  g.Step(10);
  EXPECT_EQ(g.cell(0, 1)->cellItemBase->CellLevel(), 2);
  EXPECT_EQ(g.cell(1, 1)->cellItemBase->CellLevel(), 3);
  EXPECT_EQ(g.cell(2, 0)->cellItemBase->CellLevel(), 2);
}

TEST(Tap, NeighbourHitsOfOneClearMergeIntoOneLevel) {
  Game g;
  AddCellItemTemplate(*g.h, CellType::LEAF, true);
  // An L of three around the leaf at (1, 1): two of them touch it.
  LevelSketch sketch = LevelSketch::Filled().Put({{0, 0, "0"}, {1, 0, "0"}, {0, 1, "0"}, {1, 1, "."}});
  ASSERT_TRUE(g.Start(sketch.Item(1, 1, CellType::LEAF, 3)));
  g.Step(70);  // past the first second, when neighbour hits start to count
  ASSERT_GE(g.Settle(), 0);
  CellItemBase* leaf = g.cell(1, 1)->cellItemBase;
  ASSERT_NE(leaf, nullptr);
  g.Tap(0, 0);
  EXPECT_EQ(leaf->realTimeCellLevel, 1);  // two hits on their way
  g.Step(10);
  EXPECT_EQ(leaf->CellLevel(), 2);  // they cost one level
  EXPECT_EQ(leaf->realTimeCellLevel, 2);
}

TEST(Tap, NeighbourHitsInTheFirstSecondAreLost) {
  Game g;
  AddCellItemTemplate(*g.h, CellType::LEAF, true);
  LevelSketch sketch = LevelSketch::Filled().Put({{0, 0, "0"}, {1, 0, "0"}, {0, 1, "."}});
  ASSERT_TRUE(g.Start(sketch.Item(0, 1, CellType::LEAF, 3)));
  // At once, before any goal board lets taps in: the leaf appeared less than a second ago.
  GameManager::state() = GameState::Playing;
  g.Tap(0, 0);
  ASSERT_EQ(g.block(0, 0), nullptr);  // the pair was cleared
  g.Step(10);
  EXPECT_EQ(g.cell(0, 1)->cellItemBase->CellLevel(), 3);
}

}  // namespace
