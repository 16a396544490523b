// The producers on small boards: the candy box's and the cake plate's hand-outs with their lock on
// taps, the wind wheel's bubbles, the pumpkin house and the pumpkin spread, and the level check's
// refusal of goals that no play can finish.
#include <algorithm>
#include <string>
#include <vector>

#include "board/BoardTestUtil.h"
#include "board/GameLink.h"
#include "board/LevelItemCheck.h"
#include "board/CellBubble.h"
#include "board/LevelSetup.h"
#include "engine/Pool.h"
#include "obstacles/Cake_3.h"
#include "obstacles/PumpkinHouse.h"

using namespace boardtest;

namespace {

// Frames run at 60 a second here, so this is one frame more than the guard lasts.
constexpr int kOlderThanGuard = 61;  // frames: past the one-second guard of a fresh item

// The distinct filler with an item at (x, y) and one pair of colour 0 in the bottom left corner,
// so the board has a move and is never shuffled.
LevelSketch WithItem(CellType kind, int x, int y, int level) {
  // The item is placed last and its cell is emptied first, so coordinates on the pair, (0, 0) or
  // (1, 0), would destroy the board's only sure move.
  LevelSketch s = LevelSketch::Filled();
  s.Put({{0, 0, "0"}, {1, 0, "0"}});
  s.Put(x, y, ".").Item(x, y, kind, level);
  return s;
}

// Brings the board to rest with items that can be hit. Tests that need the guard still running
// call Start themselves. A failed ASSERT in here leaves only this helper, not the test that called
// it.
void StartAged(Game& g, const LevelSketch& s) {
  ASSERT_TRUE(g.Start(s));
  g.Step(kOlderThanGuard);
  ASSERT_GE(g.Settle(), 0);
}

// Null when the cell holds no item; the cell itself has to exist.
CellItemBase* ItemAt(Game& g, int x, int y) { return g.cell(x, y)->cellItemBase; }

// Counts an item only at its own base cell, so one that several cells point to is still counted
// once.
int CountItems(Game& g, CellType kind) {
  int n = 0;
  for (Cell* c : g.gc().listAllCells)
    if (c->cellItemBase && c->cellItemBase->CellType() == kind && c->cellItemBase->cellBase() == c) ++n;
  return n;
}

// ---- Candy box ----

TEST(CandyBox, TwoHitsInOneTapGiveTwoCandiesToTwoBlocksAndTapsComeBack) {
  Game g;
  // A pair of colour 0 on the box, and a row rocket whose row runs through it.
  StartAged(g, WithItem(CellType::CANDY_BOX, 4, 4, 3).Put({{4, 5, "0"}, {4, 6, "0"}, {0, 4, "H"}}));
  CellItemBase* box = ItemAt(g, 4, 4);
  ASSERT_NE(box, nullptr);
  ASSERT_EQ(g.CountBlocks(BlockType::CANDY), 0);
  // The pair touches the box at (4, 5), and the rocket in row 4 runs through (4, 4), so one frame
  // of taps makes two separate hits. A box of level 3 has to end at 1.
  g.Tap(4, 5);
  g.Tap(0, 4);  // the same frame: both hits land before either hand-out ends
  g.Step(8);    // the pair's hit has landed (0.1 s)
  EXPECT_FALSE(g.gc().canClick()) << "taps during the hand-outs";
  ASSERT_GE(g.Settle(), 0);
  EXPECT_EQ(box->CellLevel(), 1);
  EXPECT_EQ(ItemAt(g, 4, 4), box) << "the box stays where it is";
  EXPECT_EQ(g.CountBlocks(BlockType::CANDY), 2) << "one candy per level lost, each on its own block";
  for (Cell* c : g.gc().listAllCells)
    if (c->block && c->block->BlockType() == BlockType::CANDY) {
      // The block and its cell have to point at each other, with no movement or effect left over
      // from the flight.
      EXPECT_EQ(c->block->cellBase(), c);
      EXPECT_FALSE(c->block->isMoving || c->block->isEffecting);
      EXPECT_EQ(c->block->BlockLevel(), 1);
    }
  EXPECT_TRUE(g.gc().canClick());
  // Checked besides canClick because the lock is a count: each of the two hand-outs has to give
  // back its own.
  EXPECT_EQ(g.gc().TapLocksHeld(), 0);
}

TEST(CandyBox, AHandOutCutShortGivesTapsBackOnlyToALevelStillPlayed) {
  struct Case {
    const char* name;
    int framesBeforeCut;  // after the hit: in the first wait, or with the candy in the air
    bool levelLost;       // otherwise the board's pool is emptied (the box and candy go back)
  };
  // The first wait lasts 0.6 s, which is 36 frames. A cut after 10 frames therefore falls inside
  // it, and one after 60 comes when the candy is already on its way.
  const Case cases[] = {
      {"box pooled in its first wait", 10, false},
      {"candy pooled in the air", 60, false},
      {"level lost in the first wait", 10, true},
      {"level lost with the candy in the air", 60, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Game g;
    StartAged(g, WithItem(CellType::CANDY_BOX, 4, 4, 3));
    // Hits the box directly, without a tap, so the lock seen next can only be the hand-out's own.
    ItemAt(g, 4, 4)->OnHitSpecialEffect(nullptr);
    g.Step(c.framesBeforeCut);
    ASSERT_FALSE(g.gc().canClick());
    if (c.levelLost) g.gc().ForceLose();
    else g.gc().ClearPool();
    // Four seconds, long enough for any step left over from the hand-out to show itself.
    g.Step(60 * 4);
    // A lost level has to stay closed to taps even though the lock count is back at zero; after
    // ClearPool the level is still played and taps return.
    EXPECT_EQ(g.gc().canClick(), !c.levelLost);
    EXPECT_EQ(g.gc().TapLocksHeld(), 0) << "the hand-out kept its lock";
  }
}

TEST(CandyBox, WithNoBlockFreeToReplaceTheHandOutEndsAndGivesTapsBack) {
  Game g;
  StartAged(g, WithItem(CellType::CANDY_BOX, 4, 4, 2));
  // Every block busy in some effect: none may be replaced.
  for (Cell* c : g.gc().listAllCells)
    if (c->block) c->block->isEffecting = true;
  ItemAt(g, 4, 4)->OnHitSpecialEffect(nullptr);
  // Still inside the first wait, to show that the lock was taken before it is expected to be gone.
  g.Step(10);
  ASSERT_FALSE(g.gc().canClick());
  g.Step(60);  // the first wait (0.6 s) and the look for a block
  EXPECT_EQ(g.CountBlocks(BlockType::CANDY), 0);
  EXPECT_EQ(g.gc().TapLocksHeld(), 0);
  // The level is spent all the same: 2 becomes 1 although no candy came out.
  EXPECT_EQ(ItemAt(g, 4, 4)->CellLevel(), 1);
}

// ---- Cake plate ----

struct PlateCase {
  const char* name;
  // Zero puts all three hits in the same frame.
  int framesBetweenHits;
};

class CakePlateHits : public ::testing::TestWithParam<PlateCase> {};

TEST_P(CakePlateHits, ThreeHitsSendThreeCakesThenThePlateLeavesAndTapsComeBack) {
  const PlateCase& c = GetParam();
  Game g;
  StartAged(g, WithItem(CellType::CAKE_3, 4, 4, 3));
  // The cast gives null both for an empty cell and for an item of another type, so the next line
  // covers both.
  auto* plate = dynamic_cast<Cake_3*>(ItemAt(g, 4, 4));
  ASSERT_NE(plate, nullptr);
  ASSERT_EQ(plate->listCake.size(), 3u);
  // Counts the pieces still drawn and skips null entries. It is read right after the first hit
  // with no frame between, so a piece has to vanish with the hit itself and not when its cake
  // lands.
  auto piecesShown = [&] {
    return std::count_if(plate->listCake.begin(), plate->listCake.end(), [](auto* r) { return r && r->enabled; });
  };
  EXPECT_EQ(piecesShown(), 3);
  plate->OnHitSpecialEffect(nullptr);
  EXPECT_EQ(piecesShown(), 2);
  EXPECT_FALSE(g.gc().canClick()) << "taps while a cake flies";
  g.Step(c.framesBetweenHits);
  plate->OnHitSpecialEffect(nullptr);
  g.Step(c.framesBetweenHits);
  plate->OnHitSpecialEffect(nullptr);
  // It left at once, with its last cake still on the way.
  EXPECT_FALSE(plate->gameObject->isSpawned());
  EXPECT_EQ(ItemAt(g, 4, 4), nullptr);
  // The lock has to outlast the plate: the last cake is still flying when the plate's object is
  // already despawned.
  EXPECT_FALSE(g.gc().canClick());
  ASSERT_GE(g.Settle(), 0);
  EXPECT_EQ(g.CountBlocks(BlockType::CAKE), 3);
  for (Cell* cell : g.gc().listAllCells)
    if (cell->block && cell->block->BlockType() == BlockType::CAKE) {
      // Each cake arrives whole, at level 3, whichever hit sent it.
      EXPECT_EQ(cell->block->BlockLevel(), 3);
      EXPECT_EQ(cell->block->cellBase(), cell);
      EXPECT_FALSE(cell->block->isMoving || cell->block->isEffecting);
    }
  EXPECT_TRUE(g.gc().canClick());
  EXPECT_EQ(g.gc().TapLocksHeld(), 0);
}

// The gaps cover hand-outs that all overlap, that follow frame by frame, that overlap in part, and
// that do not overlap at all.
INSTANTIATE_TEST_SUITE_P(Plates, CakePlateHits,
                         ::testing::Values(PlateCase{"AllInOneFrame", 0}, PlateCase{"OneEveryFrame", 1},
                                           PlateCase{"OneWhileTheLastFlies", 15},
                                           PlateCase{"OneAfterTheLastLanded", 60}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(Cake, ThreeHitsShowItsLevelsThenClearIt) {
  Game g;
  LevelSketch s = LevelSketch::Filled();
  s.Put({{0, 0, "0"}, {1, 0, "0"}}).Block(4, 4, BlockType::CAKE, 0, 3);
  StartAged(g, s);
  BlockBase* cake = g.block(4, 4);
  ASSERT_NE(cake, nullptr);
  const std::vector<std::string> looks = {"cake_level_3", "cake_level_2", "cake_level_1"};
  // The look is compared before each hit, so the three passes see levels 3, 2 and 1. No frame is
  // stepped between them: the sprite has to change within the hit.
  for (int hit = 0; hit < 3; ++hit) {
    EXPECT_EQ(cake->render->sprite, looks[static_cast<std::size_t>(hit)]);
    cake->OnHitSpecialEffect(nullptr);
  }
  EXPECT_TRUE(cake->isClearing());
  cake->OnHitSpecialEffect(nullptr);  // a hit after the last finds nothing to break
  g.gc().MoveDown(0);  // as the skill that hit it does when it ends
  ASSERT_GE(g.Settle(), 0);
  EXPECT_EQ(g.CountBlocks(BlockType::CAKE), 0);
}

// ---- Wind wheel ----

TEST(WindWheel, EachLevelLostBlowsABubbleOntoABlockWithoutOne) {
  Game g;
  StartAged(g, WithItem(CellType::WIND_WHEEL, 4, 4, 3));
  auto bubbles = [&] {
    int n = 0;
    for (Cell* c : g.gc().listAllCells) n += c->bubble != nullptr;
    return n;
  };
  CellItemBase* wheel = ItemAt(g, 4, 4);
  wheel->OnHitSpecialEffect(nullptr);
  wheel->OnHitSpecialEffect(nullptr);  // two hits within the second: two bubbles
  // 50 frames are short of the one-second delay and 100 are past it, so the two steps enclose the
  // moment the bubbles appear.
  g.Step(50);
  EXPECT_EQ(bubbles(), 0) << "the bubbles come a second after the hit";
  g.Step(50);
  EXPECT_EQ(bubbles(), 2);
  for (Cell* c : g.gc().listAllCells)
    if (c->bubble) {
      // A bubble needs a block to sit on and has to know its cell. Two cells with a bubble also
      // prove that the second one did not land on the first.
      EXPECT_EQ(c->bubble->cellBase, c);
      EXPECT_NE(c->block, nullptr);
    }
  EXPECT_EQ(ItemAt(g, 4, 4), wheel) << "the wheel stays";
}

// ---- Pumpkins ----

// Pumpkins at (1, 1) and (1, 6), a pair of colour 0 beside the first at (2, 1), (3, 1), a pair far
// from every pumpkin at (5, 6), (6, 6), and a pumpkin house at (7, 2).
LevelSketch PumpkinLevel() {
  LevelSketch s = LevelSketch::Filled();
  s.Put(1, 1, ".").Item(1, 1, CellType::PUMPKIN, 1);
  s.Put(1, 6, ".").Item(1, 6, CellType::PUMPKIN, 1);
  s.Put(7, 2, ".").Item(7, 2, CellType::PUMPKIN_HOUSE, 3);
  return s.Put({{2, 1, "0"}, {3, 1, "0"}, {5, 6, "0"}, {6, 6, "0"}});
}

// True for the four direct neighbours only. Seen from (7, 2), (7, 1) is beside it, but (6, 1) is
// not: 1 + 1 makes 2.
bool Beside(const Cell* a, int x, int y) { return std::abs(a->x - x) + std::abs(a->y - y) == 1; }

struct SpreadCase {
  const char* name;
  int tapX, tapY;
  // Sets three expectations at once: the flag on the board, the number of spread pumpkins, and
  // whether the pumpkin at (1, 1) is still there.
  bool breaksPumpkin;
};

class PumpkinRest : public ::testing::TestWithParam<SpreadCase> {};

TEST_P(PumpkinRest, TheSpreadSkipsARestAfterABreakButTheHouseAlwaysAddsOne) {
  const SpreadCase& c = GetParam();
  Game g;
  // The pumpkins have to be past their guard, or the tap beside the first could not break it.
  StartAged(g, PumpkinLevel());
  ASSERT_EQ(CountItems(g, CellType::PUMPKIN), 2);
  int rests = 0;
  // Added only after the board has come to rest, so the count holds just the rests that follow the
  // tap. The callback refers to a local variable and has to be removed before the test ends.
  const auto token = g.gc().OnAllBlockMoveCompletedAction.Add([&rests] { ++rests; });
  g.Tap(c.tapX, c.tapY);
  // Steps one frame at a time to stop at the first rest, because a later one would add more
  // pumpkins and spoil the counts. The limit of 600 frames ends the loop if no rest comes.
  for (int frames = 0; rests == 0 && frames < 600; ++frames) g.Step();
  g.gc().OnAllBlockMoveCompletedAction.Remove(token);
  ASSERT_EQ(rests, 1);

  int byHouse = 0, spread = 0;
  for (Cell* cell : g.gc().listAllCells) {
    CellItemBase* it = cell->cellItemBase;
    // The two pumpkins placed by the level are left out, so what remains was added during play.
    // The cells beside those two reach x = 2 at most and the house's start at x = 6, so the two
    // sources cannot be mixed up.
    if (!it || it->CellType() != CellType::PUMPKIN || (cell->x == 1 && (cell->y == 1 || cell->y == 6))) continue;
    (Beside(cell, 7, 2) ? byHouse : spread) += 1;
  }
  EXPECT_EQ(g.gc().isLastMoveBreakPumpkin, c.breaksPumpkin);
  EXPECT_EQ(byHouse, 1) << "the house adds one at every rest";
  EXPECT_EQ(spread, c.breaksPumpkin ? 0 : 1) << "one spread per rest (of two pumpkins that could), none after a break";
  EXPECT_EQ(g.cell(1, 1)->cellItemBase != nullptr, !c.breaksPumpkin);
}

// (2, 1) touches the pumpkin at (1, 1), while (5, 6) is four columns away from the one at (1, 6).
INSTANTIATE_TEST_SUITE_P(Taps, PumpkinRest,
                         ::testing::Values(SpreadCase{"TapBreaksThePumpkin", 2, 1, true},
                                           SpreadCase{"TapBreaksNone", 5, 6, false}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(Pumpkin, AFreshPumpkinIsNotWornByAClearBesideIt) {
  Game g;
  // A fresh pumpkin beside a pair: its first second guards it from the pair's clear.
  LevelSketch s = LevelSketch::Filled();
  s.Put(1, 1, ".").Item(1, 1, CellType::PUMPKIN, 1);
  s.Put({{2, 1, "0"}, {3, 1, "0"}});
  // Start and not StartAged: with no frames stepped, the guard is still running when the tap
  // comes.
  ASSERT_TRUE(g.Start(s));
  g.Tap(2, 1);
  ASSERT_GE(g.Settle(), 0);
  ASSERT_NE(g.cell(1, 1)->cellItemBase, nullptr);
  EXPECT_EQ(g.cell(1, 1)->cellItemBase->CellLevel(), 1);
  EXPECT_TRUE(g.cell(1, 1)->isSolid);
}

TEST(PumpkinHouse, LeavesAtLevelZeroAndAddsNoPumpkinWithoutAPlainNeighbour) {
  Game g;
  // Every neighbour of the house holds an item.
  LevelSketch s = WithItem(CellType::PUMPKIN_HOUSE, 4, 4, 1);
  for (auto [x, y] : {std::pair{3, 4}, {5, 4}, {4, 3}, {4, 5}}) s.Put(x, y, ".").Item(x, y, CellType::BOX, 1, 6);
  s.Put({{0, 0, "0"}, {1, 0, "0"}});
  StartAged(g, s);
  // This pair touches neither the house nor a box. It is there to bring about a rest, the moment
  // at which the house would add a pumpkin.
  g.Tap(0, 0);
  ASSERT_GE(g.Settle(), 0);
  EXPECT_EQ(CountItems(g, CellType::PUMPKIN), 0);
  CellItemBase* house = ItemAt(g, 4, 4);
  ASSERT_NE(house, nullptr);
  // The only level is lost, and the house has to leave within the hit: its object despawned, the
  // cell empty and no longer solid, all without a frame stepped.
  house->OnHitSpecialEffect(nullptr);
  EXPECT_FALSE(house->gameObject->isSpawned());
  EXPECT_EQ(ItemAt(g, 4, 4), nullptr);
  EXPECT_FALSE(g.cell(4, 4)->isSolid);
}

// ---- The level check ----

struct CheckCase {
  const char* name;
  LevelSketch level;
  // `refused` stands for a problem that rejects the level and `warned` for a goal warning. They
  // are checked separately, and a level can have both.
  bool refused;
  bool warned;
};

// The last two numbers of the goal are the amount and the ID, so CandyGoal(7) gives "1_1_6_7_0".
LevelSketch CandyGoal(int amount, int id = 0) {
  LevelSketch s = LevelSketch::Filled();
  s.targets = {"1_1_6_" + std::to_string(amount) + "_" + std::to_string(id), "1_0_1_0_0", "1_0_1_0_0", "1_0_1_0_0"};
  return s;
}

// A box level of 0 places no box. The candies fill row 8 from x = 0, away from the box at (4, 4),
// so their number may not exceed the width of the board.
LevelSketch WithBoxAndCandies(LevelSketch s, int boxLevel, int candies, int candyId = 0) {
  if (boxLevel > 0) s.Put(4, 4, ".").Item(4, 4, CellType::CANDY_BOX, boxLevel);
  for (int k = 0; k < candies; ++k) s.Block(k, 8, BlockType::CANDY, candyId);
  return s;
}

std::vector<CheckCase> CheckCases() {
  LevelSketch house0 = WithItem(CellType::PUMPKIN_HOUSE, 4, 4, 1);
  LevelSketch plate4 = WithItem(CellType::CAKE_3, 4, 4, 4);
  LevelSketch house4 = WithItem(CellType::PUMPKIN_HOUSE, 4, 4, 4);
  // The box and the board supply 2 + 1 = 3 candies for a goal of 20, so only the spawn rule can
  // make this level pass.
  LevelSketch spawn = WithBoxAndCandies(CandyGoal(20), 2, 1);
  spawn.Spawn(0, BlockType::CANDY, 10);
  // The goal asks for cakes of ID 2, which the plate does not give. That earns a warning, not a
  // refusal.
  LevelSketch cakeId = LevelSketch::Filled();
  cakeId.targets = {"1_1_16_3_2", "1_0_1_0_0", "1_0_1_0_0", "1_0_1_0_0"};
  cakeId.Put(4, 4, ".").Item(4, 4, CellType::CAKE_3, 3);
  auto eggGoal = [](int amount) {
    LevelSketch s = LevelSketch::Filled();
    s.targets = {"1_1_7_" + std::to_string(amount) + "_0", "1_0_1_0_0", "1_0_1_0_0", "1_0_1_0_0"};
    return s;
  };
  LevelSketch oneEgg = eggGoal(12);
  oneEgg.Block(2, 8, BlockType::EGG);
  LevelSketch nest = eggGoal(12);
  nest.Put(4, 4, ".").Item(4, 4, CellType::EGG_NEST, 3);
  LevelSketch eggSpawn = eggGoal(12);
  eggSpawn.Spawn(3, BlockType::EGG, 10);
  // With a box the supply is counted: level 4 and two candies on the board make 6, so a goal of 6
  // passes and 7 is refused. For ID 3 the box adds nothing, so the two candies meet a goal of 2
  // but not one of 4.
  return {
      {"egg goal without eggs, nests or an egg spawn rule", eggGoal(5), true, false},
      {"egg goal with one egg: each egg asks for the next", oneEgg, false, false},
      {"egg goal with an egg nest", nest, false, false},
      {"egg goal a spawn rule can feed", eggSpawn, false, false},
      {"candy goal the box and board can meet", WithBoxAndCandies(CandyGoal(6), 4, 2), false, false},
      {"candy goal just beyond box and board", WithBoxAndCandies(CandyGoal(7), 4, 2), true, false},
      {"candy goal without boxes: the requests refill", WithBoxAndCandies(CandyGoal(30), 0, 1), false, false},
      {"candy goal without any candy", CandyGoal(3), true, false},
      {"candy goal a spawn rule can feed", spawn, false, false},
      {"candy goal of an ID only the board has", WithBoxAndCandies(CandyGoal(2, 3), 4, 2, 3), false, false},
      {"candy goal of an ID the board lacks", WithBoxAndCandies(CandyGoal(4, 3), 4, 2, 3), true, true},
      {"cake goal of an ID the plates never give", cakeId, false, true},
      {"pumpkin house of level 1", house0, false, false},
      {"pumpkin house of level 4", house4, true, false},
      {"cake plate of level 4", plate4, true, false},
  };
}

TEST(ProducerLevelCheck, RefusesWhatNoPlayCanFinishAndWarnsOfUnreachableIds) {
  for (const CheckCase& c : CheckCases()) {
    SCOPED_TRACE(c.name);
    Game g;
    // Even the levels to be refused have to start, because the check inspects the board once it is
    // set up.
    ASSERT_TRUE(g.Start(c.level));
    const auto setup = gamelink::CurrentLevelSetup();
    ASSERT_TRUE(setup);
    const std::string problem = FindItemSetUpProblem(g.gc(), *setup);
    EXPECT_EQ(!problem.empty(), c.refused) << problem;
    EXPECT_EQ(!GoalSupplyWarnings(g.gc()).empty(), c.warned);
  }
}

TEST(ProducerLevelCheck, NamesTheCellsThatOnlyALastingProducerFeeds) {
  struct Case {
    const char* name;
    CellType kind;
    int y;
    // Expected cells as "x,y", in string order to match the sorted result.
    std::vector<std::string> starved;
  };
  // The item is in column 4 and the cells listed are those below it: for y = 2 that is (4, 0) and
  // (4, 1), for y = 0 none. A cake plate starves nothing, as the column opens once it has left.
  const Case cases[] = {
      {"candy box above the bottom row", CellType::CANDY_BOX, 2, {"4,0", "4,1"}},
      {"wind wheel above the bottom row", CellType::WIND_WHEEL, 1, {"4,0"}},
      {"candy box on the bottom row", CellType::CANDY_BOX, 0, {}},
      {"cake plate, which leaves", CellType::CAKE_3, 2, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Game g;
    ASSERT_TRUE(g.Start(WithItem(c.kind, 4, c.y, 3)));
    std::vector<std::string> got = CellsStarvedByLastingItems(g.gc());
    // The order in which the cells are reported is not part of what is tested.
    std::sort(got.begin(), got.end());
    EXPECT_EQ(got, c.starved);
  }
}

}  // namespace
