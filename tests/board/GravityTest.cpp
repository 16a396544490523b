// Gravity through holes and teleports, refill rules, the request queue and the settling step.
#include <map>
#include <set>

#include "BoardTestUtil.h"
#include "blocks/BlockCandy.h"
#include "blocks/BlockRowRocket.h"
#include "engine/SmallBlocks.h"
#include "engine/Tween.h"

using namespace boardtest;

namespace {

// The filled board with column 0 drawn from the bottom up.
LevelSketch FilledWithColumn0(const std::string& bottomToTop) {
  // Character y of the string goes to row y, so the string needs nine characters; substr throws
  // once y passes its length.
  LevelSketch sketch = LevelSketch::Filled();
  for (int y = 0; y < 9; ++y) sketch.Put(0, y, bottomToTop.substr(static_cast<std::size_t>(y), 1));
  return sketch;
}

// Rows 0 to 3 are empty, 4 and 5 are holes and 6 to 8 hold blocks 1, 2 and 3. One MoveDown on the
// lowest block takes it from row 6 straight to row 0, recording a point for each existing cell on
// the way.
TEST(Gravity, FallThroughATunnelListsEveryCellPassed) {
  Game g;
  ASSERT_TRUE(g.Start(FilledWithColumn0("....##123")));
  BlockBase* b = g.block(0, 6);
  ASSERT_TRUE(b->MoveDown());
  ASSERT_EQ(b->listMoveDownPoints.size(), 4u);
  // The path runs in falling order: points 0 to 3 are rows 3, 2, 1 and 0. The holes in rows 4 and
  // 5 add no point.
  for (int i = 0; i < 4; ++i) {
    EXPECT_FLOAT_EQ(b->listMoveDownPoints[i].y, g.cell(0, 3 - i)->position().y) << i;
  }
  // The grid changes inside MoveDown, before a single frame has run: the target cell owns the
  // block and the start cell is free for the next one. Only the travel is still to come, which
  // isMoving marks.
  EXPECT_EQ(g.block(0, 0), b);
  EXPECT_EQ(b->cellBase(), g.cell(0, 0));
  EXPECT_EQ(g.cell(0, 6)->block, nullptr);
  EXPECT_TRUE(b->isMoving);
  ASSERT_GE(g.Settle(), 0);
  // The column followed: the three blocks lie at the bottom in their order.
  EXPECT_EQ(g.block(0, 0)->BlockID(), 1);
  EXPECT_EQ(g.block(0, 1)->BlockID(), 2);
  EXPECT_EQ(g.block(0, 2)->BlockID(), 3);
  // Rows 4 and 5 are left out because they are holes. The three old blocks fill rows 0 to 2, so
  // rows 3, 6, 7 and 8 must hold refills, each exactly on its cell and at rest.
  for (int y : {0, 1, 2, 3, 6, 7, 8}) {
    ASSERT_NE(g.block(0, y), nullptr) << y;
    EXPECT_FLOAT_EQ(g.block(0, y)->position().y, g.cell(0, y)->position().y) << y;
    EXPECT_FALSE(g.block(0, y)->isMoving);
  }
}

TEST(Gravity, RefusesWhenNothingIsFree) {
  Game g;
  AddCellItemTemplate(*g.h, CellType::BOX, true);
  // Both gaps lack a block, but (5, 3) also carries a solid item, so an empty block slot alone
  // does not make a cell free.
  ASSERT_TRUE(g.Start(LevelSketch::Filled().Put(3, 3, ".").Put(5, 3, ".").Item(5, 3, CellType::BOX, 2)));
  EXPECT_FALSE(g.block(0, 5)->MoveDown());  // full below
  EXPECT_TRUE(g.block(0, 5)->listMoveDownPoints.empty());
  EXPECT_FALSE(g.block(5, 4)->MoveDown());  // a solid box below
  // The cell below, (3, 3), is free in both calls, so isEffecting is the one thing that decides
  // between the refusal and the move.
  g.block(3, 4)->isEffecting = true;
  EXPECT_FALSE(g.block(3, 4)->MoveDown());  // busy in an effect
  g.block(3, 4)->isEffecting = false;
  EXPECT_TRUE(g.block(3, 4)->MoveDown());
}

// The entry is (2, 1) and the exit is (6, 3), above three more empty cells. A block leaving the
// entry lands in column 6 and goes on falling to row 0, passing rows 3, 2, 1 and 0 there, hence
// four points.
TEST(Gravity, TeleportFeedsItsExitAndTheCellAboveRests) {
  Game g;
  LevelSketch sketch = LevelSketch::Filled();
  for (int y = 0; y <= 3; ++y) sketch.Put(6, y, ".");
  sketch.Put(2, 1, "5").Teleport(2, 1, 0, -1).Teleport(6, 3, -1, 0);
  ASSERT_TRUE(g.Start(sketch));
  // Kept as a pointer so the last checks can tell this very block from another one that might have
  // taken its place.
  BlockBase* resting = g.block(6, 4);
  BlockBase* b = g.block(2, 1);
  ASSERT_TRUE(b->MoveDown());
  ASSERT_EQ(b->listMoveDownPoints.size(), 4u);
  // Compares x, since the jump changes column: the first point is already the exit, with none
  // recorded for the entry.
  EXPECT_FLOAT_EQ(b->listMoveDownPoints[0].x, g.cell(6, 3)->position().x);
  EXPECT_EQ(g.block(6, 0), b);
  ASSERT_GE(g.Settle(), 0);
  EXPECT_EQ(g.block(6, 4), resting);  // it never fell onto the exit
  // With the resting block still in row 4, these four cells can only have been fed through the
  // teleport. Column 2 gave up blocks for them and has to be full again from its own top.
  for (int y = 0; y <= 3; ++y) EXPECT_NE(g.block(6, y), nullptr) << y;
  for (int y = 0; y <= 8; ++y) EXPECT_NE(g.block(2, y), nullptr) << y;
}

TEST(Gravity, TeleportExitGetsNoNewBlocks) {
  Game g;
  LevelSketch sketch = LevelSketch::Filled();
  // Column 4 only has row 8, and it is a teleport exit; its entry is (0, 8).
  for (int y = 0; y < 8; ++y) sketch.Put(4, y, "#");
  sketch.Put(4, 8, ".").Teleport(4, 8, -1, 1);
  sketch.Put(0, 8, "2").Teleport(0, 8, 1, -1);
  ASSERT_TRUE(g.Start(sketch));
  // Guards the meaning of the test: the cell does count as a spawn cell, so the refusal below
  // comes from its being a teleport exit.
  ASSERT_TRUE(g.cell(4, 8)->isInstCell);
  // A direct request on the exit must start nothing, so the refill count stays at zero. The sweep
  // started afterwards is what brings a block over from (0, 8).
  g.gc().CreateNewBlock(g.cell(4, 8), 0);
  EXPECT_EQ(g.gc().pendingRefills, 0);
  g.gc().MoveDown(0);
  ASSERT_GE(g.Settle(), 0);
  ASSERT_NE(g.block(4, 8), nullptr);  // filled through the teleport
}

// Many refills of the one spawn cell of a one-cell board.
struct RefillCounts {
  // Counts only the rounds that ended with a block in the cell, so it stays below the requested
  // number when a refill fails.
  int total = 0;
  std::map<BlockType, int> kinds;
  std::set<int> ids;
  std::set<int> levels;
};

// Each round empties the cell, lets one frame pass, asks for a block and waits for it to land
// before reading it. The board must be one from OneCell, whose single cell is (0, 8).
RefillCounts Refill(Game& g, int times) {
  RefillCounts r;
  Cell* c = g.cell(0, 8);
  for (int i = 0; i < times; ++i) {
    if (c->block) c->block->Clear({});
    g.Step(1);
    g.gc().CreateNewBlock(c, 0);
    // Waits until a block is there and has stopped, but for at most 30 frames, so a refill that
    // never comes cannot hang the test.
    for (int f = 0; f < 30 && (!c->block || c->block->isMoving); ++f) g.Step(1);
    if (!c->block) continue;
    ++r.total;
    ++r.kinds[c->block->BlockType()];
    r.ids.insert(c->block->BlockID());
    r.levels.insert(c->block->BlockLevel());
  }
  return r;
}

LevelSketch OneCell(BlockType spawnKind, int spawnPercent) {
  // The first string is the top row, which puts the only cell at (0, 8). It is both top and bottom
  // of its column, so a new block has nowhere further to fall.
  LevelSketch sketch({".########", "#########", "#########", "#########", "#########", "#########", "#########",
                      "#########", "#########"});
  sketch.Spawn(0, spawnKind, spawnPercent);
  sketch.targets = {"1_0_1_0_3", "1_0_1_0_3", "1_0_1_0_3", "1_0_1_0_3"};  // colour set {3}
  return sketch;
}

TEST(Refill, SpawnPercentage) {
  Game g(7);
  AddBlockTemplate(*g.h, BlockType::BALLOON);
  ASSERT_TRUE(g.Start(OneCell(BlockType::BALLOON, 30)));
  const RefillCounts r = Refill(g, 600);
  ASSERT_EQ(r.total, 600);
  // The map has no entry for a kind that never came, and at() would throw, so a missing kind is
  // read as zero.
  const int balloons = r.kinds.count(BlockType::BALLOON) ? r.kinds.at(BlockType::BALLOON) : 0;
  // 30 in 100, within about three standard deviations (11 blocks).
  EXPECT_GT(balloons, 146);
  EXPECT_LT(balloons, 214);
  EXPECT_EQ(r.kinds.at(BlockType::NORMAL), 600 - balloons);
  EXPECT_EQ(r.ids, std::set<int>{3});     // every new block coloured from the colour set
  EXPECT_EQ(r.levels, std::set<int>{1});  // and given level 1
}

TEST(Refill, AKindWithoutATemplateGivesANormalBlock) {
  Game g(3);
  ASSERT_TRUE(g.Start(OneCell(BlockType::NOONE, 100)));  // every refill asks for a kind that has no template
  const RefillCounts r = Refill(g, 20);
  EXPECT_EQ(r.total, 20);
  EXPECT_EQ(r.kinds.at(BlockType::NORMAL), 20);
}

TEST(Refill, QueuedRequestsOnlyOnHighDraws) {
  Game g(11);
  // With a spawn share of 0 the column asks for no kind of its own, so candies can come only from
  // the queue.
  ASSERT_TRUE(g.Start(OneCell(BlockType::NOONE, 0)));
  // More requests than the 600 refills, so the queue cannot run dry and lower the share.
  g.gc().NextBlocksInst.assign(1000, NextBlockInstModule{BlockType::CANDY, 0, -1});
  const RefillCounts r = Refill(g, 600);
  const int candies = r.kinds.count(BlockType::CANDY) ? r.kinds.at(BlockType::CANDY) : 0;
  // 9 in 100 (draws of 91 to 99), within about three standard deviations (7 blocks).
  EXPECT_GT(candies, 33);
  EXPECT_LT(candies, 75);
  // A candy uses up exactly one request, and a refill that draws too low leaves the queue as it
  // was.
  EXPECT_EQ(static_cast<int>(g.gc().NextBlocksInst.size()), 1000 - candies);
}

TEST(Refill, CandyRequestConditionFollowsTheGoal) {
  struct Case {
    int candiesOnBoard;
    bool holds;
  };
  for (Case c : {Case{2, true}, Case{3, false}}) {
    Game g;
    LevelSketch sketch = LevelSketch::Filled();
    sketch.targets = {"1_0_6_3_0", "1_0_1_0_0", "1_0_1_0_0", "1_0_1_0_0"};  // 3 candies to collect
    for (int i = 0; i < c.candiesOnBoard; ++i) sketch.Block(i, 0, BlockType::CANDY);
    ASSERT_TRUE(g.Start(sketch));
    g.gc().NextBlocksInst = {{BlockType::CANDY, 0, -1}};
    // With a goal of 3, two candies on the board leave room for one more, while three already
    // cover it. The call may itself remove the request that front() refers to, so that reference
    // must not be used after a false result.
    EXPECT_EQ(g.gc().CheckNextBlockInstCondition(g.gc().NextBlocksInst.front(), g.cell(5, 8)), c.holds)
        << c.candiesOnBoard;
    // A failed request is dropped rather than left to block the queue.
    EXPECT_EQ(g.gc().NextBlocksInst.size(), c.holds ? 1u : 0u);
  }
}

TEST(Refill, ClearingACandyQueuesAnotherWhileTheGoalNeedsIt) {
  struct Case {
    int candiesOnBoard;
    std::size_t queued;
  };
  // The cases lie on either side of the limit: under a goal of 5, clearing one of three candies
  // queues one request, and clearing one of four queues none.
  for (Case c : {Case{3, 1}, Case{4, 0}}) {
    Game g;
    LevelSketch sketch = LevelSketch::Filled();
    sketch.targets = {"1_0_6_5_0", "1_0_1_0_0", "1_0_1_0_0", "1_0_1_0_0"};  // 5 candies left
    for (int i = 0; i < c.candiesOnBoard; ++i) sketch.Block(i, 0, BlockType::CANDY);
    ASSERT_TRUE(g.Start(sketch));
    g.block(0, 0)->Clear({.createNewBlockInInst = true, .createBreakEffect = true});
    EXPECT_EQ(g.gc().NextBlocksInst.size(), c.queued) << c.candiesOnBoard;
  }
}

// A pair of colour 0 tapped on the last move or before it, with a goal it meets or not.
TEST(Settle, TheSettlingAfterATapEndsTheLevel) {
  struct Case {
    const char* name;
    int moves;
    int goal;  // blocks of colour 0 to clear
    GameState state;
    int movesLeft;
    int score;
    int star;
  };
  // The tap clears two blocks for one point each and costs one move. Starting with 8 moves leaves
  // 7, so the win scores 2 + 7 x 10 = 72, and the move counter still reads 7 afterwards.
  const Case cases[] = {
      {"last move with a goal left opens the continue offer", 1, 9, GameState::MoreMove, 0, 2, 0},
      {"last move reaching every goal wins", 1, 2, GameState::Win, 0, 2, 0},
      {"a win adds ten points per move left", 8, 2, GameState::Win, 7, 2 + 70, 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Game g;
    LevelSketch sketch = LevelSketch::Filled().Put({{0, 0, "0"}, {1, 0, "0"}});
    sketch.moves = c.moves;
    // The amount is the fourth field and the colour the fifth, so a goal of 9 reads "1_0_1_9_0".
    // The other three slots have amount 0 and ask for nothing.
    sketch.targets = {"1_0_1_" + std::to_string(c.goal) + "_0", "1_0_1_0_0", "1_0_1_0_0", "1_0_1_0_0"};
    ASSERT_TRUE(g.Start(sketch));
    g.Tap(0, 0);
    ASSERT_GE(g.Settle(), 0);
    EXPECT_EQ(GameManager::state(), c.state);
    const bool won = c.state == GameState::Win;
    // The continue offer is counted as a lose call too, although the state is MoreMove and not
    // Lose.
    EXPECT_EQ(g.gc().loseCalls, won ? 0 : 1);
    EXPECT_EQ(g.gc().winStarted, won);
    if (!won) {
      EXPECT_FALSE(g.gc().canShowContinuePopupUp) << "the offer is spent";
    }
    EXPECT_EQ(g.gc().MoveCount(), c.movesLeft);
    EXPECT_EQ(g.gc().Score(), c.score);
    EXPECT_EQ(g.gc().Star, c.star);
  }
}

// ---- The sweep's release of a stuck block ----

// Frames until the block in (4, 4), set effecting with whatever holds it, is no longer effecting;
// -1 when it still is after `seconds`. The sweep starts at once and waits 2 s before it frees one.
int FramesUntilFreed(Game& g, float seconds) {
  // Looked up once before the sweep starts, so the wait follows this block and not whatever may
  // lie in (4, 4) later.
  BlockBase* b = g.block(4, 4);
  g.gc().MoveDown(0);
  for (int f = 0; f < static_cast<int>(seconds * 60); ++f) {
    if (!b->isEffecting) return f;
    g.Step();
  }
  // The loop reads the flag before each step, so a release during the very last step is seen only
  // here: after 5 s that returns 300, not -1.
  return b->isEffecting ? -1 : static_cast<int>(seconds * 60);
}

TEST(StuckBlock, OnlyABlockNothingHoldsIsReleased) {
  struct Case {
    const char* name;
    // A plain function pointer, so the lambdas in the table cannot capture anything; what they
    // need comes in through the arguments.
    void (*hold)(Game& g, BlockBase& b);
    bool released;
  };
  // Static for two reasons: a lambda without captures can still use it, and the board stores its
  // address, which has to stay valid while the sweep runs.
  static eng::SmallVector<BlockRef> sweepList;
  const Case cases[] = {
      {"nothing holds it", [](Game&, BlockBase&) {}, true},
      {"its own tween", [](Game&, BlockBase& b) { eng::DOScale(b.gameObject, 1.f, 10); }, false},
      {"its own delayed call", [](Game&, BlockBase& b) { b.Invoke("Hold", 10, [] {}); }, false},
      {"a skill block at work gathered it",
       [](Game& g, BlockBase& b) {
         // Being listed is not enough to hold the block; the pending call is what shows the skill
         // to be at work. The next case has the same list without the call and expects a release.
         // The 10 s delay outlasts the 5 s of waiting.
         BlockBase* s = g.block(0, 0);
         s->listBlockToClearWithSpecialSkill.emplace_back(&b);
         s->Invoke("ClearBlockBySpecialSkill", 10, [] {});
       },
       false},
      {"a skill block that stopped gathered it",
       [](Game& g, BlockBase& b) { g.block(0, 0)->listBlockToClearWithSpecialSkill.emplace_back(&b); }, true},
      {"a paced skill sweep lists it",
       [](Game& g, BlockBase& b) {
         sweepList = {BlockRef(&b)};
         g.gc().skillSweepLists.push_back(&sweepList);
       },
       false},
      {"a special at work pulled it in",
       [](Game& g, BlockBase& b) {
         auto* holder = dynamic_cast<BlockSpecial*>(g.block(0, 0));
         holder->absorbedRainbows.emplace_back(&b);
         holder->Invoke("BlastColorIntoRowRockets", 10, [] {});
       },
       false},
      {"a special that is idle pulled it in",
       [](Game& g, BlockBase& b) { dynamic_cast<BlockSpecial*>(g.block(0, 0))->absorbedRainbows.emplace_back(&b); },
       true},
  };
  for (const Case& c : cases) {
    Game g;
    // W in (4, 4) is the block under test and H in (0, 0) plays the holder. H has to be a
    // BlockSpecial, because the casts in the table are used without a null check.
    ASSERT_TRUE(g.Start(LevelSketch::Filled().Put(4, 4, "W").Put(0, 0, "H")));
    ASSERT_GE(g.Settle(), 0);
    BlockBase* b = g.block(4, 4);
    // Set only after the board has settled, so the frames counted are those of the sweep started
    // for this purpose.
    b->isEffecting = true;
    c.hold(g, *b);
    const int frames = FramesUntilFreed(g, 5);
    g.gc().skillSweepLists.clear();
    if (c.released) {
      // The accepted range is 120 to 179 frames: never before the 2 s are up, and less than a
      // second after.
      EXPECT_GE(frames, 2 * 60) << c.name << ": released before the sweep's 2 s";
      EXPECT_LT(frames, 3 * 60) << c.name;
      EXPECT_EQ(g.gc().stuckBlockReleases, 1) << c.name;
    } else {
      EXPECT_EQ(frames, -1) << c.name << ": a held block was released";
      EXPECT_EQ(g.gc().stuckBlockReleases, 0) << c.name;
    }
  }
}

// Three blocks are stuck from the same moment, yet each must come free in a different frame, all
// within 5 s.
TEST(StuckBlock, StuckBlocksAreReleasedOneAtATime) {
  Game g;
  ASSERT_TRUE(g.Start(LevelSketch::Filled()));
  ASSERT_GE(g.Settle(), 0);
  std::vector<BlockBase*> stuck = {g.block(1, 1), g.block(4, 4), g.block(7, 2)};
  for (BlockBase* b : stuck) b->isEffecting = true;
  g.gc().MoveDown(0);
  std::vector<int> freedAt(stuck.size(), -1);
  for (int f = 0; f < 5 * 60; ++f) {
    // The -1 marks a block not freed yet, so only the first frame in which it is free gets
    // recorded.
    for (std::size_t i = 0; i < stuck.size(); ++i)
      if (freedAt[i] < 0 && !stuck[i]->isEffecting) freedAt[i] = f;
    g.Step();
  }
  for (std::size_t i = 0; i < stuck.size(); ++i) ASSERT_GE(freedAt[i], 0) << i;
  EXPECT_NE(freedAt[0], freedAt[1]);
  EXPECT_NE(freedAt[1], freedAt[2]);
  EXPECT_NE(freedAt[0], freedAt[2]);
  EXPECT_EQ(g.gc().stuckBlockReleases, 3);
  EXPECT_GE(g.Settle(), 0);  // and the board comes to rest
}

}  // namespace
