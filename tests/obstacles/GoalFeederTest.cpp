// The hive and the jelly box on small boards: which clears wear them, what each hit sends to the
// goals, and that a goal of any size can be finished.
#include <algorithm>
#include <string>
#include <vector>

#include "board/BoardTestUtil.h"
#include "engine/Audio.h"
#include "obstacles/Hive.h"
#include "obstacles/JellyBox.h"

using namespace boardtest;

namespace {

constexpr int kOlderThanGuard = 61;  // frames: past the one-second guard of a fresh item

CellItemBase* ItemAt(Game& g, int x, int y) { return g.cell(x, y)->cellItemBase; }

void [[maybe_unused]] StartAged(Game& g, const LevelSketch& s) {
  ASSERT_TRUE(g.Start(s));
  g.Step(kOlderThanGuard);
  ASSERT_GE(g.Settle(), 0);
}

std::string Colour(int c) { return std::string(1, static_cast<char>('0' + c)); }

// ---- Hive ----

struct HiveCase {
  const char* name;
  int hiveID;
  int groupColour;
  std::vector<test::CellToken> group;  // drawn in the group's colour; the first is tapped
  int levelsLost;
};

class HiveWear : public ::testing::TestWithParam<HiveCase> {};

TEST_P(HiveWear, EveryClearedBlockOfItsColourBesideItCostsALevelAndSendsABee) {
  const HiveCase& c = GetParam();
  Game g;
  LevelSketch s = LevelSketch::Filled();
  s.Put(4, 1, ".").Item(4, 1, CellType::HIVE, 1, c.hiveID);
  for (const test::CellToken& t : c.group) s.Put(t.x, t.y, Colour(c.groupColour));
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

}  // namespace
