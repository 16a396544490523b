// The built-in levels that start with specials on the board: each loads, shows its specials, and
// its combination plays out, in the harness and through the headless runner.
#include <array>
#include <cstdio>
#include <memory>
#include <string>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "SpecialsBoard.h"

using namespace specials;

namespace {

struct LevelCase {
  int level;
  int x, y;      // the special to tap
  int specials;  // specials on the board at the start
};

void PrintTo(const LevelCase& c, std::ostream* os) { *os << "Level_" << c.level; }

class SpecialsLevel : public ::testing::TestWithParam<LevelCase> {};

TEST_P(SpecialsLevel, StartsWithItsSpecialsAndTheTappedOnePlaysOut) {
  const LevelCase& c = GetParam();
  Harness h;
  ASSERT_TRUE(h.LoadLevel(c.level));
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
                         ::testing::Values(LevelCase{25, 4, 4, 6}, LevelCase{26, 2, 2, 6}, LevelCase{27, 3, 4, 5},
                                           LevelCase{28, 4, 4, 4}, LevelCase{29, 0, 4, 6}, LevelCase{30, 4, 4, 10}),
                         [](const auto& info) { return "Level_" + std::to_string(info.param.level); });

std::string RunProgram(const std::string& args) {
  const std::string cmd = std::string(BURSTWOOD_BIN_DIR) + "/burstwood-run " + args + " 2>/dev/null";
  std::unique_ptr<FILE, int (*)(FILE*)> p(popen(cmd.c_str(), "r"), pclose);
  std::string out;
  if (!p) return out;
  std::array<char, 4096> buf{};
  while (std::size_t n = fread(buf.data(), 1, buf.size(), p.get())) out.append(buf.data(), n);
  return out;
}

nlohmann::json StateOf(const std::string& out) {
  const auto at = out.find('{');
  if (at == std::string::npos) return nlohmann::json();
  return nlohmann::json::parse(out.substr(at), nullptr, false);
}

TEST(SpecialsRunner, TwoRainbowsClearTheWholeBoardOfLevel28) {
  const nlohmann::json before = StateOf(RunProgram("--level 28 --state"));
  const std::string out = RunProgram("--level 28 --tap 4,4 --state");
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
  EXPECT_EQ(RunProgram("--level 28 --tap 4,4 --state"), out) << "the same taps give the same game";
}

TEST(SpecialsRunner, OneTapSetsOffTheChainOfLevel29) {
  const nlohmann::json after = StateOf(RunProgram("--level 29 --tap 0,4 --state"));
  ASSERT_TRUE(after.is_object());
  // Goals: 6 rockets, 4 bombs. The row at y = 4 fires the column at x = 4, which fires the bomb
  // at (4, 0).
  EXPECT_EQ(after["targets"][0]["amount"], 4);
  EXPECT_EQ(after["targets"][1]["amount"], 3);
}

}  // namespace
