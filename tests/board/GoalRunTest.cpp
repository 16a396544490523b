// End to end with the headless runner: a short level played to a win, and one to a loss.
#include <array>
#include <cstdio>
#include <memory>

#include "GoalTestUtil.h"

namespace {

std::string Fixture(const std::string& name) { return std::string(BURSTWOOD_FIXTURES_DIR) + "/goals/" + name; }

bool HaveRunner() { return std::filesystem::exists(std::string(BURSTWOOD_BIN_DIR) + "/burstwood-run"); }

// The runner's last output line, parsed.
nlohmann::json RunRunner(const std::string& args) {
  const std::string cmd = std::string(BURSTWOOD_BIN_DIR) + "/burstwood-run " + args + " 2>/dev/null";
  std::unique_ptr<FILE, int (*)(FILE*)> p(popen(cmd.c_str(), "r"), pclose);
  std::string out;
  if (p) {
    std::array<char, 4096> buf{};
    while (std::size_t n = fread(buf.data(), 1, buf.size(), p.get())) out.append(buf.data(), n);
  }
  while (!out.empty() && out.back() == '\n') out.pop_back();
  const auto nl = out.rfind('\n');
  return nlohmann::json::parse(nl == std::string::npos ? out : out.substr(nl + 1), nullptr, false);
}

TEST(GoalRun, AShortLevelIsWonWithTheMovesBonus) {
  if (!HaveRunner()) GTEST_SKIP() << "runner not built";
  const auto j = RunRunner("--level-file " + Fixture("win_in_one_tap.json") + " --tap 0,0 --state");
  ASSERT_TRUE(j.is_object());
  EXPECT_EQ(j["state"], "Win");
  EXPECT_EQ(j["moves"], 2);
  EXPECT_EQ(j["score"], 2 + 2 * 10) << "two blocks and 10 points for each move left";
  EXPECT_EQ(j["stars"], 2);
  for (const auto& t : j["targets"]) EXPECT_LE(t["amount"].get<int>(), 0);
  // Taps after the win are not taken.
  const auto k = RunRunner("--level-file " + Fixture("win_in_one_tap.json") + " --tap 0,0 --tap 3,3 --state");
  EXPECT_EQ(k["moves"], 2);
  EXPECT_EQ(k["score"], 22);
}

TEST(GoalRun, AShortLevelIsLostWhenItsMovesRunOut) {
  if (!HaveRunner()) GTEST_SKIP() << "runner not built";
  const auto j = RunRunner("--level-file " + Fixture("lose_out_of_moves.json") + " --tap 0,0 --state");
  ASSERT_TRUE(j.is_object());
  // The first loss of a level opens the continue offer.
  EXPECT_EQ(j["state"], "MoreMove");
  EXPECT_EQ(j["moves"], 0);
  EXPECT_EQ(j["targets"][0]["realTimeAmount"], 18);
  // A tap after the loss is not taken.
  const auto k = RunRunner("--level-file " + Fixture("lose_out_of_moves.json") + " --tap 0,0 --tap 3,3 --state");
  EXPECT_EQ(k["moves"], 0);
  EXPECT_EQ(k["state"], "MoreMove");
}

TEST(GoalRun, TheGreedyPlayerEndsBothLevels) {
  if (!HaveRunner()) GTEST_SKIP() << "runner not built";
  const auto win = RunRunner("--level-file " + Fixture("win_in_one_tap.json") + " --policy greedy");
  EXPECT_EQ(win["finished"], true);
  EXPECT_EQ(win["result"], "Win");
  const auto lose = RunRunner("--level-file " + Fixture("lose_out_of_moves.json") + " --policy greedy");
  EXPECT_EQ(lose["finished"], true);
  EXPECT_EQ(lose["result"], "MoreMove");
}

}  // namespace
