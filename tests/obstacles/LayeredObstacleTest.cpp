// The layered obstacles on small boards: how clears beside them and area skills wear them down,
// what each kind shows and counts, and the set-up and pool rules every cell item follows.
#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "board/BoardTestUtil.h"
#include "board/ItemDatabase.h"
#include "engine/Audio.h"
#include "engine/Pool.h"
#include "engine/Skeleton.h"
#include "obstacles/BigFlower.h"
#include "obstacles/Box.h"
#include "obstacles/Leaf.h"

using namespace boardtest;

namespace {

constexpr int kOlderThanGuard = 61;  // frames: past the one-second guard of a fresh item

// The distinct filler with an item in place of the blocks of its cells.
LevelSketch WithItem(CellType kind, int x, int y, int level, int id = 0, bool big = false) {
  LevelSketch s = LevelSketch::Filled();
  const int size = big ? 2 : 1;
  for (int dx = 0; dx < size; ++dx)
    for (int dy = 0; dy < size; ++dy) s.Put(x + dx, y + dy, ".");
  if (big) s.BigItem(x, y, kind, level, id);
  else s.Item(x, y, kind, level, id);
  return s;
}

CellItemBase* ItemAt(Game& g, int x, int y) { return g.cell(x, y)->cellItemBase; }

bool Played(Game& g, const std::string& sound) {
  const auto& s = g.h->world().audio().soundsPlayed;
  return std::find(s.begin(), s.end(), sound) != s.end();
}

int SpawnedOf(Game& g, const std::string& templateName) {
  int n = 0;
  g.h->world().pool().ForEachSpawned([&](eng::GameObject* go) { n += go->templateName() == templateName; });
  return n;
}

std::string ClipOf(CellItemBase* item) {
  eng::TrackEntry* e = item && item->ani ? item->ani->GetCurrent(0) : nullptr;
  return e ? e->animationName : "";
}

// Starts the sketch and lets every item pass its first second.
void StartAged(Game& g, const LevelSketch& s) {
  ASSERT_TRUE(g.Start(s));
  g.Step(kOlderThanGuard);
  ASSERT_GE(g.Settle(), 0);
}

// ---- Neighbour hits: one lost level per clear, however many blocks of the clear touch ----

struct MergeCase {
  const char* name;
  CellType kind;
  int level, id;
  bool big;
  std::vector<test::CellToken> group;  // of colour 0, beside the item at (4, 1)
  int startLevel;
};

class NeighbourHitMerge : public ::testing::TestWithParam<MergeCase> {};

TEST_P(NeighbourHitMerge, OneClearCostsOneLevelAndALaterClearAnother) {
  const MergeCase& c = GetParam();
  Game g;
  StartAged(g, WithItem(c.kind, 4, 1, c.level, c.id, c.big).Put(c.group));
  CellItemBase* item = ItemAt(g, 4, 1);
  ASSERT_NE(item, nullptr);
  ASSERT_EQ(item->CellLevel(), c.startLevel);
  const test::CellToken tap = c.group.front();
  g.Tap(tap.x, tap.y);
  ASSERT_GE(g.Settle(), 0);
  EXPECT_EQ(item->CellLevel(), c.startLevel - 1);
  EXPECT_EQ(item->realTimeCellLevel, c.startLevel - 1);
  // The board came to rest, far more than 0.1 s later: the same group again (the refilled blocks
  // painted) is a new hit.
  for (const test::CellToken& t : c.group) g.block(t.x, t.y)->SetBlockID(0);
  g.Tap(tap.x, tap.y);
  ASSERT_GE(g.Settle(), 0);
  EXPECT_EQ(item->CellLevel(), c.startLevel - 2);
}

INSTANTIATE_TEST_SUITE_P(
    Obstacles, NeighbourHitMerge,
    ::testing::Values(
        // Three blocks of one group, two of them beside the leaf. (Nothing falls into the cells
        // below a solid item, so the groups stand beside and above it.)
        MergeCase{"LeafTouchedTwiceByOneGroup", CellType::LEAF, 3, 0, false, {{3, 1, "0"}, {3, 2, "0"}, {4, 2, "0"}}, 3},
        // Two blocks beside two cells of a 2 by 2 cage: the cage is entered twice.
        MergeCase{"CageTouchedTwiceByOneGroup", CellType::CAGE_BIG, 3, 0, true, {{3, 1, "0"}, {3, 2, "0"}}, 3},
        MergeCase{"ChocolateTouchedByAPair", CellType::CHOCOLATE, 3, 0, false, {{3, 1, "0"}, {3, 0, "0"}}, 3},
        MergeCase{"FlowerTouchedThreeTimesByAGroupOfFour", CellType::FLOWER, 0, 0, true,
                  {{3, 1, "0"}, {3, 2, "0"}, {3, 3, "0"}, {4, 3, "0"}}, 5}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(NeighbourHit, AFreshItemIgnoresNeighboursButNotAreaSkills) {
  Game g;
  // A leaf beside a pair, and a row rocket whose row crosses a second leaf.
  LevelSketch s = WithItem(CellType::LEAF, 4, 0, 3).Put({{3, 0, "0"}, {3, 1, "0"}, {0, 4, "H"}});
  s.Put(6, 4, ".").Item(6, 4, CellType::LEAF, 3);
  ASSERT_TRUE(g.Start(s));
  CellItemBase* nearPair = ItemAt(g, 4, 0);
  CellItemBase* onRow = ItemAt(g, 6, 4);
  ASSERT_LT(nearPair->timeFromEnable, 1.f);
  g.Tap(3, 0);  // within the leaf's first second
  ASSERT_GE(g.Settle(), 0);
  EXPECT_EQ(nearPair->CellLevel(), 3);
  EXPECT_EQ(nearPair->realTimeCellLevel, 2);  // the lost hit stays spoken for
  g.Tap(0, 4);
  ASSERT_GE(g.Settle(), 0);
  EXPECT_EQ(onRow->CellLevel(), 2);
}

// ---- Area hits ----

struct AreaCase {
  const char* name;
  CellType kind;
  int level, id;
  int expected;
};

class RocketOverBigItem : public ::testing::TestWithParam<AreaCase> {};

TEST_P(RocketOverBigItem, IsHitOnceForTwoCoveredCells) {
  const AreaCase& c = GetParam();
  Game g;
  // The rocket's row runs through two cells of the square, (4, 1) and (5, 1).
  StartAged(g, WithItem(c.kind, 4, 1, c.level, c.id, true).Put(0, 1, "H"));
  CellItemBase* item = ItemAt(g, 4, 1);
  ASSERT_NE(item, nullptr);
  g.Tap(0, 1);
  ASSERT_GE(g.Settle(), 0);
  EXPECT_EQ(item->CellLevel(), c.expected);
}

INSTANTIATE_TEST_SUITE_P(Obstacles, RocketOverBigItem,
                         ::testing::Values(AreaCase{"Cage", CellType::CAGE_BIG, 3, 0, 2},
                                           AreaCase{"Flower", CellType::FLOWER, 0, 2, 7}),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- Boxes: which colours wear them ----

struct BoxCase {
  int cellID;
  int groupColour;
  bool worn;
};

class BoxColour : public ::testing::TestWithParam<BoxCase> {};

TEST_P(BoxColour, IsWornOnlyByItsColours) {
  const BoxCase& c = GetParam();
  Game g;
  LevelSketch s = WithItem(CellType::BOX, 4, 0, 2, c.cellID);
  const std::string colour(1, static_cast<char>('0' + c.groupColour));
  // The pair beside the box is of the case's colour; the filler never repeats beside it.
  s.Put(3, 0, colour).Put(3, 1, colour);
  StartAged(g, s);
  CellItemBase* box = ItemAt(g, 4, 0);
  g.Tap(3, 0);
  ASSERT_GE(g.Settle(), 0);
  EXPECT_EQ(box->CellLevel(), c.worn ? 1 : 2);
}

INSTANTIATE_TEST_SUITE_P(Obstacles, BoxColour,
                         ::testing::Values(BoxCase{3, 3, true}, BoxCase{3, 1, false}, BoxCase{6, 2, true},
                                           BoxCase{12, 4, true}, BoxCase{7, 0, false}, BoxCase{7, 1, false}),
                         [](const auto& info) {
                           return "Id" + std::to_string(info.param.cellID) + "Colour" +
                                  std::to_string(info.param.groupColour);
                         });

TEST(BoxColour, AnAreaOnlyBoxIsWornByARocket) {
  Game g;
  StartAged(g, WithItem(CellType::BOX, 4, 1, 2, 7).Put(0, 1, "H"));
  CellItemBase* box = ItemAt(g, 4, 1);
  g.Tap(0, 1);
  ASSERT_GE(g.Settle(), 0);
  EXPECT_EQ(box->CellLevel(), 1);
}

// What a box shows and plays as it loses its chains.
struct BoxLookCase {
  int level;
  const char* effect;     // break effect of the step
  const char* chain;      // the chain overlay after it ("" hidden)
};

class BoxLook : public ::testing::TestWithParam<BoxLookCase> {};

TEST_P(BoxLook, EachLostChainShowsItsEffectAndTheNextOverlay) {
  const BoxLookCase& c = GetParam();
  Game g;
  StartAged(g, WithItem(CellType::BOX, 4, 0, c.level, 2).Put({{3, 0, "2"}, {3, 1, "2"}}));
  auto* box = dynamic_cast<Box*>(ItemAt(g, 4, 0));
  ASSERT_NE(box, nullptr);
  g.h->world().audio().soundsPlayed.clear();
  g.Tap(3, 0);
  g.Step(8);  // the merged hit lands after 0.1 s; effects live longer
  EXPECT_EQ(box->CellLevel(), c.level - 1);
  EXPECT_TRUE(Played(g, "S_CHAIN"));
  EXPECT_EQ(SpawnedOf(g, c.effect), 1);
  ASSERT_NE(box->chainRender, nullptr);
  EXPECT_EQ(box->chainRender->enabled, std::string(c.chain) != "");
  if (box->chainRender->enabled) {
    EXPECT_EQ(box->chainRender->sprite, c.chain);
  }
  EXPECT_EQ(box->chainRender->sortingOrder, box->render->sortingOrder + 1);
}

INSTANTIATE_TEST_SUITE_P(Obstacles, BoxLook,
                         ::testing::Values(BoxLookCase{5, "BreakEffect_key", "box_chain_3"},
                                           BoxLookCase{4, "BreakEffect_chain", "box_chain_2"},
                                           BoxLookCase{3, "BreakEffect_chain", "box_chain_1"},
                                           BoxLookCase{2, "BreakEffect_chain", ""}),
                         [](const auto& info) { return "Level" + std::to_string(info.param.level); });

// ---- Goals of cell items ----

struct GoalCase {
  const char* name;
  CellType kind;
  int id;
  std::vector<std::string> goals;
  int countedGoal;  // the display that counts the item
};

class CellGoal : public ::testing::TestWithParam<GoalCase> {};

TEST_P(CellGoal, TheBrokenItemCountsTowardTheRightGoal) {
  const GoalCase& c = GetParam();
  Game g;
  LevelSketch s = WithItem(c.kind, 4, 1, 1, c.id).Put(0, 1, "H");
  s.targets = c.goals;
  StartAged(g, s);
  g.Tap(0, 1);
  ASSERT_GE(g.Settle(), 0);
  ASSERT_GE(g.Settle(), 0);
  EXPECT_EQ(ItemAt(g, 4, 1), nullptr);
  const auto& t = g.gc().Targets();
  for (int k = 0; k < static_cast<int>(c.goals.size()); ++k) {
    const int amount = ParseGoalString(c.goals[static_cast<std::size_t>(k)])->amount;
    EXPECT_EQ(t[static_cast<std::size_t>(k)]->Amount(), k == c.countedGoal ? amount - 1 : amount) << "goal " << k;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Obstacles, CellGoal,
    ::testing::Values(
        // Above 5 the ID must match; 5 or less, the first box goal of an ID of 5 or less.
        GoalCase{"BoxIdEightSkipsTheColourGoal", CellType::BOX, 8, {"0_9_0_2_0", "0_9_0_2_8"}, 1},
        GoalCase{"BoxIdThreeTakesTheFirstColourGoal", CellType::BOX, 3, {"0_9_0_2_6", "0_9_0_2_1"}, 1},
        GoalCase{"CreamChocolateNeedsItsId", CellType::CHOCOLATE, 1, {"0_14_0_2_0", "0_14_0_2_1"}, 1},
        GoalCase{"ChainCountsWhateverTheId", CellType::CHAIN, 0, {"1_0_6_2_0", "0_8_0_2_3"}, 1}),
    [](const auto& info) { return std::string(info.param.name); });

// ---- Chains ----

TEST(Chain, AChainedBlockInAGroupStaysAndOnlyItsChainIsHit) {
  Game g;
  // The group (3, 0) (3, 1) (4, 1); the chained (4, 1) alone touches the leaf at (5, 1).
  LevelSketch s = LevelSketch::Filled().Put({{3, 0, "0"}, {3, 1, "0"}, {4, 1, "0"}});
  s.Item(4, 1, CellType::CHAIN, 2);
  s.Put(5, 1, ".").Item(5, 1, CellType::LEAF, 3);
  s.targets = {"1_0_1_10_0", "1_0_1_0_0", "1_0_1_0_0", "1_0_1_0_0"};
  StartAged(g, s);
  BlockBase* chained = g.block(4, 1);
  CellItemBase* chain = ItemAt(g, 4, 1);
  g.Tap(3, 0);
  ASSERT_GE(g.Settle(), 0);
  EXPECT_EQ(g.block(4, 1), chained);
  EXPECT_EQ(chain->CellLevel(), 1);
  EXPECT_EQ(ItemAt(g, 5, 1)->CellLevel(), 3);
  EXPECT_EQ(g.gc().Targets()[0]->Amount(), 8);  // the two cleared blocks only
}

TEST(Chain, ATapOnAChainedCellDoesNothing) {
  Game g;
  LevelSketch s = LevelSketch::Filled().Put({{3, 0, "0"}, {3, 1, "0"}});
  s.Item(3, 0, CellType::CHAIN, 1);
  StartAged(g, s);
  const int moves = g.gc().MoveCount();
  g.Tap(3, 0);
  ASSERT_GE(g.Settle(), 0);
  EXPECT_EQ(g.gc().MoveCount(), moves);
  EXPECT_NE(ItemAt(g, 3, 0), nullptr);
}

TEST(Chain, AChainedBlockPulledIntoAMergeKeepsItsGoalUnitAndItsBubble) {
  Game g;
  LevelSketch s = LevelSketch::Filled();
  for (int x = 0; x < 5; ++x) s.Put(x, 0, "0");
  s.Item(4, 0, CellType::CHAIN, 2).Bubble(4, 0);
  s.targets = {"1_0_1_10_0", "1_0_1_0_0", "1_0_1_0_0", "1_0_1_0_0"};
  StartAged(g, s);
  BlockBase* chained = g.block(4, 0);
  g.Tap(0, 0);
  ASSERT_GE(g.Settle(), 0);
  EXPECT_EQ(g.block(4, 0), chained);
  EXPECT_NE(g.cell(4, 0)->bubble, nullptr);
  EXPECT_EQ(ItemAt(g, 4, 0)->CellLevel(), 1);
  Target* goal = g.gc().Targets()[0];
  EXPECT_EQ(goal->realTimeAmount, 6);  // four merged blocks; the chained one left nothing
  EXPECT_EQ(goal->Amount(), 6);
}

// ---- Leaf and flower clips ----

TEST(Leaf, ThreeHitsPlayTheAttackedClipsInTurnAndCountAtTheLast) {
  Game g;
  LevelSketch s = WithItem(CellType::LEAF, 4, 1, 3);
  s.targets = {"0_3_0_1_0", "1_0_1_0_0", "1_0_1_0_0", "1_0_1_0_0"};
  StartAged(g, s);
  CellItemBase* leaf = ItemAt(g, 4, 1);
  const eng::Ref<CellItemBase> ref(leaf);
  Target* goal = g.gc().Targets()[0];
  for (int hit = 0; hit < 3; ++hit) {
    leaf->OnHitSpecialEffect(nullptr);
    EXPECT_EQ(ClipOf(leaf), "being-attacked-" + std::to_string(hit));
    EXPECT_EQ(goal->Amount(), hit == 2 ? 0 : 1) << "after hit " << hit;
    if (hit < 2) {
      g.Step(40);  // the clip ends: back to idling on the next stage
      EXPECT_EQ(ClipOf(leaf), "idling-" + std::to_string(hit + 1));
    }
  }
  EXPECT_EQ(g.cell(4, 1)->cellItemBase, nullptr);  // freed at once
  EXPECT_TRUE(ref.Get());                          // leaves when its last clip ends
  g.Step(60);
  EXPECT_FALSE(ref.Get());
}

TEST(BigFlower, AFlowerOfIdTwoNeedsEightHitsAndIdlesOnTheNextStage) {
  Game g;
  StartAged(g, WithItem(CellType::FLOWER, 4, 1, 1, 2, true));
  CellItemBase* flower = ItemAt(g, 4, 1);
  ASSERT_EQ(flower->CellLevel(), 8);
  for (int hit = 0; hit < 3; ++hit) {
    flower->OnHitSpecialEffect(nullptr);
    g.Step(60);
  }
  EXPECT_EQ(ClipOf(flower), "idling-4");
  for (int hit = 3; hit < 8; ++hit) flower->OnHitSpecialEffect(nullptr);
  EXPECT_EQ(flower->CellLevel(), 0);
}

TEST(Cage, PlacedWornItPlaysItsBreakAtSetUp) {
  Game g;
  ASSERT_TRUE(g.Start(WithItem(CellType::CAGE_BIG, 4, 1, 2, 0, true)));
  EXPECT_TRUE(Played(g, "S_WOOD_CAGE_BREAK"));
  EXPECT_EQ(ClipOf(ItemAt(g, 4, 1)), "touch-1");
}

TEST(Cage, ACagePlacedAtLevelZeroLetsGoOfItsCellsBeforeItLeaves) {
  Game g;
  ASSERT_TRUE(g.Start(WithItem(CellType::CAGE_BIG, 4, 1, 0, 0, true)));
  g.Step(90);
  for (auto [x, y] : {std::pair{4, 1}, {5, 1}, {4, 2}, {5, 2}}) {
    CellItemBase* left = g.cell(x, y)->cellItemBase;
    EXPECT_TRUE(left == nullptr || left->gameObject->isSpawned()) << x << "," << y;
    EXPECT_EQ(left, nullptr) << x << "," << y;
  }
}

// ---- Set-up order, handlers and the pool ----

TEST(SetUp, AFlowerFromTheFileTakesItsIdsLevelAndOneMadeInPlayTheCataloguesLevel) {
  Game g;
  ASSERT_TRUE(g.Start(WithItem(CellType::FLOWER, 4, 1, 2, 1, true)));
  EXPECT_EQ(ItemAt(g, 4, 1)->CellLevel(), 6);
  EXPECT_EQ(ItemAt(g, 4, 1)->realTimeCellLevel, 6);
  // Made during play: the ID first, then the entry's level.
  CellItemBase* made = g.gc().CreateCellItem(g.cell(0, 7)->position(), CellType::FLOWER);
  ASSERT_NE(made, nullptr);
  made->SetCellID(1);
  made->SetCellLevel(3);
  EXPECT_EQ(made->CellLevel(), 3);
}

TEST(SetUp, IdHandlersReadTheNewId) {
  Game g;
  ASSERT_TRUE(g.Start(LevelSketch::Filled()));
  const ItemDatabase& db = g.gc().itemDatabase;
  struct Case {
    CellType kind;
    int id;
    std::string sprite;
  };
  for (const Case& c : {Case{CellType::CHOCOLATE, 1, db.CellItem(CellType::CHOCOLATE, 1)->spr},
                        Case{CellType::BOX, 4, db.CellItem(CellType::BOX, 4)->spr},
                        Case{CellType::BOX, 12, db.CellItem(CellType::BOX, 6)->spr},
                        Case{CellType::BOX, 9, db.CellItem(CellType::BOX, 7)->spr}}) {
    CellItemBase* item = g.gc().CreateCellItem(g.cell(0, 0)->position(), c.kind);
    ASSERT_NE(item, nullptr);
    item->SetCellID(c.id);
    EXPECT_EQ(item->render->sprite, c.sprite) << Name(c.kind) << " " << c.id;
    EXPECT_EQ(item->CellID(), c.id);
  }
}

class PoolReuse : public ::testing::TestWithParam<CellType> {};

TEST_P(PoolReuse, AReusedItemComesBackAsItsTemplateMadeIt) {
  const CellType kind = GetParam();
  Game g;
  ASSERT_TRUE(g.Start(LevelSketch::Filled()));
  auto& pool = g.h->world().pool();
  CellItemBase* first = g.gc().CreateCellItem(g.cell(0, 0)->position(), kind);
  ASSERT_NE(first, nullptr);
  const bool solid = first->isSolid;
  const int fresh = first->CellLevel();
  first->isSolid = !solid;  // as the hat writes it from the catalogue
  first->SetCellLevel(0);
  first->SetCellType(CellType::PUMPKIN);
  pool.Despawn(first->gameObject);
  CellItemBase* again = g.gc().CreateCellItem(g.cell(0, 0)->position(), kind);
  ASSERT_EQ(again, first);  // the same copy, reused
  EXPECT_EQ(again->CellType(), kind);
  EXPECT_EQ(again->CellLevel(), fresh);
  EXPECT_GT(again->CellLevel(), 0);
  EXPECT_EQ(again->realTimeCellLevel, fresh);
  EXPECT_EQ(again->isSolid, solid);
  EXPECT_EQ(again->cellBase(), nullptr);
}

INSTANTIATE_TEST_SUITE_P(Obstacles, PoolReuse,
                         ::testing::Values(CellType::BOX, CellType::CHAIN, CellType::CHOCOLATE, CellType::LEAF,
                                           CellType::FLOWER, CellType::CAGE_BIG, CellType::HIVE, CellType::JELLY_BOX,
                                           CellType::BOSS_MINI),
                         [](const auto& info) { return std::string(Name(info.param)); });

TEST(SetUp, ALeftoverBubbleLeavesTheNextLevelQuietly) {
  Game g;
  // A bubble goal of one: bursting the bubble at the restart would end the level it belongs to.
  LevelSketch s = LevelSketch::Filled().Bubble(2, 2);
  s.targets = {"0_5_0_1_0", "1_0_1_0_0", "1_0_1_0_0", "1_0_1_0_0"};
  ASSERT_TRUE(g.Start(s));
  ASSERT_NE(g.cell(2, 2)->bubble, nullptr);
  g.h->world().audio().soundsPlayed.clear();
  ASSERT_TRUE(g.h->Start());
  EXPECT_FALSE(g.gc().winStarted);
  EXPECT_FALSE(Played(g, "S_BUBBLE"));
  EXPECT_EQ(g.gc().Targets()[0]->Amount(), 1);
  EXPECT_NE(g.cell(2, 2)->bubble, nullptr);  // the new level's own bubble
}

}  // namespace
