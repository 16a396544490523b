// End to end: the same seed, level and taps give the same game; the runner prints it.
#include <sstream>

#include "BoardTestUtil.h"
#include "TestSupport.h"
#include "core/LevelCheck.h"
#include "engine/Pool.h"
#include "services/AnalyticsTransport.h"

using namespace boardtest;

namespace {

// A copy of the game's first level: a 7 by 7 board of plain blocks and a goal of 12 blue ones.
const std::string kFirstLevel = std::string(BURSTWOOD_FIXTURES_DIR) + "/game/Levels/Level_1.json";

nlohmann::ordered_json Play(std::uint64_t seed, const std::vector<Harness::Move>& taps) {
  Game g(seed);
  EXPECT_TRUE(g.h->LoadLevelFile(kFirstLevel));
  EXPECT_TRUE(g.h->Start());
  g.Settle();
  for (const auto& m : taps) {
    if (g.Settle() < 0 || !g.h->AcceptsTaps()) break;
    g.Tap(m.x, m.y);
    g.Step(1);
  }
  g.Settle();
  return g.h->State();
}

TEST(Determinism, SameSeedSameTapsSameState) {
  const std::vector<Harness::Move> taps = {{4, 4}, {0, 0}, {3, 6}, {7, 2}, {1, 8}, {5, 5}};
  const auto a = Play(5, taps);
  const auto b = Play(5, taps);
  EXPECT_EQ(a.dump(), b.dump());
  EXPECT_EQ(a["cells"].size(), 81u);
  // Another seed refills differently.
  const auto c = Play(6, taps);
  EXPECT_NE(a["cells"].dump(), c["cells"].dump());
}

TEST(Determinism, GreedyGameRepeats) {
  auto run = [] {
    Game g(3);
    EXPECT_TRUE(g.h->LoadLevelFile(kFirstLevel));
    EXPECT_TRUE(g.h->Start());
    const auto r = g.h->PlayGreedy();
    EXPECT_TRUE(r.finished);
    EXPECT_GT(r.taps, 0);
    return g.h->State().dump() + " " + std::to_string(r.taps) + " " + std::to_string(r.frames);
  };
  EXPECT_EQ(run(), run());
}

TEST(Runner, StatePrintedTwiceIsTheSame) {
  if (!test::HaveRunner()) GTEST_SKIP() << "runner not built";
  const std::string args = "--level-file " + kFirstLevel + " --seed 9 --tap 4,4 --tap 2,2 --tap 6,1 --state";
  const std::string a = test::RunRunner(args);
  ASSERT_FALSE(a.empty());
  EXPECT_EQ(a, test::RunRunner(args));
  const auto j = nlohmann::json::parse(a);
  EXPECT_EQ(j["cells"].size(), 81u);
  EXPECT_EQ(j["cells"][34]["x"], 3);  // list order: Cells[3, 7] is entry 34
  EXPECT_EQ(j["cells"][34]["y"], 7);
  for (const char* key : {"state", "moves", "score", "stars", "targets"}) EXPECT_TRUE(j.contains(key)) << key;
  EXPECT_TRUE(j["targets"][0].contains("realTimeAmount"));
}

// A run without a data folder ends without destroying its world: its output must be whole and
// its temporary folder gone, the same as when the world is taken apart.
TEST(Runner, ARunWithoutADataFolderPrintsEverythingAndLeavesNoFolder) {
  if (!test::HaveRunner()) GTEST_SKIP() << "runner not built";
  const test::TempDir tmp("runner-tmp");
  const std::string env = "TMPDIR=" + tmp.path.string() + " ";
  const std::vector<std::string> runs = {
      "--level-file " + kFirstLevel + " --seed 4 --tap 4,4 --state",
      "--level 1 --seed 4 --policy greedy --state",
  };
  for (const std::string& args : runs) {
    SCOPED_TRACE(args);
    const std::string quick = test::RunRunner(args, env);
    const std::string full = test::RunRunner(args, env + "BURSTWOOD_FULL_TEARDOWN=1 ");
    ASSERT_FALSE(quick.empty());
    EXPECT_EQ(quick, full);
    EXPECT_EQ(quick.back(), '\n') << "the last line is out";
    EXPECT_TRUE(std::filesystem::is_empty(tmp.path)) << "the temporary data folder is removed";
  }
}

TEST(Runner, AGameWithADataFolderWritesAnalyticsAsTheGameDoes) {
  if (!test::HaveRunner()) GTEST_SKIP() << "runner not built";
  struct Case {
    const char* name;
    std::string args;
    const char* lastEvent;  // null: the level is not over
  };
  const std::vector<Case> cases = {
      {"greedy policy", "--level-file " + kFirstLevel + " --seed 2 --policy greedy", "Level_Complete"},
      {"taps", "--level 1 --seed 2 --tap 4,4 --state", nullptr},
      {"the flow", "--flow --seed 2", "Level_Complete"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const test::TempDir dir("runner");
    const auto data = dir.path / "data";
    ASSERT_FALSE(test::RunRunner(c.args + " --data-dir " + data.string()).empty());
    ASSERT_TRUE(std::filesystem::is_directory(data)) << "the data folder is kept";
    std::vector<std::string> names;
    for (const AnalyticsEvent& e : JsonLinesAnalytics::ReadFile(data / JsonLinesAnalytics::kFileName)) {
      names.push_back(e.name);
      EXPECT_EQ(e.parameters.back(), (AnalyticsParam{"Level", std::int64_t{1}})) << e.name;
    }
    ASSERT_FALSE(names.empty());
    EXPECT_EQ(names.front(), "Level_Start");
    if (c.lastEvent) EXPECT_EQ(names.back(), c.lastEvent);
    else EXPECT_EQ(std::count(names.begin(), names.end(), "Level_Complete"), 0);
  }
}

TEST(Runner, TheFlowTakesOnlyItsOwnOptions) {
  if (!test::HaveRunner()) GTEST_SKIP() << "runner not built";
  EXPECT_TRUE(test::RunRunner("--flow --level 2").empty());
  EXPECT_TRUE(test::RunRunner("--flow --policy greedy").empty());
  EXPECT_NE(test::RunRunner("--flow --seed 4").find("flow: ok"), std::string::npos);
}

TEST(Runner, RefusesBadTaps) {
  if (!test::HaveRunner()) GTEST_SKIP() << "runner not built";
  EXPECT_TRUE(test::RunRunner("--level-file " + kFirstLevel + " --tap 9,0 --state").empty());
  EXPECT_TRUE(test::RunRunner("--level-file " + kFirstLevel + " --tap 3 --state").empty());
  EXPECT_TRUE(test::RunRunner("--level-file /nonexistent/level.json --state").empty());
}

TEST(Runner, UsesABoosterBeforeATapWithoutSpendingAMove) {
  if (!test::HaveRunner()) GTEST_SKIP() << "runner not built";
  const std::string level = "--level-file " + kFirstLevel + " --seed 4 ";
  const auto plain = nlohmann::json::parse(test::RunRunner(level + "--state"));
  // A column rocket on (3,3): the whole column is cleared and refilled, no move is spent.
  const std::string args = level + "--give-booster 1,ROCKET_COLUMN --booster 1 --tap 3,3 --state";
  const std::string out = test::RunRunner(args);
  ASSERT_FALSE(out.empty());
  EXPECT_EQ(out, test::RunRunner(args)) << "a booster game replays exactly";
  const auto j = nlohmann::json::parse(out);
  EXPECT_EQ(j["moves"], plain["moves"]);
  EXPECT_GT(j["score"], plain["score"]);
  EXPECT_EQ(test::RunRunner(level + "--give-booster 1,4 --booster 1 --tap 3,3 --state"),
            test::RunRunner(level + "--give-booster 1,HAMMER --booster 1 --tap 3,3 --state"))
      << "a type by number or by name";
}

// What the dynamic loader reports loading (LD_DEBUG=files) while this build's `program` runs.
std::string LoadedLibraries(const std::string& program, const std::string& args) {
  return test::CommandOutput("LD_DEBUG=files " + std::string(BURSTWOOD_BIN_DIR) + "/" + program + " " + args +
                             " 2>&1 >/dev/null");
}

TEST(Runner, HeadlessProgramsLoadNeitherSdlNorLibcurl) {
  if (!test::HaveRunner()) GTEST_SKIP() << "runner not built";
  struct Case {
    const char* program;
    std::string args;
  };
  const std::vector<Case> cases = {
      {"burstwood-run", "--level 1 --seed 1 --frames 0"},
      {"burstwood-run", "--level-file " + kFirstLevel + " --seed 3 --policy greedy --state"},
      {"burstwood-run", "--flow --seed 2"},
      {"burstwood-run", "--check-level " + kFirstLevel},
      {"burstwood-sim", "--level 1 --runs 2 --jobs 1 --quiet"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.program) + " " + c.args);
    if (!std::filesystem::exists(std::string(BURSTWOOD_BIN_DIR) + "/" + c.program)) continue;  // not built
    const std::string loaded = LoadedLibraries(c.program, c.args);
    ASSERT_NE(loaded.find("file=libstdc++"), std::string::npos) << "the loader's trace is read:\n" << loaded;
    EXPECT_EQ(loaded.find("libSDL2"), std::string::npos) << loaded;
    EXPECT_EQ(loaded.find("libcurl"), std::string::npos) << loaded;
  }
}

// SDL_mixer and its codecs are opened with the audio device, on its thread: not before main.
TEST(Runner, TheWindowedGameStartsWithoutTheMixer) {
  if (!std::filesystem::exists(std::string(BURSTWOOD_BIN_DIR) + "/burstwood")) GTEST_SKIP() << "game not built";
  const std::string loaded = LoadedLibraries("burstwood", "--help");
  ASSERT_NE(loaded.find("file=libSDL2-2.0"), std::string::npos) << "the loader's trace is read:\n" << loaded;
  EXPECT_EQ(loaded.find("libSDL2_mixer"), std::string::npos) << loaded;
  EXPECT_EQ(loaded.find("libfluidsynth"), std::string::npos) << loaded;
}

TEST(Runner, RefusesBadBoosterOptions) {
  if (!test::HaveRunner()) GTEST_SKIP() << "runner not built";
  const std::string level = "--level-file " + kFirstLevel + " ";
  for (const char* bad : {"--give-booster 2,HAMMER", "--give-booster 0,SPOON", "--give-booster 0,7",
                          "--give-booster HAMMER", "--booster 3 --tap 1,1", "--tap 1,1 --booster 0",
                          // slot 0 offers a video at the start: there is nothing to select
                          "--booster 0 --tap 1,1"})
    EXPECT_TRUE(test::RunRunner(level + bad + " --state").empty()) << bad;
}

}  // namespace

