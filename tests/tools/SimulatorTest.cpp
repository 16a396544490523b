// The difficulty simulator: the same results whatever the number of workers, its sums of a
// level's games, and its outputs.
#include <sys/wait.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "LevelSketch.h"
#include "TestSupport.h"
#include "engine/Log.h"
#include "tools/Simulator.h"

namespace {

// Options for the tests that play real games. A level given by number alone, with no text or
// label, is a built-in one. The seed is fixed so that two calls describe the same games, and the
// lookahead is cut down to stay quick. With the defaults each policy plays 3 levels x 5 runs = 15
// games.
SimOptions SmallRun(std::vector<PolicyKind> policies, int jobs, std::vector<int> levels = {1, 4, 9}, int runs = 5) {
  SimOptions o;
  for (int level : levels) o.levels.push_back(LevelSource{level, {}, {}});
  o.policies = std::move(policies);
  o.runs = runs;
  o.seed = 42;
  o.jobs = jobs;
  o.lookahead.candidates = 3;
  o.lookahead.rollouts = 1;
  o.lookahead.depth = 3;
  return o;
}

TEST(Simulator, SameGamesWhateverTheWorkers) {
  eng::SetLogLevel(eng::LogLevel::Error);
  // The lookahead's games are slow: fewer of them.
  const std::vector<SimOptions> runs = {SmallRun({PolicyKind::Random, PolicyKind::Greedy}, 1),
                                        SmallRun({PolicyKind::Lookahead}, 1, {4}, 4)};
  for (const SimOptions& run : runs) {
    // One list per level entry, holding its games in run order, so the same pair of indices must
    // name the same game in both reports.
    std::vector<std::vector<SimGame>> one, eight;
    // Only the number of workers differs; any difference in the results then comes from the
    // scheduling.
    SimOptions many = run;
    many.jobs = 8;
    const SimReport a = RunSimulation(run, {}, &one);
    const SimReport b = RunSimulation(many, {}, &eight);
    EXPECT_EQ(a.jobs, 1);
    EXPECT_EQ(b.jobs, 8);
    // The sizes are asserted, not just expected: the loops take their bounds from the first run
    // and would read past the end of a shorter second one.
    ASSERT_EQ(one.size(), eight.size());
    for (std::size_t l = 0; l < one.size(); ++l) {
      ASSERT_EQ(one[l].size(), eight[l].size());
      for (std::size_t r = 0; r < one[l].size(); ++r) {
        // Without this, two simulations in which no game loaded would compare equal and pass.
        EXPECT_TRUE(one[l][r].result.loaded);
        EXPECT_EQ(one[l][r].result, eight[l][r].result) << "level entry " << l << " run " << r;
      }
    }
    ASSERT_EQ(a.policies.size(), b.policies.size());
    for (std::size_t p = 0; p < a.policies.size(); ++p)
      for (std::size_t l = 0; l < a.policies[p].levels.size(); ++l) {
        EXPECT_EQ(a.policies[p].levels[l].wins, b.policies[p].levels[l].wins);
        EXPECT_EQ(a.policies[p].levels[l].movesLeftP50, b.policies[p].levels[l].movesLeftP50);
      }
  }
}

// The games of a level are different games: each run has a seed of its own.
TEST(Simulator, RunsOfALevelHaveSeedsOfTheirOwn) {
  const LevelSource level{3, {}, {}};
  // One input changes at a time: the run, the base seed, then the level. The last check repeats a
  // call with equal inputs, so nothing like a call counter may enter the seed.
  EXPECT_NE(SimGameSeed(1, level, 0), SimGameSeed(1, level, 1));
  EXPECT_NE(SimGameSeed(1, level, 0), SimGameSeed(2, level, 0));
  EXPECT_NE(SimGameSeed(1, level, 0), SimGameSeed(1, LevelSource{4, {}, {}}, 0));
  EXPECT_EQ(SimGameSeed(1, level, 7), SimGameSeed(1, level, 7));
}

struct WilsonCase {
  int wins, n;
  double low, high;  // from the Wilson score formula with z = 1.96, worked by hand
};

// With every game won the lower bound reduces to n / (n + z^2), so 10 of 10 gives 10 / 13.8415 =
// 0.7225 and 1 of 1 gives 1 / 4.8415 = 0.2065. Without games the formula would divide by zero, so
// both bounds are expected to be 0.
TEST(Simulator, WilsonInterval) {
  const std::vector<WilsonCase> cases = {
      {0, 10, 0.0, 0.2775},     // z^2 / (n + z^2) = 3.8415 / 13.8415
      {5, 10, 0.2366, 0.7634},  // 0.5 -+ 1.96 sqrt(0.025 + 0.0096) / 1.3841
      {10, 10, 0.7225, 1.0},
      {1, 1, 0.2065, 1.0},
      {0, 0, 0.0, 0.0},  // no games: no interval
  };
  for (const WilsonCase& c : cases) {
    // Start values no share can have: a call that leaves a bound unset fails, even where 0 is
    // expected.
    double low = -1, high = -1;
    WilsonInterval(c.wins, c.n, low, high);
    // The expected bounds are rounded to four decimals, hence the tolerance.
    EXPECT_NEAR(low, c.low, 5e-4) << c.wins << "/" << c.n;
    EXPECT_NEAR(high, c.high, 5e-4) << c.wins << "/" << c.n;
  }
}

// The value at rank ceil(p / 100 x n), counted from 1 in an ascending list, with no averaging: the
// 50th percentile of {3, 8} has rank 1 and is 3, not 5.5. An empty list gives 0.
TEST(Simulator, NearestRankPercentiles) {
  const std::vector<int> ten = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
  EXPECT_EQ(Percentile(ten, 10), 1);
  EXPECT_EQ(Percentile(ten, 50), 5);
  EXPECT_EQ(Percentile(ten, 90), 9);
  EXPECT_EQ(Percentile(ten, 100), 10);
  EXPECT_EQ(Percentile({7}, 10), 7);
  EXPECT_EQ(Percentile({3, 8}, 50), 3);
  EXPECT_EQ(Percentile({}, 50), 0);
}

// A started and finished game with chosen results. The fixed 2 ms of wall time makes the expected
// mean 2 ms and the rate 1 / 0.002 = 500 games per second.
SimGame Game(bool won, int movesLeft, int stars, int shuffles, int frames) {
  SimGame g;
  g.result.loaded = g.result.finished = true;
  g.result.won = won;
  g.result.movesLeft = movesLeft;
  g.result.stars = stars;
  g.result.shuffles = shuffles;
  g.result.frames = frames;
  g.wallSeconds = 0.002;
  return g;
}

TEST(Simulator, SumsOfALevel) {
  std::vector<SimGame> games = {Game(true, 4, 3, 0, 600), Game(true, 1, 2, 1, 1200), Game(false, 0, 1, 0, 1800),
                                Game(false, 0, 0, 2, 2400)};
  // Left at its defaults this game counts as a run but not as loaded, so it must stay out of the
  // shares and means of play.
  SimGame notStarted;
  notStarted.wallSeconds = 0.002;
  games.push_back(notStarted);
  const LevelStats s = SummariseLevel("level 9", games);
  EXPECT_EQ(s.runs, 5);
  EXPECT_EQ(s.loaded, 4);
  EXPECT_EQ(s.wins, 2);
  EXPECT_DOUBLE_EQ(s.winRate, 0.5);  // over the started games
  // Moves left are taken over the won games, {1, 4}: ranks 1, 1 and 2. With the lost games' zeros
  // included the median would be 0.
  EXPECT_EQ(s.movesLeftP10, 1);
  EXPECT_EQ(s.movesLeftP50, 1);
  EXPECT_EQ(s.movesLeftP90, 4);
  // Indexed by the number of stars: one of the four started games has none and one has three.
  // Dividing by all five runs would give 0.2.
  EXPECT_DOUBLE_EQ(s.starShare[0], 0.25);
  EXPECT_DOUBLE_EQ(s.starShare[3], 0.25);
  EXPECT_DOUBLE_EQ(s.shufflesMean, 0.75);
  EXPECT_NEAR(s.gameSecondsMean, 25.0, 1e-9);  // (600 + 1200 + 1800 + 2400) / 4 frames of 1/60 s
  EXPECT_NEAR(s.wallMsMean, 2.0, 1e-9);
  EXPECT_NEAR(s.gamesPerSecond, 500.0, 1e-6);
}

// A level that is not there is reported as not started, never as lost.
TEST(Simulator, MissingLevelIsNotStarted) {
  eng::SetLogLevel(eng::LogLevel::Error);
  SimOptions o;
  // Two ways to fail: a number without a level, and a text that does not parse. The second also
  // carries the number 1, so falling back to built-in level 1 would show up as loaded games.
  o.levels = {LevelSource{1999, {}, {}}, LevelSource{1, "{not a level", "broken.json"}};
  o.runs = 2;
  o.jobs = 2;
  const SimReport r = RunSimulation(o);
  ASSERT_EQ(r.policies.size(), 1u);
  for (const LevelStats& s : r.policies[0].levels) {
    // Wins are 0 for a lost level too; only the loaded count tells the two apart.
    EXPECT_EQ(s.loaded, 0) << s.label;
    EXPECT_EQ(s.wins, 0) << s.label;
  }
  std::ostringstream table;
  WriteSimTable(r, table);
  EXPECT_NE(table.str().find("(2 not started)"), std::string::npos);
}

TEST(Simulator, OutputsCarryEveryLevel) {
  eng::SetLogLevel(eng::LogLevel::Error);
  SimOptions o = SmallRun({PolicyKind::Random, PolicyKind::Greedy}, 4);
  const SimReport r = RunSimulation(o);
  std::ostringstream csv, json, svg;
  WriteSimCsv(r, csv);
  WriteSimJson(r, json);
  WriteSimSvg(r, svg);

  std::istringstream lines(csv.str());
  std::string line;
  std::vector<std::string> rows;
  while (std::getline(lines, line)) rows.push_back(line);
  ASSERT_EQ(rows.size(), 1u + 2 * 3);  // the header, then a row per policy and level
  // Policies are the outer order and levels the inner one, so greedy's third level is row 1 + 1 x
  // 3 + 2 = 6. Finding the prefix at position 0 means the row starts with it.
  EXPECT_EQ(rows[1].rfind("random,level 1,5,", 0), 0u) << rows[1];
  EXPECT_EQ(rows[6].rfind("greedy,level 9,5,", 0), 0u) << rows[6];

  // Malformed output makes the parser throw, which fails the test.
  const auto j = nlohmann::json::parse(json.str());
  ASSERT_EQ(j["policies"].size(), 2u);
  EXPECT_EQ(j["policies"][1]["policy"], "greedy");
  ASSERT_EQ(j["policies"][1]["levels"].size(), 3u);
  EXPECT_EQ(j["policies"][1]["levels"][2]["wins"], r.policies[1].levels[2].wins);

  const std::string s = svg.str();
  EXPECT_EQ(s.rfind("<svg", 0), 0u);
  EXPECT_NE(s.find("</svg>"), std::string::npos);
  std::size_t polylines = 0;
  // Searching on from one past the last match keeps the loop from finding the same curve forever.
  for (std::size_t at = s.find("<polyline"); at != std::string::npos; at = s.find("<polyline", at + 1)) ++polylines;
  EXPECT_EQ(polylines, 2u);  // one curve per policy
}

// The program: a level file beside a built-in level, each played as itself, and bad options.
int RunSim(const std::string& args, std::string* out = nullptr) {
  // Only standard output is captured; error messages are dropped.
  const std::string cmd = std::string(BURSTWOOD_BIN_DIR) + "/burstwood-sim " + args + " 2>/dev/null";
  FILE* p = popen(cmd.c_str(), "r");
  if (!p) return -1;
  std::string text;
  char buf[4096];
  while (std::size_t n = fread(buf, 1, sizeof buf, p)) text.append(buf, n);
  // Closed only after reading to the end, so the program is never cut off while writing. This also
  // waits for it and yields its wait status.
  const int status = pclose(p);
  if (out) *out = text;
  // The wait status is not the exit code itself and has to be unpacked. A program ended by a
  // signal gives -1, which no real exit code can equal.
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST(SimulatorProgram, LevelFileAndBuiltInLevelStayApart) {
  if (!std::filesystem::exists(std::string(BURSTWOOD_BIN_DIR) + "/burstwood-sim")) GTEST_SKIP() << "not built";
  test::TempDir dir("sim");
  // One move and a goal of 40 blues: never won. Level 1 is won by greedy in every game.
  test::LevelSketch hopeless = test::LevelSketch::Filled(3);
  hopeless.moves = 1;
  hopeless.targets = {"1_1_1_40_0", "1_0_0_0_0", "1_0_0_0_0", "1_0_0_0_0"};
  const auto file = dir.path / "hopeless.json";
  test::WriteFile(file, hopeless.Text());
  const auto csv = dir.path / "out.csv";
  std::string table;
  ASSERT_EQ(RunSim("--level-file " + file.string() + " --level 1 --runs 4 --jobs 2 --quiet --csv " + csv.string(), &table), 0);
  EXPECT_NE(table.find("level 1"), std::string::npos);
  const std::string text = test::ReadFile(csv);
  // After the label come the runs and the wins: 4,0 for the file, labelled by its path, and 4,4
  // for the built-in level. Games credited to the wrong source would change these numbers.
  EXPECT_NE(text.find("greedy," + file.string() + ",4,0,"), std::string::npos) << text;
  EXPECT_NE(text.find("greedy,level 1,4,4,"), std::string::npos) << text;

  // Every bad command line, the empty one included, must end with exit code 2, which a crash (-1)
  // or a normal run (0) cannot pass for.
  for (const char* bad : {"", "--levels 5-2", "--level 1 --runs 0", "--level 1 --policy best", "--level 1 --jobs x",
                          "--level-file", "--level 1 --bogus"})
    EXPECT_EQ(RunSim(bad), 2) << bad;
}

}  // namespace
