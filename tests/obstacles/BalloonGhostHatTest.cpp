// Balloons, ghosts, green ghosts and hats on small boards: what wears each kind down, what it
// counts and asks the refill for, where a green ghost goes, what a hat leaves behind, and that a
// reused copy comes back as its template made it.
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "board/BoardTestUtil.h"
#include "board/ItemDatabase.h"
#include "engine/Audio.h"
#include "engine/Pool.h"
#include "engine/Skeleton.h"
#include "obstacles/Ghost.h"
#include "obstacles/NestBalloon.h"

using namespace boardtest;

namespace {

constexpr int kOlderThanGuard = 61;  // frames: past the one-second guard of a fresh item

// The distinct filler (colours 1 to 5, no two neighbours alike) with a creature at (x, y).
LevelSketch WithBlock(BlockType kind, int x, int y, int id = 0, int level = 1) {
  return LevelSketch::Filled().Block(x, y, kind, id, level);
}

// Runs the board past the guard and then to rest, so that a later tap meets aged, idle items. The
// assertions here return from this helper only; the test that called it goes on, with the failure
// recorded.
void StartAged(Game& g, const LevelSketch& s) {
  ASSERT_TRUE(g.Start(s));
  g.Step(kOlderThanGuard);
  ASSERT_GE(g.Settle(), 0);
}

// Searches every sound logged since the list was last cleared, so a test that asks about one tap
// clears the list just before it.
bool Played(Game& g, const std::string& sound) {
  const auto& s = g.h->world().audio().soundsPlayed;
  return std::find(s.begin(), s.end(), sound) != s.end();
}

// Gives the clip on track 0, or an empty string when there is no block, no skeleton or nothing
// playing, so a comparison with a clip name fails instead of crashing.
std::string ClipOf(const BlockBase* b) {
  eng::TrackEntry* e = b && b->ani ? b->ani->GetCurrent(0) : nullptr;
  return e ? e->animationName : "";
}

std::string ClipOfItem(const CellItemBase* item) {
  eng::TrackEntry* e = item && item->ani ? item->ani->GetCurrent(0) : nullptr;
  return e ? e->animationName : "";
}

// Fills the four goal slots: the goal under test comes first, so the tests read it as
// Targets()[0], and the other three are fillers with an amount of 0. In "1_1_10_3_0" the third
// field picks the kind (10 balloon, 11 ghost, 12 hat), the fourth is the amount and the last the
// ID.
std::vector<std::string> Goals(const std::string& first) { return {first, "1_0_1_0_0", "1_0_1_0_0", "1_0_1_0_0"}; }

// ---- Balloons: popped by their colour beside them and by any area skill ----

struct BalloonHitCase {
  const char* name;
  int balloonColour;
  const char* trigger;  // a colour pair beside the balloon, or "H": a row rocket in its row
  bool pops;
};

class BalloonHit : public ::testing::TestWithParam<BalloonHitCase> {};

// The balloon stands at (4, 1). A colour pair at (3, 1) and (3, 0) touches it through (3, 1),
// while the rocket starts at the far end of the balloon's row and reaches it as an area skill,
// whatever its colour.
TEST_P(BalloonHit, PopsOnlyForItsColourOrAnAreaSkill) {
  const BalloonHitCase& c = GetParam();
  Game g;
  LevelSketch s = WithBlock(BlockType::BALLOON, 4, 1, c.balloonColour);
  if (std::string(c.trigger) == "H") s.Put(0, 1, "H");
  else s.Put({{3, 1, c.trigger}, {3, 0, c.trigger}});
  s.targets = Goals("1_1_10_3_0");  // balloons of any colour
  StartAged(g, s);
  BlockBase* balloon = g.block(4, 1);
  ASSERT_EQ(balloon->BlockType(), BlockType::BALLOON);
  // Skins count from 1 and colours from 0, so colour 4 wears "balloon-5".
  EXPECT_EQ(balloon->ani->skin, "balloon-" + std::to_string(c.balloonColour + 1));
  // Drops the sounds of the start-up, so that only what the tap causes is counted.
  g.h->world().audio().soundsPlayed.clear();
  g.Tap(std::string(c.trigger) == "H" ? 0 : 3, 1);
  ASSERT_GE(g.Settle(), 0);
  EXPECT_EQ(Played(g, "S_BALLOON_BREAK"), c.pops);
  // The goal starts at 3, so one popped balloon leaves 2 and a miss leaves 3.
  EXPECT_EQ(g.gc().Targets()[0]->Amount(), c.pops ? 2 : 3);
  if (!c.pops) {
    // Compares the pointer and not just the kind: the very same balloon must still be there, not
    // another one that came in its place.
    EXPECT_EQ(g.block(4, 1), balloon);
  }
}

INSTANTIATE_TEST_SUITE_P(Creatures, BalloonHit,
                         ::testing::Values(BalloonHitCase{"RedBesideRed", 4, "4", true},
                                           BalloonHitCase{"RedBesideGreen", 4, "1", false},
                                           BalloonHitCase{"BlueBesideBlue", 0, "0", true},
                                           BalloonHitCase{"YellowUnderARocket", 5, "H", true}),
                         [](const auto& info) { return std::string(info.param.name); });

// The rocket's hit on row 1 is used up by the level 1 chain: the chain goes, while the balloon
// keeps its cell, makes no sound and leaves the goal at 3.
TEST(BalloonHit, AChainedBalloonKeepsItsPlaceAndOnlyItsChainIsHit) {
  Game g;
  LevelSketch s = WithBlock(BlockType::BALLOON, 4, 1, 4).Item(4, 1, CellType::CHAIN, 1).Put(0, 1, "H");
  s.targets = Goals("1_1_10_3_0");
  StartAged(g, s);
  BlockBase* balloon = g.block(4, 1);
  g.h->world().audio().soundsPlayed.clear();
  g.Tap(0, 1);
  ASSERT_GE(g.Settle(), 0);
  EXPECT_EQ(g.block(4, 1), balloon);
  EXPECT_EQ(g.cell(4, 1)->cellItemBase, nullptr);  // the chain broke instead
  EXPECT_FALSE(Played(g, "S_BALLOON_BREAK"));
  EXPECT_EQ(g.gc().Targets()[0]->Amount(), 3);
}

// ---- Balloon replacements through the refill's queue ----

struct BalloonRequestCase {
  const char* name;
  int goal;             // balloons the goal asks for
  int balloonsBeside;   // more balloons on the board, beside the popped one's row
  bool spawnRule;       // a column drops balloons by percentage
  bool requested;
};

class BalloonRequest : public ::testing::TestWithParam<BalloonRequestCase> {};

// The popped balloon counts for the goal before the need is compared with the board. With a goal
// of 5 and one other balloon, 4 are still needed and 1 is there, so one is requested. With a goal
// of 9, 8 are still needed: four on the board still ask, five do not, although five are fewer than
// 8.
TEST_P(BalloonRequest, AskedForOnlyWhileTheGoalNeedsMoreThanTheBoardHolds) {
  const BalloonRequestCase& c = GetParam();
  Game g;
  LevelSketch s = WithBlock(BlockType::BALLOON, 4, 1, 2).Put({{3, 1, "2"}, {3, 0, "2"}});
  // These balloons have colour 1, so the clear of colour 2 cannot pop them and they stay in the
  // count of what the board holds.
  for (int k = 0; k < c.balloonsBeside; ++k) s.Block(k, 6, BlockType::BALLOON, 1);
  // A column that already drops balloons makes the request needless: the case with this rule
  // expects none, even though 4 are still needed and none is left on the board.
  if (c.spawnRule) s.Spawn(8, BlockType::BALLOON, 20);
  s.targets = Goals("1_1_10_" + std::to_string(c.goal) + "_0");
  StartAged(g, s);
  // Empties the queue so that whatever is found later was asked for by this tap alone.
  g.gc().NextBlocksInst.clear();
  g.Tap(3, 1);
  // At 60 frames a second the 0.2 s wait is 12 frames. The queue is looked at 6 frames after the
  // tap, when it must still be empty, and again at frame 20, after the request is due.
  g.Step(6);  // the balloon's clear ran; its request is 0.2 s away
  EXPECT_TRUE(g.gc().NextBlocksInst.empty());
  g.Step(14);
  const auto& q = g.gc().NextBlocksInst;
  ASSERT_EQ(q.size(), c.requested ? 1u : 0u);
  if (c.requested) {
    EXPECT_EQ(q[0].type, BlockType::BALLOON);
    // The popped balloon had colour 2, yet the request carries ID 0 and level 1: it does not pass
    // on the colour of the balloon it replaces.
    EXPECT_EQ(q[0].ID, 0);
    EXPECT_EQ(q[0].level, 1);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Creatures, BalloonRequest,
    ::testing::Values(BalloonRequestCase{"GoalNeedsMore", 5, 1, false, true},
                      BalloonRequestCase{"BoardHoldsEnough", 3, 2, false, false},  // 2 left, 2 still needed
                      BalloonRequestCase{"FiveAlreadyOnTheBoard", 9, 5, false, false},
                      BalloonRequestCase{"FourOnTheBoardStillAsk", 9, 4, false, true},
                      BalloonRequestCase{"AColumnFeedsBalloons", 5, 0, true, false}),
    [](const auto& info) { return std::string(info.param.name); });

// ---- Ghosts: only area skills reach them ----

TEST(Ghost, ClearsBesideItLeaveItAndEachRocketTakesALevel) {
  // A pair beside the ghost is cleared first and must leave its level at 2. The rocket in its row
  // then takes it to 1, and a direct area hit takes the last level and counts for the goal.
  Game g;
  LevelSketch s = WithBlock(BlockType::GHOST, 4, 1, 0, 2).Put({{3, 1, "0"}, {3, 0, "0"}, {0, 1, "H"}});
  s.targets = Goals("1_1_11_1_0");
  StartAged(g, s);
  BlockBase* ghost = g.block(4, 1);
  // The skin number runs against the level: level 2 wears "candy-2" and level 1 wears "candy-3".
  ASSERT_EQ(ghost->ani->skin, "candy-2");
  g.Tap(3, 0);
  ASSERT_GE(g.Settle(), 0);
  EXPECT_EQ(ghost->BlockLevel(), 2);
  g.Tap(0, 1);
  // Steps frame by frame and stops as soon as the level drops, because the "being-attacked" clip
  // checked below is read while it is still on the track. The limit of 180 frames keeps a rocket
  // that never hits from hanging the test.
  for (int f = 0; f < 180 && ghost->BlockLevel() == 2; ++f) g.Step();  // until the rocket's hit lands
  EXPECT_EQ(ghost->BlockLevel(), 1);
  EXPECT_EQ(ghost->ani->skin, "candy-3");
  EXPECT_EQ(ClipOf(ghost), "being-attacked");
  ASSERT_GE(g.Settle(), 0);
  // Reads the cell again after the board has settled and checks the kind, so that the last hit
  // goes to the ghost standing there now.
  ghost = g.block(4, 1);
  ASSERT_EQ(ghost->BlockType(), BlockType::GHOST);
  ghost->OnHitSpecialEffect(nullptr);
  ASSERT_GE(g.Settle(), 0);
  EXPECT_NE(g.block(4, 1), ghost);
  EXPECT_EQ(g.gc().Targets()[0]->Amount(), 0);
}

TEST(Ghost, AFreshGhostCarriesItsKindForGoalsAndCountsWhateverItsId) {
  Game g;
  LevelSketch s = LevelSketch::Filled();
  // Two goals that differ in how they treat the ID: the first asks for one green ghost of ID 1,
  // the second for two ghosts and names ID 5.
  s.targets = {"1_1_20_1_1", "1_1_11_2_5", "1_0_1_0_0", "1_0_1_0_0"};  // green ghosts of ID 1; ghosts
  ASSERT_TRUE(g.Start(s));
  // Never taken from the pool before: its first set-up alone gave it its kind.
  BlockBase* ghost = g.gc().CreateBlock(g.cell(0, 0)->position(), BlockType::GHOST);
  ASSERT_NE(ghost, nullptr);
  EXPECT_TRUE(ghost->awakeInited);
  EXPECT_EQ(ghost->startBlockType, BlockType::GHOST);
  EXPECT_EQ(dynamic_cast<Ghost*>(ghost)->aniMesh, ghost->ani);
  // ID 3 differs from the 5 in the ghost goal and the goal must match all the same, since ghosts
  // count whatever their ID.
  ghost->SetBlockID(3);
  EXPECT_EQ(g.gc().FindTargetMatch(ghost), g.gc().Targets()[1]);
  // The green ghost's goal takes its ID only.
  BlockBase* green = g.gc().CreateBlock(g.cell(1, 0)->position(), BlockType::GHOST_GREEN);
  ASSERT_NE(green, nullptr);
  // With the ID it was created with, the green ghost fits neither goal: not the first, which wants
  // ID 1, and not the second, which is for the other kind of ghost.
  EXPECT_EQ(g.gc().FindTargetMatch(green), nullptr);
  green->SetBlockID(1);
  EXPECT_EQ(g.gc().FindTargetMatch(green), g.gc().Targets()[0]);
}

// ---- Green ghosts: a swap with an idle plain neighbour at every rest ----

struct WanderCase {
  const char* name;
  std::vector<test::CellToken> around;  // the neighbours of the ghost at (4, 4)
  bool ghostBusy, neighbourBusy;
  std::set<std::pair<int, int>> landsOn;  // empty: it stays
};

class GreenGhostWander : public ::testing::TestWithParam<WanderCase> {};

// Fires the board's rest event by hand, so the move is tested without a clear or a refill. When
// the ghost moves, the two cells trade blocks at once, while the blocks themselves take some
// frames to reach their new places.
TEST_P(GreenGhostWander, MovesOnlyWhenItAndAPlainNeighbourAreIdle) {
  const WanderCase& c = GetParam();
  Game g;
  LevelSketch s = WithBlock(BlockType::GHOST_GREEN, 4, 4);
  for (const test::CellToken& t : c.around) {  // "B": a balloon
    if (std::string(t.token) == "B") s.Block(t.x, t.y, BlockType::BALLOON, 1);
    else s.Put(t.x, t.y, t.token);
  }
  StartAged(g, s);
  BlockBase* ghost = g.block(4, 4);
  Cell* home = g.cell(4, 4);
  // A copy, not a reference: the neighbour is chosen from this list, and the check after the move
  // would prove nothing if both sides were the same vector.
  const std::vector<Cell*> order = home->listAroundCells;
  // A set isEffecting flag is what marks a block as busy. Either a busy ghost or a full ring of
  // busy neighbours is enough to keep it at home.
  if (c.ghostBusy) ghost->isEffecting = true;
  for (Cell* n : home->listAroundCells)
    if (c.neighbourBusy && n->block) n->block->isEffecting = true;
  BlockBase* plain = nullptr;
  g.gc().OnAllBlockMoveCompletedAction.Invoke();
  EXPECT_EQ(home->listAroundCells, order);  // the cell's own order stays for the other rules
  if (c.landsOn.empty()) {
    EXPECT_EQ(home->block, ghost);
    EXPECT_EQ(ghost->cellBase(), home);
    return;
  }
  Cell* to = ghost->cellBase();
  ASSERT_NE(to, home);
  // Several neighbours can be allowed, as with four plain ones, so the test accepts any listed
  // cell and prints the one it got when it is not among them.
  EXPECT_TRUE(c.landsOn.count({to->x, to->y})) << to->x << "," << to->y;
  EXPECT_EQ(to->block, ghost);
  plain = home->block;
  ASSERT_NE(plain, nullptr);
  EXPECT_EQ(plain->BlockType(), BlockType::NORMAL);
  EXPECT_EQ(plain->cellBase(), home);
  // Both blocks are marked busy for the length of the swap. That is what makes the second rest
  // event below leave the ghost where it is.
  EXPECT_TRUE(ghost->isEffecting && plain->isEffecting);
  // A second rest during the swap does not move it again.
  g.gc().OnAllBlockMoveCompletedAction.Invoke();
  EXPECT_EQ(ghost->cellBase(), to);
  // After 62 frames the swap must be over: both flags are down and each block stands exactly on
  // the cell that holds it.
  g.Step(62);
  EXPECT_FALSE(ghost->isEffecting || plain->isEffecting);
  EXPECT_EQ(ghost->position(), to->position());
  EXPECT_EQ(plain->position(), home->position());
}

INSTANTIATE_TEST_SUITE_P(
    Creatures, GreenGhostWander,
    ::testing::Values(
        WanderCase{"FourPlainNeighbours", {}, false, false, {{3, 4}, {5, 4}, {4, 3}, {4, 5}}},
        WanderCase{"OnePlainNeighbour", {{3, 4, "B"}, {5, 4, "#"}, {4, 3, "B"}}, false, false, {{4, 5}}},
        WanderCase{"NoPlainNeighbour", {{3, 4, "B"}, {5, 4, "#"}, {4, 3, "B"}, {4, 5, "B"}}, false, false, {}},
        WanderCase{"TheGhostIsBusy", {}, true, false, {}},
        WanderCase{"EveryNeighbourIsBusy", {}, false, true, {}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(GreenGhostWander, AtAnOrdinaryRestItTradesPlacesAndTheBoardChecksForMoves) {
  Game g;
  // Colour 0 is not among the filler colours, so the tapped pair stays a pair. It clears columns 0
  // and 1 only, so the ghost in column 4 leaves its cell by its own swap and not by falling.
  StartAged(g, WithBlock(BlockType::GHOST_GREEN, 4, 4).Put({{0, 0, "0"}, {1, 0, "0"}}));
  BlockBase* ghost = g.block(4, 4);
  g.Tap(0, 0);
  ASSERT_GE(g.Settle(), 0);
  EXPECT_NE(ghost->cellBase(), g.cell(4, 4));
  EXPECT_EQ(ghost->cellBase()->block, ghost);
  EXPECT_FALSE(ghost->isEffecting);
}

// ---- Hats: what they release, and only into the cell they left ----

struct HatCellCase {
  const char* name;
  const char* occupant;  // "": the cell is empty; "block", "chain", "solid"
  bool released;
};

class HatRelease : public ::testing::TestWithParam<HatCellCase> {};

// Each case prepares one cell and calls CreateHatItem on it directly, without a hat. A block, an
// item or the solid flag is enough by itself to stop the release, and then the cell must be left
// as it was.
TEST_P(HatRelease, GoesOnlyIntoAnEmptyCell) {
  const HatCellCase& c = GetParam();
  Game g;
  StartAged(g, LevelSketch::Filled());
  GameplayControl& gc = g.gc();
  // With one kind in each list the outcome is known but for the draw between an item and a block,
  // so the test below accepts a chocolate or a bomb.
  gc.listCellTypeForHatEffect = {CellType::CHOCOLATE};
  gc.listBlockTypeForHatEffect = {BlockType::BOMB};
  Cell* cell = g.cell(4, 4);
  BlockBase* block = cell->block;
  const std::string occupant = c.occupant;
  // All cases but "block" need the filler block out of the cell first; otherwise the block alone
  // would stop the release and the chain or the solid flag would go untested.
  if (occupant != "block") {
    cell->block = nullptr;
    block->Clear({});
  }
  CellItemBase* chain = nullptr;
  if (occupant == "chain") {
    chain = gc.CreateCellItem(cell->position(), CellType::CHAIN);
    cell->cellItemBase = chain;
    // The link is made both ways, cell to item and item to cell, as on a real board.
    chain->SetCellBase(cell);
  }
  if (occupant == "solid") cell->isSolid = true;
  gc.CreateHatItem(cell);
  if (!c.released) {
    // The chain pointer is null in the "block" and "solid" cases, so the same line checks there
    // that no item appeared, and in the "chain" case that the chain was not replaced.
    EXPECT_EQ(cell->cellItemBase, chain);
    EXPECT_EQ(cell->block, occupant == "block" ? block : nullptr);
    return;
  }
  const bool item = cell->cellItemBase != nullptr;
  EXPECT_NE(item, cell->block != nullptr);  // one or the other
  if (item) {
    EXPECT_EQ(cell->cellItemBase->CellType(), CellType::CHOCOLATE);
    EXPECT_EQ(cell->cellItemBase->cellBase(), cell);
    // Chocolate is a solid item, so releasing it must also mark the cell solid.
    EXPECT_TRUE(cell->isSolid);
  } else {
    EXPECT_EQ(cell->block->BlockType(), BlockType::BOMB);
    EXPECT_EQ(cell->block->cellBase(), cell);
  }
}

INSTANTIATE_TEST_SUITE_P(Creatures, HatRelease,
                         ::testing::Values(HatCellCase{"EmptyCell", "", true},
                                           HatCellCase{"ABlockStandsThere", "block", false},
                                           HatCellCase{"AChainLiesThere", "chain", false},
                                           HatCellCase{"TheCellIsSolid", "solid", false}),
                         [](const auto& info) { return std::string(info.param.name); });

// Releases into row 0 many times with the game's own lists and counts what comes out. The bounds
// are wide because the draws are random: they check that a kind appears at all and roughly how
// often, not an exact share.
TEST(HatRelease, TheListsReleaseTheBuiltKindsWithCatalogueValuesAndAKindWhenItsTemplateLands) {
  Game g;
  StartAged(g, LevelSketch::Filled());
  GameplayControl& gc = g.gc();
  gc.prefabDatabase.cellPrefabDict.erase(CellType::PUMPKIN);  // a build whose pumpkin is still to come
  std::map<std::string, int> released;
  int nothing = 0;
  auto releaseMany = [&](int n) {
    for (int k = 0; k < n; ++k) {
      // The nine cells of the row are used in turn, so from the tenth draw on a cell holds what an
      // earlier draw left. Block and item are both removed first, because an occupied cell
      // releases nothing and would be counted as an empty draw.
      Cell* cell = g.cell(k % 9, 0);
      if (cell->block) cell->block->Clear({});
      cell->block = nullptr;
      if (CellItemBase* item = cell->cellItemBase) {
        item->ReturnToPool();
      }
      gc.CreateHatItem(cell);
      if (CellItemBase* item = cell->cellItemBase) {
        ++released[std::string(Name(item->CellType()))];
        // Looks the item up by kind and ID and compares it with its catalogue entry, so a released
        // item must have the level and the solid flag of the entry and not just those of its
        // template.
        const ItemDatabaseModule* e = gc.itemDatabase.CellItem(item->CellType(), item->CellID());
        ASSERT_NE(e, nullptr);
        EXPECT_EQ(item->CellLevel(), e->cellLevel) << Name(item->CellType());
        EXPECT_EQ(cell->isSolid, e->isSolid);
      } else if (BlockBase* b = cell->block) {
        // The prefix keeps blocks apart from cell items in the one map; the sum further down picks
        // them out by it.
        ++released["block " + std::string(Name(b->BlockType()))];
      } else {
        ++nothing;
      }
    }
  };
  releaseMany(300);
  // The built cell kinds of the list, each often; the one still to come, never.
  for (const char* kind : {"BOX", "LEAF", "CHOCOLATE", "HIVE", "BOSS_MINI"}) EXPECT_GT(released[kind], 20) << kind;
  // Uses count() because operator[] would add the key with 0 and so put the kind in the map.
  EXPECT_EQ(released.count("PUMPKIN"), 0u);
  EXPECT_GT(nothing, 20);  // the draws of that kind
  int blocks = 0;
  for (const auto& [k, n] : released)
    if (k.rfind("block ", 0) == 0) blocks += n;
  // At 2 in 100, 300 draws give about 6 blocks, so 20 leaves plenty of room for chance.
  EXPECT_LT(blocks, 20);  // about 2 in 100
  // A kind that lands later (its template and its catalogue entry) is released from then on.
  AddCellItemTemplate(*g.h, CellType::PUMPKIN, true);
  ItemDatabaseModule pumpkin;
  pumpkin.isCellData = true;
  pumpkin.cellType = CellType::PUMPKIN;
  pumpkin.cellLevel = 1;
  pumpkin.isSolid = true;
  // The kind gets a single entry, with its ID left at the default. The catalogue check in
  // releaseMany needs it: without an entry the lookup would give null and fail there.
  gc.itemDatabase.cellDict[CellType::PUMPKIN].Items = {pumpkin};
  released.clear();
  releaseMany(120);
  EXPECT_GT(released["PUMPKIN"], 5);
}

TEST(Hat, AHatOfIdThreeIsVioletAndLeavesAnItemWhenARocketTakesItsLastLevel) {
  Game g;
  LevelSketch s = WithBlock(BlockType::HAT, 4, 1, 3).Put(0, 1, "H");
  s.targets = Goals("1_1_12_1_0");
  StartAged(g, s);
  BlockBase* hat = g.block(4, 1);
  EXPECT_EQ(hat->ani->skin, "hat-violet");
  g.gc().listCellTypeForHatEffect = {CellType::LEAF};
  g.gc().listBlockTypeForHatEffect = {BlockType::NORMAL};
  g.Tap(0, 1);
  ASSERT_GE(g.Settle(), 0);
  EXPECT_EQ(g.gc().Targets()[0]->Amount(), 0);
  Cell* c = g.cell(4, 1);
  // A leaf, or (2 in 100) a plain block; the hat itself is gone either way.
  const bool leaf = c->cellItemBase && c->cellItemBase->CellType() == CellType::LEAF;
  // Asks for a cell without an item, so that a block together with a leaf is not taken for the
  // plain block outcome.
  const bool plain = c->block && c->block->BlockType() == BlockType::NORMAL && !c->cellItemBase;
  EXPECT_TRUE(leaf || plain);
  EXPECT_NE(c->block, hat);
}

TEST(Hat, AChainedHatLosesItsChainReleasesNothingAndIsClearedByTheNextHit) {
  Game g;
  // The chain has level 2 and the hat is on its last level, with a pair of its colour beside it.
  // Three hits are needed: the tap takes the chain to 1, the first direct hit breaks it, and only
  // the second direct hit reaches the hat.
  LevelSketch s = WithBlock(BlockType::HAT, 4, 1, 0).Item(4, 1, CellType::CHAIN, 2).Put({{3, 1, "0"}, {3, 0, "0"}});
  s.targets = Goals("1_1_12_1_0");
  StartAged(g, s);
  BlockBase* hat = g.block(4, 1);
  CellItemBase* chain = g.cell(4, 1)->cellItemBase;
  g.gc().listCellTypeForHatEffect = {CellType::BOX};
  g.gc().listBlockTypeForHatEffect = {BlockType::BOMB};
  g.Tap(3, 1);  // the hat's last level goes, but the chain takes the clear
  ASSERT_GE(g.Settle(), 0);
  EXPECT_EQ(g.block(4, 1), hat);
  EXPECT_EQ(g.cell(4, 1)->cellItemBase, chain);
  EXPECT_EQ(chain->CellLevel(), 1);
  // The hat must not lose its level to a hit the chain absorbed: at level 0 it would still stand
  // there with nothing left for a later hit to take.
  EXPECT_EQ(hat->BlockLevel(), 1);  // still wearable
  EXPECT_EQ(g.gc().Targets()[0]->Amount(), 1);
  hat->OnHitSpecialEffect(nullptr);  // the chain takes this one too, and breaks
  ASSERT_GE(g.Settle(), 0);
  EXPECT_EQ(g.block(4, 1), hat);
  EXPECT_EQ(g.cell(4, 1)->cellItemBase, nullptr);
  hat->OnHitSpecialEffect(nullptr);
  ASSERT_GE(g.Settle(), 0);
  EXPECT_NE(g.block(4, 1), hat);
  EXPECT_EQ(g.gc().Targets()[0]->Amount(), 0);
  const Cell* c = g.cell(4, 1);
  const bool box = c->cellItemBase && c->cellItemBase->CellType() == CellType::BOX;
  const bool bomb = c->block && c->block->BlockType() == BlockType::BOMB;
  // The box is the usual outcome and the bomb the rare one; both show that the release happens
  // once the chain is gone.
  EXPECT_TRUE(box || bomb);
}

// The first hit breaks the level 1 chain and must leave the ghost at level 1; the second takes
// that level and brings the goal from 1 to 0.
TEST(Ghost, AChainedGhostKeepsItsLastLevelUntilItsChainIsGone) {
  Game g;
  LevelSketch s = WithBlock(BlockType::GHOST, 4, 1, 0, 1).Item(4, 1, CellType::CHAIN, 1);
  s.targets = Goals("1_1_11_1_0");
  StartAged(g, s);
  BlockBase* ghost = g.block(4, 1);
  ghost->OnHitSpecialEffect(nullptr);
  ASSERT_GE(g.Settle(), 0);
  EXPECT_EQ(g.block(4, 1), ghost);
  EXPECT_EQ(ghost->BlockLevel(), 1);
  EXPECT_EQ(g.cell(4, 1)->cellItemBase, nullptr);
  ghost->OnHitSpecialEffect(nullptr);
  ASSERT_GE(g.Settle(), 0);
  EXPECT_EQ(g.gc().Targets()[0]->Amount(), 0);
}

// ---- Balloon nests and ghost houses ----

// The colours of the balloons a nest still shows, in its popping order.
std::vector<int> Shown(const NestBalloon& nest) {
  std::vector<int> out;
  for (const NestBalloonStruct& b : nest.listNestBalloon)
    if (b.obj && b.obj->activeSelf()) out.push_back(b.id);
  return out;
}

// A nest of level 4 starts with the colours 0, 4, 5 and 1 and loses the first one shown at each
// area hit: {4, 5, 1} at level 3, {5, 1} at level 2, {1} at level 1, then none. Each pop counts as
// a balloon, so the goal goes from 6 to 2.
TEST(NestBalloon, AreaHitsPopBlueRedYellowGreenOneASkillAndEachCountsABalloon) {
  Game g;
  LevelSketch s = LevelSketch::Filled().Put(4, 1, ".").Item(4, 1, CellType::NEST_BALLOON, 4, 1);
  s.targets = Goals("1_1_10_6_0");
  StartAged(g, s);
  auto* nest = dynamic_cast<NestBalloon*>(g.cell(4, 1)->cellItemBase);
  ASSERT_NE(nest, nullptr);
  // This reference turns empty when the nest is despawned, which a raw pointer cannot show.
  const eng::Ref<CellItemBase> ref(nest);
  const std::vector<std::vector<int>> after = {{4, 5, 1}, {5, 1}, {1}, {}};
  for (std::size_t hit = 0; hit < after.size(); ++hit) {
    nest->OnHitSpecialEffect(nullptr);
    // Balloons and level are compared only after hits that leave some; the last hit removes the
    // nest itself and has its own checks below.
    if (hit + 1 < after.size()) {
      EXPECT_EQ(Shown(*nest), after[hit]) << "after hit " << hit;
      EXPECT_EQ(nest->CellLevel(), 3 - static_cast<int>(hit));
    }
  }
  EXPECT_EQ(nest->balloonDestroyID, 1);  // the last one popped was green
  EXPECT_FALSE(ref.Get());               // gone with its last balloon
  EXPECT_EQ(g.cell(4, 1)->cellItemBase, nullptr);
  ASSERT_GE(g.Settle(), 0);
  EXPECT_EQ(g.gc().Targets()[0]->Amount(), 2);
}

struct NestColourCase {
  const char* name;
  int nestId;
  char groupColour;
  std::vector<int> left;  // balloons shown after the clear
};

class NestColour : public ::testing::TestWithParam<NestColourCase> {};

// Unlike an area hit, a clear beside the nest pops by colour and can skip the order: red takes 4
// out of {0, 4, 5, 1} and leaves {0, 5, 1}.
TEST_P(NestColour, AClearBesideItPopsTheFirstBalloonOfItsColour) {
  const NestColourCase& c = GetParam();
  Game g;
  const std::string colour(1, c.groupColour);
  // The nest's ID and level go together here: ID 0 is the nest of three balloons and ID 1 the nest
  // of four.
  LevelSketch s = LevelSketch::Filled().Put(4, 1, ".").Item(4, 1, CellType::NEST_BALLOON, c.nestId == 0 ? 3 : 4, c.nestId);
  s.Put({{3, 1, colour.c_str()}, {3, 0, colour.c_str()}});
  StartAged(g, s);
  auto* nest = dynamic_cast<NestBalloon*>(g.cell(4, 1)->cellItemBase);
  ASSERT_NE(nest, nullptr);
  const int level = nest->CellLevel();
  g.Tap(3, 1);
  ASSERT_GE(g.Settle(), 0);
  EXPECT_EQ(Shown(*nest), c.left);
  // The level falls by one only when a balloon was popped. Red on a nest of four leaves 3
  // balloons, fewer than 4, so level 3 is expected; green on a nest of three leaves all 3, so the
  // level stays 3.
  EXPECT_EQ(nest->CellLevel(), level - (static_cast<int>(c.left.size()) < level ? 1 : 0));
}

INSTANTIATE_TEST_SUITE_P(Creatures, NestColour,
                         ::testing::Values(NestColourCase{"RedOnAFourNest", 1, '4', {0, 5, 1}},
                                           NestColourCase{"GreenOnAFourNest", 1, '1', {0, 4, 5}},
                                           NestColourCase{"GreenOnAThreeNest", 0, '1', {0, 4, 5}},
                                           NestColourCase{"PinkOnAFourNest", 1, '2', {0, 4, 5, 1}}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(GhostHouse, ALevelFourHouseIgnoresClearsBesideItAndSendsFourGhostsToAreaHits) {
  Game g;
  LevelSketch s = LevelSketch::Filled().Put(4, 1, ".").Item(4, 1, CellType::GHOST_HOUSE, 4).Put({{3, 1, "0"}, {3, 0, "0"}});
  // Four area hits each count one ghost, so a goal of 5 ends at 1 and shows that the clear beside
  // the house counted none.
  s.targets = Goals("1_1_11_5_0");
  StartAged(g, s);
  CellItemBase* house = g.cell(4, 1)->cellItemBase;
  ASSERT_NE(house, nullptr);
  const eng::Ref<CellItemBase> ref(house);
  g.Tap(3, 1);
  ASSERT_GE(g.Settle(), 0);
  EXPECT_EQ(house->CellLevel(), 4);
  for (int hit = 1; hit <= 4; ++hit) {
    house->OnHitSpecialEffect(nullptr);
    // The first three hits play "touch-1" to "touch-3". The fourth takes the last level and
    // removes the house, so no clip is checked after it.
    if (hit < 4) {
      EXPECT_EQ(ClipOfItem(house), "touch-" + std::to_string(hit));
    }
  }
  EXPECT_FALSE(ref.Get());
  EXPECT_EQ(g.cell(4, 1)->cellItemBase, nullptr);
  // The solid flag must go with the house, or the cell would stay closed with nothing in it.
  EXPECT_FALSE(g.cell(4, 1)->isSolid);
  ASSERT_GE(g.Settle(), 0);
  EXPECT_EQ(g.gc().Targets()[0]->Amount(), 1);
}

// ---- The pool ----

class CreaturePoolReuse : public ::testing::TestWithParam<BlockType> {};

TEST_P(CreaturePoolReuse, AReusedCopyComesBackWithItsTemplatesKindAndLevel) {
  const BlockType kind = GetParam();
  Game g;
  ASSERT_TRUE(g.Start(LevelSketch::Filled()));
  BlockBase* first = g.gc().CreateBlock(g.cell(0, 0)->position(), kind);
  ASSERT_NE(first, nullptr);
  const int fresh = first->BlockLevel();
  ASSERT_GT(fresh, 0);
  // Spoils the copy on purpose before it goes back to the pool: a reuse that does not restore kind
  // and level would come back as a NORMAL block of level 0.
  first->SetBlockType(BlockType::NORMAL);
  first->SetBlockLevel(0);
  g.h->world().pool().Despawn(first->gameObject);
  BlockBase* again = g.gc().CreateBlock(g.cell(0, 0)->position(), kind);
  // Without this check a newly made copy would pass the tests below and reuse would not have been
  // tried at all.
  ASSERT_EQ(again, first);  // the same copy, reused
  EXPECT_EQ(again->BlockType(), kind);
  EXPECT_EQ(again->BlockLevel(), fresh);
  // Cleared at its last level, as a fresh one is.
  Cell* c = g.cell(0, 0);
  // Puts the reused copy in the place of the filler block and links it both ways, then hits it
  // until it clears. The loop also ends at level 0, so a copy that wore down without clearing
  // fails the last check instead of looping forever.
  c->block->Clear({});
  c->block = again;
  again->SetCellBase(c);
  while (again->BlockLevel() > 0 && !again->isClearing()) again->OnHitSpecialEffect(nullptr);
  EXPECT_TRUE(again->isClearing());
}

INSTANTIATE_TEST_SUITE_P(Creatures, CreaturePoolReuse,
                         ::testing::Values(BlockType::HAT, BlockType::GHOST, BlockType::GHOST_GREEN, BlockType::BALLOON),
                         [](const auto& info) { return std::string(Name(info.param)); });

// ---- Authored data ----

namespace fs = std::filesystem;
const fs::path kAssets(BURSTWOOD_ASSETS_DIR);

// A missing or malformed file gives a discarded value instead of an exception, which is why
// CreatureData asserts is_object() before reading further.
nlohmann::json ReadJson(const fs::path& p) {
  std::ifstream in(p);
  return nlohmann::json::parse(in, nullptr, false);
}

struct CreatureDataCase {
  BlockType kind;
  const char* data;  // animation data of its template
  std::vector<std::string> clips, skins;
};

class CreatureData : public ::testing::TestWithParam<CreatureDataCase> {};

// Ties together data kept in separate places: the template, its animation file, the art files and
// the catalogue. A name changed in one of them and not in the others fails here.
TEST_P(CreatureData, TemplateClipsSkinsAndCatalogueAgreeWithWhatTheKindPlays) {
  const CreatureDataCase& c = GetParam();
  Game g;
  const std::string name = "Block_" + std::string(Name(c.kind));
  ASSERT_TRUE(g.h->world().templates().Has(name));
  BlockBase* b = g.gc().CreateBlock(eng::Vec3(0, 0, 0), c.kind);
  ASSERT_NE(b, nullptr);
  ASSERT_NE(b->ani, nullptr);
  EXPECT_EQ(b->ani->dataName, c.data);
  for (const std::string& clip : c.clips) EXPECT_TRUE(b->ani->HasAnimation(clip)) << clip;
  const nlohmann::json data = ReadJson(kAssets / "anim" / (std::string(c.data) + ".json"));
  ASSERT_TRUE(data.is_object());
  for (const auto& part : data["parts"]) {
    // Every part must know every listed skin, even one under which it draws nothing; such a part
    // has an empty sprite name, which the next check lets through.
    for (const std::string& skin : c.skins) EXPECT_TRUE(part["sprites"].contains(skin)) << skin;
    for (const auto& [skin, sprite] : part["sprites"].items())
      EXPECT_TRUE(sprite.get<std::string>().empty() || fs::exists(kAssets / "art" / (sprite.get<std::string>() + ".svg")))
          << sprite;
  }
  const ItemDatabase& db = g.gc().itemDatabase;
  auto entries = db.blockDict.find(c.kind);
  ASSERT_NE(entries, db.blockDict.end());
  for (std::size_t id = 0; id < entries->second.Items.size(); ++id) {
    const ItemDatabaseModule& e = entries->second.Items[id];
    // An entry's place in the list must equal its blockID, so the entries have to be kept in ID
    // order without gaps.
    EXPECT_EQ(e.blockID, static_cast<int>(id));
    EXPECT_GT(e.blockLevel, 0);
    // All three names must be filled in: an empty one would look for a file called ".svg" and
    // fail. The animation name below may be empty.
    for (const std::string& s : {e.spr, e.sprTargetIcon, e.sprTargetEffectIcon})
      EXPECT_TRUE(fs::exists(kAssets / "art" / (s + ".svg"))) << s;
    if (!e.targetEffectAnim.empty()) {
      EXPECT_TRUE(fs::exists(kAssets / "anim" / (e.targetEffectAnim + ".json")));
    }
  }
}

INSTANTIATE_TEST_SUITE_P(
    Creatures, CreatureData,
    ::testing::Values(
        CreatureDataCase{BlockType::BALLOON, "balloon", {"idling", "interact"},
                         {"balloon-1", "balloon-2", "balloon-3", "balloon-4", "balloon-5", "balloon-6"}},
        CreatureDataCase{BlockType::GHOST, "ghost", {"idling", "interact", "being-attacked", "fly"},
                         {"candy-1", "candy-2", "candy-3"}},
        CreatureDataCase{BlockType::GHOST_GREEN, "ghost_green", {"idling", "interact", "fly"}, {}},
        CreatureDataCase{BlockType::HAT, "hat", {},
                         {"hat-blue", "hat-green", "hat-pink", "hat-violet", "hat-red", "hat-yellow", "hat-all"}}),
    [](const auto& info) { return std::string(Name(info.param.kind)); });

TEST(CreatureData, EachKindIsIntroducedWithATutorialAndAFlyingIconThatAnimates) {
  const nlohmann::json db = ReadJson(kAssets / "databases" / "TutorialDatabase.json");
  std::map<int, std::string> tutorials;
  for (const auto& t : db["listTutorials"]) tutorials[t["level"].get<int>()] = t["animData"];
  for (const auto& [level, data] :
       std::map<int, std::string>{{52, "tutorial_balloon"}, {53, "tutorial_ghost"}, {54, "tutorial_ghost_green"},
                                  {55, "tutorial_hat"}, {70, "tutorial_nest"}, {71, "tutorial_ghost_house"}})
    EXPECT_EQ(tutorials[level], data) << level;
  // The flying goal icon can show a skeleton, so a balloon flies as itself.
  Game g;
  eng::GameObject* icon = g.h->world().pool().Spawn(g.gc().prefabDatabase.targetEffectPrefab, eng::Vec3(0, 0, 0));
  ASSERT_NE(icon, nullptr);
  auto* ani = icon->GetComponent<eng::SkeletonAnimation>();
  ASSERT_NE(ani, nullptr);
  EXPECT_FALSE(ani->enabled);  // only the kinds whose entry names animation data show it
}

}  // namespace