namespace {
// What a greedy game of the first level leaves: the final state, the taps and the frames.
std::string GreedyGameOfTheFirstLevel(Game& g) {
  EXPECT_TRUE(g.h->LoadLevelFile(kFirstLevel));
  EXPECT_TRUE(g.h->Start());
  const auto r = g.h->PlayGreedy(60 * 600);
  EXPECT_TRUE(r.finished) << "state " << GameStateName(GameManager::state()) << " moves " << g.gc().MoveCount();
  return g.h->State().dump() + " taps " + std::to_string(r.taps) + " frames " + std::to_string(r.frames);
}

// The simulator plays many games in one world: a level replayed there, with the generator seeded
// again, must play exactly as in a fresh world of that seed, whatever the games before it left.
TEST(Determinism, ReplayInTheSameWorld) {
  const std::uint64_t seeds[] = {4, 5, 4};
  Game reused(seeds[0]);
  for (int i = 0; i < 3; ++i) {
    SCOPED_TRACE("game " + std::to_string(i) + ", seed " + std::to_string(seeds[i]));
    std::string fresh;
    {
      Game g(seeds[i]);
      fresh = GreedyGameOfTheFirstLevel(g);
    }
    reused.h->world().MakeCurrent();
    reused.h->world().pool().ClearAll();
    reused.h->world().random().Seed(seeds[i]);
    EXPECT_EQ(GreedyGameOfTheFirstLevel(reused), fresh);
  }
}
}  // namespace

