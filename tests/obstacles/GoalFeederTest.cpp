// The hive and the jelly box on small boards: which clears wear them, what each hit sends to the
// goals, and that a goal of any size can be finished.
#include <algorithm>
#include <string>
#include <vector>

#include "board/BoardTestUtil.h"
#include "engine/Audio.h"
#include "engine/Pool.h"
#include "engine/Skeleton.h"
#include "obstacles/Hive.h"
#include "obstacles/JellyBox.h"

using namespace boardtest;

namespace {

constexpr int kOlderThanGuard = 61;  // frames: past the one-second guard of a fresh item

// The coordinates must name a cell of the board, since the cell pointer is used without a check;
// callers test the item itself for null.
CellItemBase* ItemAt(Game& g, int x, int y) { return g.cell(x, y)->cellItemBase; }

// Returns void because a failed ASSERT leaves the function by a plain return. It leaves only this
// helper, and the calling test carries on.
void StartAged(Game& g, const LevelSketch& s) {
  ASSERT_TRUE(g.Start(s));
  g.Step(kOlderThanGuard);
  ASSERT_GE(g.Settle(), 0);
}

// Gives the one-character token a sketch uses for a colour, so it holds for 0 to 9 only: 4 becomes
// "4".
std::string Colour(int c) { return std::string(1, static_cast<char>('0' + c)); }

// ---- Hive ----

struct HiveCase {
  // Becomes part of the test's name, so it must be unique and made of letters, digits and
  // underscores.
  const char* name;
  // An ID such as 4 answers only to blocks of colour 4, while 6, the basic hive, is worn by both
  // colours tried here.
  int hiveID;
  int groupColour;
  std::vector<test::CellToken> group;  // drawn in the group's colour; the first is tapped
  // Counts the blocks sharing an edge with the hive at (4, 1), not the size of the group: of
  // (3,1), (3,0), (4,0), (5,0) only (3,1) and (4,0) do, so 2. The same number is the bees
  // expected.
  int levelsLost;
};

class HiveWear : public ::testing::TestWithParam<HiveCase> {};

TEST_P(HiveWear, EveryClearedBlockOfItsColourBesideItCostsALevelAndSendsABee) {
  const HiveCase& c = GetParam();
  Game g;
  LevelSketch s = LevelSketch::Filled();
  // The sketch asks for level 1, yet the check below expects kPermanentLevel: a hive placed by the
  // level does not take its level from here.
  s.Put(4, 1, ".").Item(4, 1, CellType::HIVE, 1, c.hiveID);
  for (const test::CellToken& t : c.group) s.Put(t.x, t.y, Colour(c.groupColour));
  // The fourth field is the goal's amount, here 20. The other three goals have amount 0, so only
  // the first one is left to fill.
  s.targets = {"0_15_0_20_0", "1_0_1_0_0", "1_0_1_0_0", "1_0_1_0_0"};
  // The hive's first second does not shield it: it is hit at once after the start.
  ASSERT_TRUE(g.Start(s));
  ASSERT_GE(g.Settle(), 0);
  CellItemBase* hive = ItemAt(g, 4, 1);
  ASSERT_NE(hive, nullptr);
  ASSERT_EQ(hive->CellLevel(), Hive::kPermanentLevel);
  g.Tap(c.group.front().x, c.group.front().y);
  ASSERT_GE(g.Settle(), 0);
  EXPECT_EQ(hive->CellLevel(), Hive::kPermanentLevel - c.levelsLost);
  Target* bees = g.gc().Targets()[0];
  EXPECT_EQ(bees->Amount(), 20 - c.levelsLost) << "one bee lands per level lost";
  EXPECT_EQ(bees->realTimeAmount, 20 - c.levelsLost);
  EXPECT_EQ(g.cell(4, 1)->cellItemBase, hive) << "the hive stays";
}

INSTANTIATE_TEST_SUITE_P(
    Feeders, HiveWear,
    ::testing::Values(
        // Three red blocks of one group, two of them beside the red hive.
        HiveCase{"RedHiveRedGroupTwoBeside", 4, 4, {{3, 1, ""}, {3, 2, ""}, {4, 2, ""}}, 2},
        HiveCase{"RedHiveBlueGroup", 4, 0, {{3, 1, ""}, {3, 2, ""}, {4, 2, ""}}, 0},
        HiveCase{"RedHiveRedGroupOfFourTwoBeside", 4, 4, {{3, 1, ""}, {3, 0, ""}, {4, 0, ""}, {5, 0, ""}}, 2},
        HiveCase{"BasicHiveBlueGroup", 6, 0, {{3, 1, ""}, {3, 2, ""}, {4, 2, ""}}, 2},
        HiveCase{"BasicHiveGreenPair", 6, 1, {{5, 1, ""}, {5, 2, ""}}, 1}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Hive, HitsWhileTapsAreOffLowerItSilentlyAndSendNoBee) {
  Game g;
  LevelSketch s = LevelSketch::Filled();
  s.Put(4, 1, ".").Item(4, 1, CellType::HIVE, 1, 4);
  s.targets = {"0_15_0_20_0", "1_0_1_0_0", "1_0_1_0_0", "1_0_1_0_0"};
  ASSERT_TRUE(g.Start(s));
  ASSERT_GE(g.Settle(), 0);
  CellItemBase* hive = ItemAt(g, 4, 1);
  // Drops whatever the start of the level played, so the counts below cover the hits alone.
  g.h->world().audio().soundsPlayed.clear();
  TapLock held = g.gc().HoldTaps();  // as during a booster or a boss attack
  hive->OnHitSpecialEffect(nullptr);
  // The 4 is the colour of the hit, matching the hive's ID, and not a number of levels: together
  // with the hit before it the loss is 2.
  hive->DecreaseCellLevel(4);
  EXPECT_EQ(hive->CellLevel(), Hive::kPermanentLevel - 2);
  EXPECT_EQ(g.gc().Targets()[0]->realTimeAmount, 20);
  // A reference, not a copy, so the second count also sees the sound recorded after the lock is
  // released.
  const auto& played = g.h->world().audio().soundsPlayed;
  EXPECT_EQ(std::count(played.begin(), played.end(), "S_HIVE_TOUCH"), 0);
  held.Release();
  hive->OnHitSpecialEffect(nullptr);
  EXPECT_EQ(g.gc().Targets()[0]->realTimeAmount, 19);
  EXPECT_EQ(std::count(played.begin(), played.end(), "S_HIVE_TOUCH"), 1);
}

TEST(Hive, AHiveMadeInPlayTakesTheCataloguesLevelAndKeepsItsCellAtZero) {
  Game g;
  ASSERT_TRUE(g.Start(LevelSketch::Filled()));
  ASSERT_GE(g.Settle(), 0);
  Cell* cell = g.cell(2, 2);
  CellItemBase* hive = g.gc().CreateCellItem(cell->position(), CellType::HIVE);
  ASSERT_NE(hive, nullptr);
  // The cell's block has to go before the hive takes its place.
  if (cell->block) cell->block->Clear({});
  // The link is made by hand in both directions, hive to cell and cell to hive, and the cell is
  // marked solid.
  hive->SetCellBase(cell);
  cell->cellItemBase = hive;
  cell->isSolid = true;
  // The hat's order: the ID first, then the catalogue's level.
  hive->SetCellID(1);
  hive->SetCellLevel(1);
  EXPECT_EQ(hive->CellLevel(), 1);
  hive->OnHitSpecialEffect(nullptr);
  EXPECT_EQ(hive->CellLevel(), 0);
  // A hit at level 0 must neither push the level below zero nor remove the hive.
  hive->OnHitSpecialEffect(nullptr);
  EXPECT_EQ(hive->CellLevel(), 0);
  EXPECT_EQ(cell->cellItemBase, hive) << "a worn-out hive stays on the board";
  EXPECT_TRUE(cell->isSolid);
}

// ---- Jelly box ----

std::vector<std::string> FlyingIcons(Game& g) {
  std::vector<std::string> out;
  g.h->world().pool().ForEachSpawned([&](eng::GameObject* go) {
    // The pool holds every spawned object, so only those made from the flying-piece template are
    // kept.
    if (go->templateName() != "TargetEffect") return;
    if (auto* r = go->GetComponent<eng::SpriteRenderer>()) out.push_back(r->sprite);
  });
  // Sorted so that the comparison does not depend on the order in which the pool visits its
  // objects; duplicates stay visible.
  std::sort(out.begin(), out.end());
  return out;
}

// Hits the box once and lets its clip end.
void HitJelly(Game& g, CellItemBase* box) {
  box->OnHitSpecialEffect(nullptr);
  g.Step(60);
}

TEST(JellyBox, EveryThirdHitSendsThreePiecesWithTheirOwnSprites) {
  Game g;
  LevelSketch s = LevelSketch::Filled();
  s.Put(4, 1, ".").Item(4, 1, CellType::JELLY_BOX, 9);
  s.targets = {"0_17_0_9_0", "1_0_1_0_0", "1_0_1_0_0", "1_0_1_0_0"};
  ASSERT_TRUE(g.Start(s));
  ASSERT_GE(g.Settle(), 0);
  auto* box = dynamic_cast<JellyBox*>(ItemAt(g, 4, 1));
  ASSERT_NE(box, nullptr);
  Target* goal = g.gc().Targets()[0];
  HitJelly(g, box);
  HitJelly(g, box);
  EXPECT_EQ(goal->realTimeAmount, 9) << "two hits send nothing";
  // The count starts at 1 and goes up with each hit, so 3 means the next hit is the one that sends
  // pieces.
  EXPECT_EQ(box->SetLevelCount, 3);
  // Hit directly and not through HitJelly, whose 60 frames would run past the moment when the
  // pieces are looked at in the air.
  box->OnHitSpecialEffect(nullptr);
  // realTimeAmount drops at the hit itself, 9 to 6, as a reservation; Amount() is compared only
  // after the board settles and the pieces have landed.
  EXPECT_EQ(goal->realTimeAmount, 6);
  // At 60 frames a second the two gaps of 0.3 s take 36 frames, which leaves 9 to spare.
  g.Step(45);  // the three pieces leave 0.3 s apart and are all in the air
  EXPECT_EQ(FlyingIcons(g), (std::vector<std::string>{"jelly_piece_0", "jelly_piece_1", "jelly_piece_2"}));
  ASSERT_GE(g.Settle(), 0);
  EXPECT_EQ(goal->Amount(), 6);
  EXPECT_EQ(box->SetLevelCount, 1) << "the box starts its next round";
  EXPECT_EQ(box->CellLevel(), 6);
  EXPECT_EQ(g.cell(4, 1)->cellItemBase, box);
}

TEST(JellyBox, ANeighbourClearIsOneHitAndAHitDuringTheThirdClipOnlyLowersTheLevel) {
  Game g;
  LevelSketch s = LevelSketch::Filled();
  s.Put(4, 1, ".").Item(4, 1, CellType::JELLY_BOX, 9);
  s.Put({{3, 1, "0"}, {3, 2, "0"}, {4, 2, "0"}});  // a group touching the box twice
  s.targets = {"0_17_0_9_0", "1_0_1_0_0", "1_0_1_0_0", "1_0_1_0_0"};
  // The hit comes from a neighbouring clear, so the box must first be older than its guard.
  StartAged(g, s);
  auto* box = dynamic_cast<JellyBox*>(ItemAt(g, 4, 1));
  ASSERT_NE(box, nullptr);
  g.Tap(3, 1);
  ASSERT_GE(g.Settle(), 0);
  // Both (3,1) and (4,2) touch the box, yet it loses one level, 9 to 8, where a hive would lose
  // two.
  EXPECT_EQ(box->CellLevel(), 8);
  EXPECT_EQ(box->SetLevelCount, 2);
  HitJelly(g, box);
  box->OnHitSpecialEffect(nullptr);  // the third hit: its clip runs
  box->OnHitSpecialEffect(nullptr);
  // From 8, HitJelly makes 7, the third hit 6 and the hit during its clip 5. That last one neither
  // reserves pieces nor advances the count.
  EXPECT_EQ(box->CellLevel(), 5);
  EXPECT_EQ(g.gc().Targets()[0]->realTimeAmount, 6) << "only the third hit reserved";
  ASSERT_GE(g.Settle(), 0);
  EXPECT_EQ(box->SetLevelCount, 1);
}

// A goal that is not a multiple of three still ends the level: the last round sends what is left.
class JellyGoal : public ::testing::TestWithParam<int> {};

TEST_P(JellyGoal, AnyAmountIsReachedAndWinsTheLevel) {
  const int amount = GetParam();
  Game g;
  LevelSketch s = LevelSketch::Filled();
  s.Put(4, 1, ".").Item(4, 1, CellType::JELLY_BOX, 9);
  s.targets = {"0_17_0_" + std::to_string(amount) + "_0", "1_0_1_0_0", "1_0_1_0_0", "1_0_1_0_0"};
  ASSERT_TRUE(g.Start(s));
  ASSERT_GE(g.Settle(), 0);
  CellItemBase* box = ItemAt(g, 4, 1);
  // Rounds up to whole rounds of three hits: 3 gives 1, while 4, 5 and 6 give 2. At most 6 hits
  // are made, within the box's 9 levels.
  const int rounds = (amount + 2) / 3;
  for (int i = 0; i < 3 * rounds && !g.gc().winStarted; ++i) HitJelly(g, box);
  g.Step(120);
  Target* goal = g.gc().Targets()[0];
  EXPECT_EQ(goal->Amount(), 0);
  // Must end at exactly zero: with a goal of 4 the second round may reserve only 1, as a full
  // three would leave -2.
  EXPECT_EQ(goal->realTimeAmount, 0);
  EXPECT_TRUE(g.gc().winStarted);
}

INSTANTIATE_TEST_SUITE_P(Feeders, JellyGoal, ::testing::Values(3, 4, 5, 6),
                         [](const auto& info) { return "Goal" + std::to_string(info.param); });

TEST(JellyBox, AReusedBoxStartsAtItsFirstStage) {
  Game g;
  ASSERT_TRUE(g.Start(LevelSketch::Filled()));
  auto* box = dynamic_cast<JellyBox*>(g.gc().CreateCellItem(g.cell(0, 0)->position(), CellType::JELLY_BOX));
  ASSERT_NE(box, nullptr);
  // Leaves the box in mid-round, so that a count carried over through the pool would show.
  box->SetLevelCount = 3;
  g.h->world().pool().Despawn(box->gameObject);
  auto* again = dynamic_cast<JellyBox*>(g.gc().CreateCellItem(g.cell(0, 0)->position(), CellType::JELLY_BOX));
  // The pool must hand back the very same object; with a different one the check below would say
  // nothing about reuse.
  ASSERT_EQ(again, box);
  EXPECT_EQ(again->SetLevelCount, 1);
}

// ---- Looks ----

struct SkinCase {
  CellType kind;
  int id;
  const char* skin;
};

class FeederSkin : public ::testing::TestWithParam<SkinCase> {};

TEST_P(FeederSkin, TheIdPicksTheSkinAndTheSkinIsAuthored) {
  const SkinCase& c = GetParam();
  Game g;
  ASSERT_TRUE(g.Start(LevelSketch::Filled()));
  CellItemBase* item = g.gc().CreateCellItem(g.cell(0, 0)->position(), c.kind);
  ASSERT_NE(item, nullptr);
  ASSERT_NE(item->ani, nullptr);
  item->SetCellID(c.id);
  EXPECT_EQ(item->ani->skin, c.skin);
  std::vector<eng::SkeletonAnimation::PartPose> parts;
  item->ani->Pose(parts);
  ASSERT_FALSE(parts.empty());
  // Takes what follows the last dash: "miniboss-1" gives "1". With no dash find_last_of returns
  // npos, and adding 1 wraps to 0, so "blue" stays whole.
  const std::string colour = std::string(c.skin).substr(std::string(c.skin).find_last_of('-') + 1);
  bool skinned = false;
  // One part whose sprite name contains that text is enough, since other parts may be shared
  // between skins.
  for (const auto& p : parts) skinned |= p.sprite.find(colour) != std::string::npos;
  EXPECT_TRUE(skinned) << "no part drawn in the skin's own sprite";
}

INSTANTIATE_TEST_SUITE_P(Feeders, FeederSkin,
                         ::testing::Values(SkinCase{CellType::HIVE, 0, "blue"}, SkinCase{CellType::HIVE, 4, "red"},
                                           SkinCase{CellType::HIVE, 6, "basic"},
                                           SkinCase{CellType::BOSS_MINI, 0, "miniboss-1"},
                                           SkinCase{CellType::BOSS_MINI, 1, "miniboss-2"},
                                           SkinCase{CellType::BOSS_MINI, 2, "miniboss-3"}),
                         [](const auto& info) {
                           return std::string(Name(info.param.kind)) + std::to_string(info.param.id);
                         });

TEST(Hive, TheLevelCheckRefusesAnIdThatNamesNoHive) {
  Game g;
  // -1 and 7 lie just outside the accepted range, and 0 and 6 below are its two ends. Start
  // succeeds even for a bad ID; the complaint is read from SetUpProblem.
  for (int id : {-1, 7, 12}) {
    LevelSketch s = LevelSketch::Filled();
    s.Put(4, 1, ".").Item(4, 1, CellType::HIVE, 1, id);
    ASSERT_TRUE(g.Start(s));
    EXPECT_NE(g.h->SetUpProblem().find("names no hive"), std::string::npos) << id;
  }
  for (int id : {0, 6}) {
    LevelSketch s = LevelSketch::Filled();
    s.Put(4, 1, ".").Item(4, 1, CellType::HIVE, 1, id);
    ASSERT_TRUE(g.Start(s));
    // The same game has just reported bad IDs, so an empty text also shows that a new start drops
    // the earlier complaint.
    EXPECT_EQ(g.h->SetUpProblem(), "") << id;
  }
}

}  // namespace
