// Levels that start with specials on the board (copies of built-in ones): each loads, shows its
// specials, and its combination plays out, in the harness and through the headless runner.
#include <array>
#include <string>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "SpecialsBoard.h"
#include "TestSupport.h"

using namespace specials;

namespace {

std::string Fixture(const std::string& name) {
  return std::string(BURSTWOOD_FIXTURES_DIR) + "/blocks/" + name + ".json";
}

struct LevelCase {
  const char* name;
  int x, y;      // the special to tap
  int specials;  // specials on the board at the start
};

void PrintTo(const LevelCase& c, std::ostream* os) { *os << c.name; }

class SpecialsLevel : public ::testing::TestWithParam<LevelCase> {};

TEST_P(SpecialsLevel, StartsWithItsSpecialsAndTheTappedOnePlaysOut) {
  const LevelCase& c = GetParam();
  Harness h;
  ASSERT_TRUE(h.LoadLevelFile(Fixture(c.name)));
  ASSERT_TRUE(h.Start());
  ASSERT_GE(h.RunUntilQuiet(), 0);
  int specials = 0;
  for (Cell* cell : h.control().listAllCells) specials += cell->block && cell->block->IsSpecial();
  EXPECT_EQ(specials, c.specials);
  BlockBase* tapped = h.control().GetCell(c.x, c.y)->block;
  ASSERT_NE(tapped, nullptr);
  ASSERT_TRUE(tapped->IsSpecial());
  const int moves = h.control().MoveCount();
  const int score = h.control().Score();
  h.Tap(c.x, c.y);
  ASSERT_GE(h.RunUntilQuiet(), 0);
  EXPECT_EQ(h.control().MoveCount(), moves - 1);
  EXPECT_GT(h.control().Score(), score);
  EXPECT_TRUE(h.AcceptsTaps() || h.LevelOver());
}

INSTANTIATE_TEST_SUITE_P(Specials, SpecialsLevel,
                         ::testing::Values(LevelCase{"rocket_beside_rocket", 4, 4, 6},
                                           LevelCase{"bomb_beside_bomb", 2, 2, 6},
                                           LevelCase{"rocket_beside_rainbow", 3, 4, 5},
                                           LevelCase{"two_rainbows", 4, 4, 4},
                                           LevelCase{"rocket_chain", 0, 4, 6},
                                           LevelCase{"rainbows_among_specials", 4, 4, 10}),
                         [](const auto& info) { return std::string(info.param.name); });

nlohmann::json StateOf(const std::string& out) {
  const auto at = out.find('{');
  if (at == std::string::npos) return nlohmann::json();
  return nlohmann::json::parse(out.substr(at), nullptr, false);
}

TEST(SpecialsRunner, TwoRainbowsClearTheWholeBoard) {
  const std::string level = "--level-file " + Fixture("two_rainbows");
  const nlohmann::json before = StateOf(test::RunRunner(level + " --state"));
  const std::string out = test::RunRunner(level + " --tap 4,4 --state");
  const nlohmann::json after = StateOf(out);
  ASSERT_TRUE(before.is_object()) << "burstwood-run must be built";
  ASSERT_TRUE(after.is_object()) << out;
  EXPECT_EQ(after["moves"], before["moves"].get<int>() - 1);
  // Every block was hit: each coloured goal went down by the blocks of its colour at the start.
  for (std::size_t k = 0; k < 3; ++k) {
    int onBoard = 0;
    for (const auto& c : before["cells"]) onBoard += c["block"] == 1 && c["id"] == std::array<int, 3>{0, 3, 4}[k];
    EXPECT_EQ(after["targets"][k]["amount"].get<int>(), before["targets"][k]["amount"].get<int>() - onBoard) << k;
  }
  int specialsLeft = 0;
  for (const auto& c : after["cells"]) specialsLeft += c["block"].get<int>() >= 2 && c["block"].get<int>() <= 5;
  EXPECT_EQ(specialsLeft, 0) << "the two rockets on the board fired too";
  EXPECT_EQ(test::RunRunner(level + " --tap 4,4 --state"), out) << "the same taps give the same game";
}

TEST(SpecialsRunner, OneTapSetsOffTheChain) {
  const nlohmann::json after =
      StateOf(test::RunRunner("--level-file " + Fixture("rocket_chain") + " --tap 0,4 --state"));
  ASSERT_TRUE(after.is_object());
  // Goals: 6 rockets, 4 bombs. The row at y = 4 fires the column at x = 4, which fires the bomb
  // at (4, 0).
  EXPECT_EQ(after["targets"][0]["amount"], 4);
  EXPECT_EQ(after["targets"][1]["amount"], 3);
}

}  // namespace