namespace {
// Two 4 by 4 boards: the top left one's bottom row feeds the lower right one's top row through
// four teleports, the only way new blocks reach it.
LevelSketch TeleportLevel() {
  LevelSketch sketch({"0202#####", "1313#####", "2020#####", "3131#####", "0202#####", "####1313#", "####2020#",
                      "####3131#", "####0202#"});
  for (int k = 0; k < 4; ++k) sketch.Teleport(k, 4, k, -1).Teleport(4 + k, 3, -1, k);
  sketch.moves = 12;
  sketch.stars = {10, 30, 60};
  sketch.targets = {"1_0_1_10_0", "1_0_1_10_2", "1_0_1_0_0", "1_0_1_0_0"};
  return sketch;
}

TEST(Runner, LevelFileWithTeleportsSettlesFullAndRepeats) {
  if (!test::HaveRunner()) GTEST_SKIP() << "runner not built";
  const test::TempDir dir("runner");
  test::WriteFile(dir.path / "teleports.json", TeleportLevel().Text());
  const std::string args =
      "--level-file " + (dir.path / "teleports.json").string() + " --seed 2 --tap 5,1 --tap 6,2 --tap 1,6 --state";
  const std::string a = test::RunRunner(args);
  ASSERT_FALSE(a.empty());
  EXPECT_EQ(a, test::RunRunner(args));
  const auto j = nlohmann::json::parse(a);
  int holes = 0, filled = 0;
  for (const auto& c : j["cells"]) {
    if (c["cell"] == 0) ++holes;
    else if (c["block"] != 0) ++filled;
  }
  EXPECT_EQ(holes, 45);
  EXPECT_EQ(filled, 36);  // the right part is fed through the teleports only
}
}  // namespace

