// The rainbow: what it picks and in which order, its rocket and bomb variants, two rainbows, and a
// rainbow hit by another skill.
#include <algorithm>
#include <map>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "board/CellItemBase.h"
#include "board/GamePrefabDatabase.h"
#include "engine/Pool.h"
#include "engine/Templates.h"
#include "engine/World.h"
#include "SpecialsBoard.h"

using namespace specials;

namespace {

constexpr int kRed = 4;

// Red plain blocks spread over the board, none beside (4, 4) or (4, 5).
const std::vector<CellToken> kReds = {{0, 0, "4"}, {1, 6, "4"}, {2, 2, "4"}, {6, 7, "4"}, {8, 1, "4"}};

std::vector<CellToken> With(std::vector<CellToken> a, const std::vector<CellToken>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

LevelSketch Level(const std::vector<CellToken>& puts) {
  return SpecialsLevel(puts, {"1_1_2_20_0", "1_1_4_20_0", "1_1_5_20_4", "1_1_1_99_0"});  // rockets, bombs, red rainbows
}

// Lets gtest show which cells differ.
std::vector<std::pair<int, int>> Cells(const std::vector<CellToken>& puts) {
  std::vector<std::pair<int, int>> v;
  for (const CellToken& p : puts) v.emplace_back(p.x, p.y);
  return v;
}

TEST(Rainbow, PicksThePlainBlocksOfItsColourInBoardOrderThenHitsThem) {
  // A red rocket is not a plain block; a red block busy falling is skipped.
  Board board(Level(With({{4, 4, "W4"}, {0, 8, "H4"}, {7, 3, "4"}}, kReds)));
  ASSERT_TRUE(board.ok);
  board.block(7, 3)->isMoving = true;
  board.Tap(4, 4);
  std::map<std::pair<int, int>, int> pickedAt;  // cell -> frame its block became effecting
  int steps = 0;
  while (steps < 100) {
    board.Step(1);
    ++steps;
    for (int x = 0; x < 9; ++x)
      for (int y = 0; y < 9; ++y) {
        BlockBase* b = board.start[x][y].Get();
        if (b && b->isEffecting && !(x == 4 && y == 4) && !pickedAt.count({x, y})) pickedAt[{x, y}] = steps;
      }
  }
  board.block(7, 3)->isMoving = false;
  std::vector<std::pair<int, int>> picked;
  for (auto& [cell, f] : pickedAt) picked.push_back(cell);
  std::vector<std::pair<int, int>> expected = Cells(kReds);
  std::sort(expected.begin(), expected.end());  // board order: by column, then row
  EXPECT_EQ(picked, expected);
  // One every 0.05 s, in board order.
  std::vector<int> frames;
  for (auto& cell : expected) frames.push_back(pickedAt[cell]);
  for (std::size_t i = 1; i < frames.size(); ++i) EXPECT_EQ(frames[i] - frames[i - 1], 3) << i;
  EXPECT_EQ(frames.front(), 30) << "0.5 s after the tap";

  // All are hit 1.3 s after the scan ends (the scan ends 0.05 s after the last pick).
  const int hitFrame = frames.back() + 3 + 78;
  ASSERT_LT(steps, hitFrame);
  board.Step(hitFrame - 1 - steps);
  for (const CellToken& p : kReds) EXPECT_FALSE(board.Cleared(p.x, p.y)) << "too early " << p.x << "," << p.y;
  board.Step(1);
  for (const CellToken& p : kReds) EXPECT_TRUE(board.Cleared(p.x, p.y)) << p.x << "," << p.y;
  ASSERT_GE(board.Settle(), 0);
  EXPECT_TRUE(board.Cleared(4, 4));
  EXPECT_FALSE(board.Cleared(0, 8)) << "the red rocket";
  EXPECT_FALSE(board.Cleared(7, 3)) << "the falling red block";
  EXPECT_EQ(board.Goal(2), 19);
}

struct VariantCase {
  const char* name;
  const char* tapped;  // at (4, 4), the red rainbow at (4, 5)
  std::vector<BlockType> kinds;  // what the red blocks may become
  const char* sound;             // the converted specials' own skill
};

void PrintTo(const VariantCase& c, std::ostream* os) { *os << c.name; }

class RainbowVariant : public ::testing::TestWithParam<VariantCase> {};

TEST_P(RainbowVariant, ConvertsEveryRedBlockAndFiresEachOnce) {
  const VariantCase& c = GetParam();
  Board board(Level(With({{4, 4, c.tapped}, {4, 5, "W4"}}, kReds)));
  ASSERT_TRUE(board.ok);
  BlockBase* tapped = board.block(4, 4);
  board.Tap(4, 4);
  EXPECT_EQ(tapped->BlockID(), kRed) << "takes the rainbow's colour";
  // The scan starts 0.5 s after the tap and converts one block every 0.05 s.
  board.StepSeconds(0.5 + 0.05 * kReds.size() + 0.02);
  for (const CellToken& p : kReds) {
    EXPECT_TRUE(board.Cleared(p.x, p.y));
    BlockBase* now = board.block(p.x, p.y);
    ASSERT_NE(now, nullptr) << p.x << "," << p.y;
    EXPECT_NE(std::find(c.kinds.begin(), c.kinds.end(), now->BlockType()), c.kinds.end()) << p.x << "," << p.y;
    EXPECT_TRUE(now->isEffecting);
  }
  EXPECT_FALSE(board.Cleared(4, 5)) << "the absorbed rainbow waits in its cell";
  ASSERT_GE(board.Settle(), 0);
  EXPECT_TRUE(board.Cleared(4, 5));
  EXPECT_TRUE(board.Cleared(4, 4));
  EXPECT_EQ(board.Sounds(c.sound), static_cast<int>(kReds.size()));
  EXPECT_EQ(board.Goal(2), 19) << "the rainbow counts once";
}

INSTANTIATE_TEST_SUITE_P(
    Specials, RainbowVariant,
    ::testing::Values(VariantCase{"Row", "H", {BlockType::ROW_ROCKET, BlockType::COLUMN_ROCKET}, "S_ROCKET"},
                      VariantCase{"Column", "V", {BlockType::ROW_ROCKET, BlockType::COLUMN_ROCKET}, "S_ROCKET"},
                      VariantCase{"Bomb", "X", {BlockType::BOMB}, "S_BOMB"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Rainbow, TheColumnVariantMakesMostlyVerticalRockets) {
  // Twenty red blocks in the two leftmost columns and the bottom rows.
  std::vector<CellToken> puts = {{4, 4, "V"}, {4, 5, "W4"}};
  for (int y = 0; y < 9; ++y) puts.push_back({0, y, "4"});
  for (int x = 1; x < 8; x += 2) puts.push_back({x, 0, "4"});
  for (int x = 1; x < 8; x += 2) puts.push_back({x, 8, "4"});
  Board board(Level(puts), 11);
  ASSERT_TRUE(board.ok);
  board.Tap(4, 4);
  board.StepSeconds(0.5 + 0.05 * 17 + 0.02);
  int columnRockets = 0, rowRockets = 0;
  for (const CellToken& p : puts) {
    if (p.token[0] != '4') continue;
    BlockBase* b = board.block(p.x, p.y);
    ASSERT_NE(b, nullptr);
    columnRockets += b->BlockType() == BlockType::COLUMN_ROCKET;
    rowRockets += b->BlockType() == BlockType::ROW_ROCKET;
  }
  EXPECT_EQ(columnRockets + rowRockets, 17);
  EXPECT_GT(columnRockets, rowRockets);
}

TEST(Rainbow, TwoRainbowsHitEveryBlock2Point5SecondsAfterTheTap) {
  Board board(Level({{4, 4, "W4"}, {5, 4, "W4"}, {0, 0, "X"}, {8, 8, "H"}}));
  ASSERT_TRUE(board.ok);
  board.Tap(4, 4);
  board.Step(149);
  EXPECT_FALSE(board.Cleared(0, 1));
  EXPECT_FALSE(board.Cleared(8, 8));
  EXPECT_TRUE(board.gc().iGameplayUILayer->color.a > 0.7f) << "the board is dimmed";
  board.Step(1);
  // Every block is hit in that frame; the two specials fire their own skills just after.
  for (int x = 0; x < 9; ++x)
    for (int y = 0; y < 9; ++y) {
      const bool special = (x == 0 && y == 0) || (x == 8 && y == 8);
      if (!special) {
        EXPECT_TRUE(board.Cleared(x, y)) << x << "," << y;
      }
    }
  ASSERT_GE(board.Settle(), 0);
  EXPECT_EQ(Join(board.ClearedMap()), Join(std::vector<std::string>(9, "x x x x x x x x x")));
  EXPECT_EQ(board.Sounds("S_BOMB"), 1) << "the bomb on the board fired";
  EXPECT_EQ(board.Goal(2), 19) << "the tapped rainbow counts; the one it swallowed does not";
  EXPECT_LT(board.gc().iGameplayUILayer->color.a, 0.01f) << "the dimming is gone";
}

// A tap elsewhere starts a gravity sweep while the two rainbows still work: it waits for them
// instead of freeing them, so nothing the board-wide skill gathered gets away.
TEST(Rainbow, TwoRainbowsKeepTheirBlocksWhenAQuickTapFollows) {
  struct Case {
    const char* name;
    float secondTapAfter;  // seconds after the rainbow tap
  };
  for (const Case c : {Case{"during the pulse", 0.3f}, Case{"after the gather", 0.7f}, Case{"late", 1.5f}}) {
    Board board(Level({{4, 4, "W4"}, {5, 4, "W0"}, {0, 0, "0"}, {1, 0, "0"}}));
    ASSERT_TRUE(board.ok);
    board.Tap(4, 4);
    board.StepSeconds(c.secondTapAfter);
    const int moves = board.gc().MoveCount();
    board.Tap(0, 0);
    EXPECT_EQ(board.gc().MoveCount(), moves - 1) << c.name << ": the pair was not taken";
    ASSERT_GE(board.Settle(), 0) << c.name;
    EXPECT_EQ(Join(board.ClearedMap()), Join(std::vector<std::string>(9, "x x x x x x x x x"))) << c.name;
    EXPECT_EQ(board.gc().stuckBlockReleases, 0) << c.name;
  }
}

TEST(Rainbow, HitByARowItPullsItsNeighboursInButFiresItsPlainSkill) {
  Board board(Level(With({{0, 4, "H"}, {4, 4, "W4"}, {4, 5, "X"}}, kReds)));
  ASSERT_TRUE(board.ok);
  board.Tap(0, 4);
  ASSERT_GE(board.Settle(), 0);
  for (const CellToken& p : kReds) EXPECT_TRUE(board.Cleared(p.x, p.y));
  EXPECT_TRUE(board.Cleared(4, 5)) << "the bomb was pulled in";
  EXPECT_EQ(board.Sounds("S_BOMB"), 0);
  EXPECT_EQ(board.Sounds("S_RAINBOW"), 1);
  EXPECT_EQ(board.Goal(1), 20) << "a special swallowed by a firing rainbow does not count";
  EXPECT_EQ(board.Goal(2), 19);
}

TEST(Rainbow, ASpecialPulledIntoAFiringRainbowLeavesWithoutCounting) {
  struct Case {
    const char* name;
    const char* neighbour;  // at (4, 5), beside the tapped red rainbow at (4, 4)
    int rocketsLeft, bombsLeft;
  };
  // No red plain block on the board: nothing is turned into a special that would count itself.
  const Case cases[] = {
      {"a row rocket", "H", 20, 20},
      {"a column rocket", "V", 20, 20},
      {"a bomb", "X", 20, 20},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Board board(Level({{4, 4, "W4"}, {4, 5, c.neighbour}}));
    ASSERT_TRUE(board.ok);
    board.Tap(4, 4);
    ASSERT_GE(board.Settle(), 0);
    EXPECT_TRUE(board.Cleared(4, 5)) << "pulled in and gone";
    EXPECT_EQ(board.Goal(0), c.rocketsLeft);
    EXPECT_EQ(board.Goal(1), c.bombsLeft);
    EXPECT_EQ(board.Goal(2), 19) << "the rainbow itself counts";
  }
}

// A rocket or bomb with several rainbows beside it: every rainbow is absorbed, counts once and
// leaves the board when the rainbow combination ends; none stays behind as a plain block.
TEST(Rainbow, EveryRainbowBesideATappedSpecialIsAbsorbedAndLeaves) {
  struct Case {
    const char* name;
    std::vector<CellToken> puts;  // the tapped special at (4, 4) first
    int redLeft, yellowLeft;
  };
  const Case cases[] = {
      {"a rocket between two colours", {{4, 4, "H"}, {3, 4, "W4"}, {5, 4, "W5"}}, 19, 19},
      {"a rocket between two of one colour", {{4, 4, "V"}, {3, 4, "W4"}, {5, 4, "W4"}}, 18, 20},
      {"a bomb with three", {{4, 4, "X"}, {3, 4, "W5"}, {4, 3, "W4"}, {4, 5, "W5"}}, 19, 18},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Board board(SpecialsLevel(c.puts, {"1_1_5_20_4", "1_1_5_20_5", "1_1_1_99_0"}));
    ASSERT_TRUE(board.ok);
    board.Tap(4, 4);
    ASSERT_GE(board.Settle(), 0);
    for (const CellToken& p : c.puts) EXPECT_TRUE(board.Cleared(p.x, p.y)) << p.x << "," << p.y;
    for (int x = 0; x < 9; ++x)
      for (int y = 0; y < 9; ++y) {
        const BlockBase* b = board.block(x, y);
        ASSERT_NE(b, nullptr) << x << "," << y;
        EXPECT_NE(b->startBlockType, BlockType::RAINBOW) << "a rainbow stayed at " << x << "," << y;
        EXPECT_FALSE(b->isEffecting) << x << "," << y;
      }
    EXPECT_EQ(board.Goal(0), c.redLeft);
    EXPECT_EQ(board.Goal(1), c.yellowLeft);
  }
}

// A chain: the chained block stays and only lowers its chain.
void AddChainTemplate(Harness& h) {
  h.world().templates().Add("Cell_CHAIN", nlohmann::json::parse(R"({"name": "Cell_CHAIN", "components": [
      {"type": "SpriteRenderer", "sprite": "fade", "size": [0.9, 0.9], "sortingLayer": "CellItem"},
      {"type": "CellItemBase", "cellType": "CHAIN", "isSolid": false}]})"));
  h.control().prefabDatabase.Load(h.world().templates());
}

TEST(Rainbow, TheRocketVariantNeverPutsASecondBlockInAChainedCell) {
  LevelSketch sketch = Level(With({{4, 4, "H"}, {4, 5, "W4"}}, kReds));
  sketch.Item(2, 2, CellType::CHAIN, 2);
  Board board(sketch, 7, AddChainTemplate);
  ASSERT_TRUE(board.ok);
  ASSERT_NE(board.cell(2, 2)->cellItemBase, nullptr);
  BlockBase* chained = board.block(2, 2);
  board.Tap(4, 4);
  board.StepSeconds(0.5 + 0.05 * kReds.size() + 0.02);
  EXPECT_EQ(board.block(2, 2), chained) << "not converted";
  int claiming = 0;
  board.harness->world().pool().ForEachSpawned([&](eng::GameObject* go) {
    if (auto* b = go->GetComponent<BlockBase>(); b && b->cellBase() == board.cell(2, 2)) ++claiming;
  });
  EXPECT_EQ(claiming, 1) << "one block in the chained cell";
  ASSERT_NE(board.cell(2, 2)->cellItemBase, nullptr);
  EXPECT_EQ(board.cell(2, 2)->cellItemBase->CellLevel(), 1) << "the chain took the hit";
  ASSERT_GE(board.Settle(), 0);
  EXPECT_EQ(board.Sounds("S_ROCKET"), static_cast<int>(kReds.size()) - 1) << "every converted rocket fired";
}

}  // namespace

namespace {

TEST(Rainbow, APickedBlockIsLeftToItsRainbowByARowThatCrossesIt) {
  // The rainbow picks (0, 2) and (6, 2); the row of (8, 2) fires while they wait for its hit.
  Board board(Level({{4, 4, "W4"}, {0, 2, "4"}, {6, 2, "4"}, {8, 2, "H"}}));
  ASSERT_TRUE(board.ok);
  board.Tap(4, 4);
  board.Step(34);
  ASSERT_TRUE(board.block(0, 2)->isEffecting);
  ASSERT_TRUE(board.block(6, 2)->isEffecting);
  board.Tap(8, 2);
  board.StepSeconds(0.6);
  EXPECT_TRUE(board.Cleared(3, 2)) << "the row went off";
  EXPECT_FALSE(board.Cleared(0, 2)) << "picked: the row leaves it";
  EXPECT_FALSE(board.Cleared(6, 2));
  board.Step(114 - 34 - 36);
  EXPECT_TRUE(board.Cleared(0, 2)) << "hit by its rainbow";
  EXPECT_TRUE(board.Cleared(6, 2));
  ASSERT_GE(board.Settle(), 0);
}

class CountingItem : public CellItemBase {
 public:
  static inline int hits = 0;
  void OnHitSpecialEffect(Cell*) override { ++hits; }
};

TEST(Rainbow, TwoRainbowsHitEveryCellItemOnce) {
  LevelSketch sketch = Level({{4, 4, "W4"}, {5, 4, "W4"}});
  for (auto [x, y] : {std::pair{0, 0}, std::pair{8, 8}, std::pair{3, 6}}) sketch.Item(x, y, CellType::ICE, 1);
  CountingItem::hits = 0;
  Board board(sketch, 7, [](Harness& h) {
    eng::RegisterComponent<CountingItem>("CountingItem");
    h.world().templates().Add("Cell_ICE", nlohmann::json::parse(R"({"name": "Cell_ICE", "components": [
        {"type": "CountingItem", "cellType": "ICE", "isSolid": false}]})"));
    h.control().prefabDatabase.Load(h.world().templates());
  });
  ASSERT_TRUE(board.ok);
  ASSERT_NE(board.cell(3, 6)->cellItemBase, nullptr);
  board.Tap(4, 4);
  board.StepSeconds(2.6);
  EXPECT_EQ(CountingItem::hits, 3);
}

}  // namespace
