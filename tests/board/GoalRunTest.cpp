// End to end with the headless runner: a short level played to a win, and one to a loss.
#include <string>
#include <vector>

#include "GoalTestUtil.h"
#include "TestSupport.h"

namespace {

using test::LevelSketch;

// A 5 by 5 board in the bottom left corner, without a group except the pair at (0, 0) and (1, 0).
LevelSketch ShortLevel(int moves, std::vector<int> stars, int goal) {
  LevelSketch sketch({"#########", "#########", "#########", "#########", "45123####", "23451####", "51234####",
                      "34512####", "00345####"});
  sketch.moves = moves;
  sketch.stars = std::move(stars);
  sketch.targets = {"1_1_1_" + std::to_string(goal) + "_0", "1_0_0_0_0", "1_0_0_0_0", "1_0_0_0_0"};
  return sketch;
}

// The runner reads level files: the two short levels, written to a folder of their own.
struct ShortLevels {
  test::TempDir dir{"goalrun"};
  std::string win = Write("win_in_one_tap.json", ShortLevel(3, {2, 20, 40}, 2));
  std::string lose = Write("lose_out_of_moves.json", ShortLevel(1, {10, 20, 30}, 20));

  std::string Write(const std::string& name, const LevelSketch& sketch) {
    test::WriteFile(dir.path / name, sketch.Text());
    return (dir.path / name).string();
  }
};

// The runner's last output line, parsed.
nlohmann::json RunRunner(const std::string& args) {
  std::string out = test::RunRunner(args);
  while (!out.empty() && out.back() == '\n') out.pop_back();
  const auto nl = out.rfind('\n');
  return nlohmann::json::parse(nl == std::string::npos ? out : out.substr(nl + 1), nullptr, false);
}

TEST(GoalRun, AShortLevelIsWonWithTheMovesBonus) {
  if (!test::HaveRunner()) GTEST_SKIP() << "runner not built";
  const ShortLevels levels;
  const auto j = RunRunner("--level-file " + levels.win + " --tap 0,0 --state");
  ASSERT_TRUE(j.is_object());
  EXPECT_EQ(j["state"], "Win");
  EXPECT_EQ(j["moves"], 2);
  EXPECT_EQ(j["score"], 2 + 2 * 10) << "two blocks and 10 points for each move left";
  EXPECT_EQ(j["stars"], 2);
  for (const auto& t : j["targets"]) EXPECT_LE(t["amount"].get<int>(), 0);
  // Taps after the win are not taken.
  const auto k = RunRunner("--level-file " + levels.win + " --tap 0,0 --tap 3,3 --state");
  EXPECT_EQ(k["moves"], 2);
  EXPECT_EQ(k["score"], 22);
}

TEST(GoalRun, AShortLevelIsLostWhenItsMovesRunOut) {
  if (!test::HaveRunner()) GTEST_SKIP() << "runner not built";
  const ShortLevels levels;
  const auto j = RunRunner("--level-file " + levels.lose + " --tap 0,0 --state");
  ASSERT_TRUE(j.is_object());
  // The first loss of a level opens the continue offer.
  EXPECT_EQ(j["state"], "MoreMove");
  EXPECT_EQ(j["moves"], 0);
  EXPECT_EQ(j["targets"][0]["realTimeAmount"], 18);
  // A tap after the loss is not taken.
  const auto k = RunRunner("--level-file " + levels.lose + " --tap 0,0 --tap 3,3 --state");
  EXPECT_EQ(k["moves"], 0);
  EXPECT_EQ(k["state"], "MoreMove");
}

TEST(GoalRun, TheGreedyPlayerEndsBothLevels) {
  if (!test::HaveRunner()) GTEST_SKIP() << "runner not built";
  const ShortLevels levels;
  const auto win = RunRunner("--level-file " + levels.win + " --policy greedy");
  EXPECT_EQ(win["finished"], true);
  EXPECT_EQ(win["result"], "Win");
  const auto lose = RunRunner("--level-file " + levels.lose + " --policy greedy");
  EXPECT_EQ(lose["finished"], true);
  EXPECT_EQ(lose["result"], "MoreMove");
}

}  // namespace