namespace {
// A valid level with cells no block can reach passes the check, with a warning naming them.
TEST(CheckLevel, WarnsAboutCellsThatCanNeverBeFed) {
  struct Case {
    const char* name;
    LevelSketch sketch;
    const char* cells;  // "" when no warning is due
  };
  LevelSketch underEntry = LevelSketch::Filled().Teleport(2, 1, 0, -1).Teleport(6, 3, -1, 0);
  LevelSketch rowZero = LevelSketch::Filled();
  for (int y = 1; y < 9; ++y) rowZero.Put(4, y, "#");
  const Case cases[] = {
      {"a full board", LevelSketch::Filled(), ""},
      {"a level fed through teleports", TeleportLevel(), ""},
      {"a cell under a teleport entry", underEntry, "cells 2,0 "},
      {"a column of only row 0", rowZero, "cells 4,0 "},
  };
  const test::TempDir dir("check");
  for (const Case& c : cases) {
    const auto file = dir.path / "level.json";
    test::WriteFile(file, c.sketch.Text());
    std::ostringstream out;
    EXPECT_EQ(CheckLevelFiles({file}, out, {}, LevelSetUpWarnings), 0) << c.name << ": a warning is not an error";
    const std::string text = out.str();
    EXPECT_EQ(text.rfind(file.string() + ": ok\n", 0), 0u) << c.name << ": " << text;
    const std::string warning = file.string() + ": warning: ";
    if (*c.cells) {
      EXPECT_NE(text.find(warning + c.cells), std::string::npos) << c.name << ": " << text;
      EXPECT_NE(text.find("can never be fed"), std::string::npos) << c.name << ": " << text;
    } else {
      EXPECT_EQ(text.find(warning), std::string::npos) << c.name << ": " << text;
    }
  }
}

TEST(Runner, CheckLevelPrintsTheWarning) {
  if (!test::HaveRunner()) GTEST_SKIP() << "runner not built";
  const test::TempDir dir("check");
  const auto file = dir.path / "under_entry.json";
  test::WriteFile(file, LevelSketch::Filled().Teleport(2, 1, 0, -1).Teleport(6, 3, -1, 0).Text());
  const std::string out = test::RunRunner("--check-level " + file.string() + " && echo passed");
  EXPECT_NE(out.find(file.string() + ": ok\n"), std::string::npos) << out;
  EXPECT_NE(out.find(file.string() + ": warning: cells 2,0 "), std::string::npos) << out;
  EXPECT_NE(out.find("passed"), std::string::npos) << "the check failed: " << out;
}

}  // namespace

