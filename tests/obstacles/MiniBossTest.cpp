// The mini boss on small boards: when it strikes back, which way and what its sweep takes, how
// taps come back however a sweep ends, its defeat and the goal of its ID.
#include <string>
#include <vector>

#include "board/BoardTestUtil.h"
#include "board/GameLink.h"
#include "board/LevelItemCheck.h"
#include "board/LevelSetup.h"
#include "core/LevelData.h"
#include "engine/Pool.h"
#include "obstacles/BlockAnimalBig.h"
#include "obstacles/MiniBoss.h"

using namespace boardtest;

namespace {

constexpr int kSweepFrames = 60 * 8;  // longer than any sweep, its waits included

// The distinct filler with a mini boss of an ID on the bottom row (nothing is fed below a
// solid item), and the goals given.
LevelSketch WithBoss(int x, int id = 0, std::vector<std::string> goals = {"0_16_0_1_0"}) {
  LevelSketch s = LevelSketch::Filled();
  s.Put(x, 0, ".").Item(x, 0, CellType::BOSS_MINI, 1, id);
  goals.resize(4, "1_0_1_0_0");
  s.targets = goals;
  return s;
}

MiniBoss* BossAt(Game& g, int x, int y) { return dynamic_cast<MiniBoss*>(g.cell(x, y)->cellItemBase); }

// Steps until the sweep (if one runs) has ended.
void RunSweep(Game& g, MiniBoss* boss) {
  for (int i = 0; i < kSweepFrames && boss->isAttacking; ++i) g.Step();
}

// An area hit of dmg, then the frames its clip needs to end; true when that started a sweep.
bool HitAndWatch(Game& g, MiniBoss* boss, int dmg) {
  boss->OnBeingAttack(boss->gameObject->position(), dmg, true);
  for (int i = 0; i < 90 && !boss->isAttacking; ++i) g.Step();
  const bool attacked = boss->isAttacking;
  RunSweep(g, boss);
  g.Settle();
  return attacked;
}

// Every cell of the board holds a block, or the mini boss.
bool BoardFull(Game& g) {
  for (Cell* c : g.gc().listAllCells)
    if (c->CellType() != CellType::NOONE && !c->block && !c->cellItemBase) return false;
  return true;
}

TEST(MiniBoss, StrikesBackOnceBelowThirtyTwentyAndTen) {
  Game g;
  ASSERT_TRUE(g.Start(WithBoss(2)));
  ASSERT_GE(g.Settle(), 0);
  MiniBoss* boss = BossAt(g, 2, 0);
  ASSERT_NE(boss, nullptr);
  ASSERT_EQ(boss->CellLevel(), MiniBoss::kHitPoints);
  struct Step {
    int dmg;
    int level;
    bool attacks;
  };
  for (const Step& s : {Step{10, 30, false}, Step{1, 29, true}, Step{9, 20, false}, Step{1, 19, true},
                        Step{9, 10, false}, Step{1, 9, true}, Step{8, 1, false}}) {
    SCOPED_TRACE("down to " + std::to_string(s.level));
    EXPECT_EQ(HitAndWatch(g, boss, s.dmg), s.attacks);
    EXPECT_EQ(boss->CellLevel(), s.level);
    EXPECT_TRUE(g.gc().canClick()) << "taps come back after each hit and sweep";
  }
  EXPECT_EQ(boss->attackCount, 0);
}

TEST(MiniBoss, TwoThresholdsCrossedAtOnceGiveTwoSweepsOneAfterTheOther) {
  Game g;
  ASSERT_TRUE(g.Start(WithBoss(2)));
  ASSERT_GE(g.Settle(), 0);
  MiniBoss* boss = BossAt(g, 2, 0);
  boss->OnBeingAttack(boss->gameObject->position(), 25, true);  // 40 to 15: below 30 and 20
  int count = boss->attackCount;
  bool wasAttacking = false, overlapped = false;
  for (int i = 0; i < 60 * 15; ++i) {
    g.Step();
    if (boss->attackCount != count && wasAttacking) overlapped = true;
    count = boss->attackCount;
    wasAttacking = boss->isAttacking;
  }
  EXPECT_FALSE(overlapped) << "a sweep started while another ran";
  EXPECT_EQ(boss->attackCount, 1);
  EXPECT_FALSE(boss->isAttacking);
  EXPECT_TRUE(g.gc().canClick());
}

// ---- The sweep ----

struct SweepCase {
  const char* name;
  int column;
  std::vector<test::CellToken> row;  // what stands in row 0 beside the boss (besides the filler)
  std::vector<CellType> items;        // items put on the row's cells, by column (NORMAL: none)
  std::vector<int> holes;             // columns that are holes from row 0 up
  std::vector<int> taken;             // the columns it may take, in order
  int bigAnimal = -1;                 // the left column of a bear on rows 0 and 1 (-1: none)
};

class MiniBossSweep : public ::testing::TestWithParam<SweepCase> {};

TEST_P(MiniBossSweep, WalksByItsSideOfTheBoardAndTakesOnlyFreeBlocks) {
  const SweepCase& c = GetParam();
  Game g(7);
  LevelSketch s = WithBoss(c.column);
  for (std::size_t x = 0; x < c.items.size(); ++x)
    if (c.items[x] != CellType::NORMAL) s.Put(static_cast<int>(x), 0, ".").Item(static_cast<int>(x), 0, c.items[x], 3, 6);
  for (int x : c.holes)
    for (int y = 0; y < 9; ++y) s.Put(x, y, "#");
  if (c.bigAnimal >= 0) s.BigBlock(c.bigAnimal, 0, BlockType::ANIMAL_BIG, BlockAnimalBig::Bear);
  ASSERT_TRUE(g.Start(s));
  ASSERT_GE(g.Settle(), 0);
  MiniBoss* boss = BossAt(g, c.column, 0);
  ASSERT_NE(boss, nullptr);
  BlockBase* bear = c.bigAnimal >= 0 ? g.block(c.bigAnimal, 0) : nullptr;
  if (c.bigAnimal >= 0) {
    ASSERT_NE(bear, nullptr);
    ASSERT_EQ(bear->BlockType(), BlockType::ANIMAL_BIG);
  }
  std::vector<int> cols;
  for (Cell* cell : boss->SweepCells(3)) cols.push_back(cell->x);
  EXPECT_EQ(cols, c.taken);
  boss->Attack();
  RunSweep(g, boss);
  ASSERT_GE(g.Settle(), 0);
  // It ends on one of the cells it could take, two or three along (or its only one), and the
  // cells it left filled again from above.
  ASSERT_NE(boss->cellBase(), nullptr);
  const int end = boss->cellBase()->x;
  const std::vector<int> ends(c.taken.begin() + std::min<std::size_t>(1, c.taken.size() - 1), c.taken.end());
  EXPECT_NE(std::find(ends.begin(), ends.end(), end), ends.end()) << "ended at column " << end;
  EXPECT_EQ(g.cell(end, 0)->cellItemBase, boss);
  EXPECT_TRUE(g.cell(end, 0)->isSolid);
  EXPECT_EQ(g.cell(c.column, 0)->cellItemBase, nullptr);
  EXPECT_NEAR(boss->gameObject->position().x, g.cell(end, 0)->position().x, 1e-4f);
  EXPECT_TRUE(BoardFull(g));
  EXPECT_TRUE(g.gc().canClick());
  if (bear) {  // stepped over, never taken
    EXPECT_TRUE(bear->gameObject->isSpawned() && !bear->isClearing());
    EXPECT_EQ(bear->cellBase(), g.cell(c.bigAnimal, 0));
    for (int x = c.bigAnimal; x <= c.bigAnimal + 1; ++x)
      for (int y = 0; y <= 1; ++y) EXPECT_EQ(g.block(x, y), bear) << x << "," << y;
  }
}

const std::vector<CellType> kBoxesAt56 = {CellType::NORMAL, CellType::NORMAL, CellType::NORMAL, CellType::NORMAL,
                                          CellType::NORMAL, CellType::BOX,    CellType::BOX};

INSTANTIATE_TEST_SUITE_P(
    Feeders, MiniBossSweep,
    ::testing::Values(
        // World x of column 4 is 0: it walks right. Columns right of the middle walk left.
        SweepCase{"LeftHalfWalksRight", 2, {}, {}, {}, {3, 4, 5}},
        SweepCase{"MiddleWalksRight", 4, {}, {}, {}, {5, 6, 7}},
        SweepCase{"RightHalfWalksLeft", 6, {}, {}, {}, {5, 4, 3}},
        // The leftward walk never takes column 0.
        SweepCase{"LeftWalkStopsAtColumnOne", 6, {}, {CellType::NORMAL, CellType::NORMAL, CellType::BOX, CellType::BOX,
                                                     CellType::BOX}, {}, {5, 1}},
        // The rightward walk ends at column 7, and skips the cells of items.
        SweepCase{"RightWalkStopsAtColumnSeven", 4, {}, kBoxesAt56, {}, {7}},
        // On a board seven columns wide (centred, so column 3 is its middle) it ends at the
        // board's last column.
        SweepCase{"RightWalkStopsAtTheLastColumn", 3, {},
                  {CellType::NORMAL, CellType::NORMAL, CellType::NORMAL, CellType::NORMAL, CellType::BOX, CellType::BOX},
                  {7, 8}, {6}},
        // A 2 by 2 block is stepped over like an item: the bear on columns 3 and 4.
        SweepCase{"RightWalkStepsOverABigAnimal", 2, {}, {}, {}, {5, 6, 7}, 3},
        SweepCase{"LeftWalkStepsOverABigAnimal", 7, {}, {}, {}, {4, 3, 2}, 5}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(MiniBossSweep, NeverTakesACreatureOrAnItemsCell) {
  Game g;
  AddBlockTemplate(*g.h, BlockType::EGG);
  LevelSketch s = WithBoss(2);
  s.Block(3, 0, BlockType::EGG);
  s.Put(4, 0, ".").Item(4, 0, CellType::CHAIN, 1).Block(4, 0, BlockType::NORMAL, 2);
  ASSERT_TRUE(g.Start(s));
  ASSERT_GE(g.Settle(), 0);
  MiniBoss* boss = BossAt(g, 2, 0);
  std::vector<int> cols;
  for (Cell* cell : boss->SweepCells(3)) cols.push_back(cell->x);
  EXPECT_EQ(cols, (std::vector<int>{5, 6, 7}));
}

// ---- Taps come back ----

enum class SweepEnd { Jumps, BackToPool };
struct TapCase {
  const char* name;
  SweepEnd end;
  GameState state;  // of the level when the sweep ends
  bool tapsBack;
};

class MiniBossTaps : public ::testing::TestWithParam<TapCase> {};

TEST_P(MiniBossTaps, ASweepCutShortHandsTapsBackOnlyToALevelStillPlayed) {
  const TapCase& c = GetParam();
  Game g;
  ASSERT_TRUE(g.Start(WithBoss(2, 0, {"0_16_0_1_0", "1_1_1_50_2"})));
  ASSERT_GE(g.Settle(), 0);
  MiniBoss* boss = BossAt(g, 2, 0);
  boss->Attack();
  g.Step(30);  // the sweep waits its first second
  ASSERT_TRUE(boss->isAttacking);
  ASSERT_FALSE(g.gc().canClick());
  gamelink::SetState(c.state);
  if (c.end == SweepEnd::Jumps) {
    boss->JumpOut();
    g.Step(60);
  } else {
    g.h->world().pool().Despawn(boss->gameObject);
    g.Step();
  }
  EXPECT_EQ(g.gc().canClick(), c.tapsBack);
  EXPECT_EQ(g.gc().TapLocksHeld(), 0) << "the sweep gave its lock back";
  EXPECT_EQ(gamelink::State(), c.state);
}

INSTANTIATE_TEST_SUITE_P(
    Feeders, MiniBossTaps,
    ::testing::Values(TapCase{"JumpsOutWhilePlayed", SweepEnd::Jumps, GameState::Playing, true},
                      TapCase{"BackToThePoolWhilePlayed", SweepEnd::BackToPool, GameState::Playing, true},
                      TapCase{"JumpsOutAfterTheLoss", SweepEnd::Jumps, GameState::Lose, false},
                      TapCase{"BackToThePoolAfterTheLoss", SweepEnd::BackToPool, GameState::Lose, false},
                      TapCase{"BackToThePoolDuringTheWin", SweepEnd::BackToPool, GameState::Win, false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(MiniBoss, ProjectilesIgnoredDuringASweepGiveBackTheirHitPoints) {
  Game g;
  LevelSketch s = WithBoss(2);
  s.Put(8, 0, "H");  // a row rocket in the boss's row, out of the sweep's reach
  ASSERT_TRUE(g.Start(s));
  ASSERT_GE(g.Settle(), 0);
  MiniBoss* boss = BossAt(g, 2, 0);
  boss->attackCount = 0;  // this sweep only
  boss->SetCellLevel(3);
  boss->Attack();
  g.Step(10);
  Target* goal = g.gc().Targets()[0];
  for (int i = 0; i < 3; ++i) boss->realTimeCellLevel -= 1;  // as three projectiles do at launch
  g.Step();
  EXPECT_EQ(goal->realTimeAmount, 0) << "its defeat looked certain: the goal unit was spoken for";
  for (int i = 0; i < 3; ++i) boss->OnBeingAttack(g.cell(1, 0)->position(), 1, false);
  EXPECT_EQ(boss->CellLevel(), 3) << "immune while it sweeps";
  EXPECT_EQ(boss->realTimeCellLevel, 3);
  EXPECT_EQ(goal->realTimeAmount, 1) << "and the goal unit with them";
  RunSweep(g, boss);
  ASSERT_GE(g.Settle(), 0);
  // The rocket's hit is clamped to the hit points not spoken for: all three are free again.
  g.Tap(8, 0);
  ASSERT_GE(g.Settle(), 0);
  EXPECT_TRUE(boss->isDead);
}

// ---- Defeat ----

struct DefeatCase {
  int bossID, goalID;
  bool counted;
};

class MiniBossDefeat : public ::testing::TestWithParam<DefeatCase> {};

TEST_P(MiniBossDefeat, ItJumpsOffTheColumnFallsInAndOnlyItsIdsGoalCounts) {
  const DefeatCase& c = GetParam();
  Game g;
  LevelSketch s = WithBoss(4, c.bossID, {"0_16_0_1_" + std::to_string(c.goalID), "1_1_1_50_2"});
  s.Put(3, 0, "0").Put(3, 1, "0");  // a pair beside the boss
  ASSERT_TRUE(g.Start(s));
  ASSERT_GE(g.Settle(), 0);
  MiniBoss* boss = BossAt(g, 4, 0);
  ASSERT_NE(boss, nullptr);
  boss->attackCount = 0;
  boss->SetCellLevel(2);
  g.Tap(3, 0);  // two projectiles
  for (int i = 0; i < 60 * 4 && g.cell(4, 0)->cellItemBase; ++i) g.Step();
  EXPECT_EQ(g.cell(4, 0)->cellItemBase, nullptr);
  EXPECT_FALSE(g.cell(4, 0)->isSolid);
  ASSERT_GE(g.Settle(), 0);
  g.Step(120);  // past the count 1 s after the defeat
  EXPECT_NE(g.cell(4, 0)->block, nullptr) << "the column fell into the freed cell";
  EXPECT_EQ(g.gc().Targets()[0]->Amount(), c.counted ? 0 : 1);
  EXPECT_TRUE(BoardFull(g));
}

INSTANTIATE_TEST_SUITE_P(Feeders, MiniBossDefeat,
                         ::testing::Values(DefeatCase{2, 2, true}, DefeatCase{2, 1, false}, DefeatCase{0, 0, true}),
                         [](const auto& info) {
                           return "Boss" + std::to_string(info.param.bossID) + "Goal" + std::to_string(info.param.goalID);
                         });

TEST(MiniBoss, DefeatedWithTheLastMoveTheLevelIsWon) {
  Game g;
  LevelSketch s = WithBoss(4);
  s.moves = 1;
  s.Put(3, 0, "0").Put(3, 1, "0");
  ASSERT_TRUE(g.Start(s));
  ASSERT_GE(g.Settle(), 0);
  MiniBoss* boss = BossAt(g, 4, 0);
  boss->attackCount = 0;
  boss->SetCellLevel(2);
  g.Tap(3, 0);
  g.Step(60 * 6);
  EXPECT_TRUE(g.gc().winStarted);
  EXPECT_EQ(g.gc().loseCalls, 0);
}

TEST(MiniBoss, AReusedMiniBossComesBackFresh) {
  Game g;
  ASSERT_TRUE(g.Start(WithBoss(4)));
  ASSERT_GE(g.Settle(), 0);
  MiniBoss* boss = BossAt(g, 4, 0);
  boss->OnBeingAttack(boss->gameObject->position(), boss->CellLevel(), true);
  ASSERT_TRUE(boss->isDead);
  for (int i = 0; i < 60 * 4 && boss->gameObject->isSpawned(); ++i) g.Step();
  ASSERT_FALSE(boss->gameObject->isSpawned());
  auto* again = dynamic_cast<MiniBoss*>(g.gc().CreateCellItem(g.cell(4, 0)->position(), CellType::BOSS_MINI));
  ASSERT_EQ(again, boss);
  EXPECT_EQ(again->CellType(), CellType::BOSS_MINI);
  EXPECT_EQ(again->CellLevel(), MiniBoss::kHitPoints);
  EXPECT_EQ(again->attackCount, MiniBoss::kAttacks);
  EXPECT_FALSE(again->isDead || again->isJumpingOut || again->isAttacking);
  ASSERT_NE(again->tHp, nullptr);
  ASSERT_NE(again->hpBadge, nullptr);
  EXPECT_TRUE(again->tHp->enabled && again->hpBadge->enabled);
}

// ---- The level check ----

struct CheckCase {
  const char* name;
  std::vector<int> bossIDs;  // mini bosses on the bottom row, from column 1
  std::string goal;
  bool refused;
};

class MiniBossGoalCheck : public ::testing::TestWithParam<CheckCase> {};

TEST_P(MiniBossGoalCheck, AGoalNeedsThatManyMiniBossesOfItsId) {
  const CheckCase& c = GetParam();
  LevelSketch s = LevelSketch::Filled();
  for (std::size_t i = 0; i < c.bossIDs.size(); ++i)
    s.Put(1 + 2 * static_cast<int>(i), 0, ".").Item(1 + 2 * static_cast<int>(i), 0, CellType::BOSS_MINI, 1, c.bossIDs[i]);
  s.targets = {c.goal, "1_0_1_0_0", "1_0_1_0_0", "1_0_1_0_0"};
  const std::string problem = FindGoalItemProblem(MakeLevelSetup(s.Level()));
  EXPECT_EQ(!problem.empty(), c.refused) << problem;
}

INSTANTIATE_TEST_SUITE_P(Feeders, MiniBossGoalCheck,
                         ::testing::Values(CheckCase{"ItsOwnId", {2}, "0_16_0_1_2", false},
                                           CheckCase{"NoBossOfTheId", {2}, "0_16_0_1_1", true},
                                           CheckCase{"NoBossAtAll", {}, "0_16_0_1_0", true},
                                           CheckCase{"TwoAskedOneThere", {1, 2}, "0_16_0_2_1", true},
                                           CheckCase{"TwoOfTheId", {1, 1}, "0_16_0_2_1", false},
                                           CheckCase{"AHiddenSlotAsksNothing", {}, "0_16_0_0_3", false}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
