// burstwood's options: each is read the same way whichever screen the game opens.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "app/lib/DevKeys.h"
#include "board/Cell.h"
#include "board/GameplayControl.h"
#include "obstacles/BossBig.h"
#include "app/lib/GameOptions.h"
#include "core/GameManager.h"
#include "engine/Input.h"
#include "services/AnalyticsTransport.h"
#include "ui/Harness.h"
#include "TestSupport.h"

namespace {

using Mode = GameOptions::Mode;

// One way to choose a mode: `args` select it and `mode` is what the parser must then report. Tests
// join `args` with further options and count the warnings, so `args` itself has to parse without
// one.
struct ModeCase {
  const char* name;
  std::vector<std::string> args;
  Mode mode;
};

// The first entry gives no arguments, so it also pins the mode that applies by default.
const std::vector<ModeCase> kModes = {
    {"the whole game", {}, Mode::Game},
    {"a built-in level", {"--level", "7"}, Mode::Level},
    {"a level file", {"--level-file", "some/level.json"}, Mode::LevelFile},
};

// `a` is taken by value and extended, so the shared tables stay unchanged. The order of the
// parameters is the order on the command line.
std::vector<std::string> Join(std::vector<std::string> a, const std::vector<std::string>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

TEST(GameOptions, EveryOptionIsReadInEveryModeWhereverItStands) {
  // The list begins and ends with a switch that takes no value. With the options first,
  // `--dev-keys` stands right before `--level 7`, so a switch that swallowed its neighbour would
  // lose the mode and fail here.
  const std::vector<std::string> all = {"--headless",       "--frames", "120",          "--seed", "42", "--window",
                                        "1280x720",         "--data-dir", "/tmp/d", "--dev-keys"};
  for (const ModeCase& m : kModes) {
    for (const bool optionsFirst : {false, true}) {
      SCOPED_TRACE(std::string(m.name) + (optionsFirst ? ", options first" : ", mode first"));
      const GameOptions o = ParseGameOptions(optionsFirst ? Join(all, m.args) : Join(m.args, all));
      EXPECT_EQ(o.mode(), m.mode);
      EXPECT_TRUE(o.headless);
      EXPECT_EQ(o.frames, 120);
      EXPECT_EQ(o.seed, 42u);
      EXPECT_EQ(o.width, 1280);
      EXPECT_EQ(o.height, 720);
      EXPECT_EQ(o.dataDir, "/tmp/d");
      EXPECT_TRUE(o.devKeys);
      // The streamed text is evaluated only when the check fails, that is when there is a warning,
      // so `front()` is not called on an empty list.
      EXPECT_TRUE(o.warnings.empty()) << o.warnings.front();
    }
  }
}

// Here the window is taller than wide, while the test before has it wider than tall, so a parser
// that swapped or sorted the two sides would fail one of them.
TEST(GameOptions, ValuesAfterAnEqualsSignToo) {
  const GameOptions o = ParseGameOptions({"--level=3", "--window=720x1280", "--data-dir=/x", "--seed=5", "--frames=9"});
  EXPECT_EQ(o.mode(), Mode::Level);
  EXPECT_EQ(o.level, 3);
  EXPECT_EQ(o.width, 720);
  EXPECT_EQ(o.height, 1280);
  EXPECT_EQ(o.dataDir, "/x");
  EXPECT_EQ(o.seed, 5u);
  EXPECT_EQ(o.frames, 9);
}

TEST(GameOptions, BadValuesAreReportedAndTheDefaultsKept) {
  struct Case {
    std::vector<std::string> args;
    const char* warning;
  };
  // Each entry must give one warning. `20x20` is well formed but refused for its size,
  // `720x1280x3` for what follows a good size, and 0 and 2000 lie on either side of the accepted
  // level numbers. A lone `--frames` ends the command line, so there is nothing to take as its
  // value.
  const std::vector<Case> cases = {
      {{"--window", "720"}, "--window wants WIDTHxHEIGHT"},
      {{"--window", "20x20"}, "--window wants WIDTHxHEIGHT"},
      {{"--window", "720x1280x3"}, "--window wants WIDTHxHEIGHT"},
      {{"--frames", "-1"}, "--frames wants a whole number"},
      {{"--frames"}, "--frames wants a whole number"},
      {{"--seed", "x"}, "--seed wants a whole number"},
      {{"--level", "0"}, "--level wants a level number"},
      {{"--level", "2000"}, "--level wants a level number"},
      {{"--data-dir"}, "--data-dir wants a folder"},
      {{"--data-dir="}, "--data-dir wants a folder"},
      {{"--level-file"}, "--level-file wants a level file"},
      {{"--fullscreen"}, "unknown option --fullscreen skipped"},
  };
  // The expected values come from a fresh object, so the test holds no copy of the defaults and
  // keeps working when one changes.
  const GameOptions defaults;
  for (const Case& c : cases) {
    for (const ModeCase& m : kModes) {
      SCOPED_TRACE(c.args.front() + " in " + m.name);
      // The mode's arguments go first, so a bad value meets a mode already chosen. `--level 7
      // --level 0` must stay in level mode, and `--level 0` after a level file must not replace
      // the file.
      const GameOptions o = ParseGameOptions(Join(m.args, c.args));
      // This one stops the test on failure, because the next line reads the first warning.
      ASSERT_EQ(o.warnings.size(), 1u);
      // `rfind` with position 0 can match only at the start, so this is a test for a prefix; the
      // rest of the message may vary.
      EXPECT_EQ(o.warnings[0].rfind(c.warning, 0), 0u) << o.warnings[0];
      EXPECT_EQ(o.mode(), m.mode);
      EXPECT_EQ(o.width, defaults.width);
      EXPECT_EQ(o.height, defaults.height);
      EXPECT_EQ(o.frames, defaults.frames);
      EXPECT_EQ(o.seed, defaults.seed);
      EXPECT_EQ(o.dataDir, defaults.dataDir);
    }
  }
}

// The later choice clears the earlier one instead of merely outranking it: the level number goes
// back to 0 and the file name becomes empty.
TEST(GameOptions, TheLastLevelGivenIsPlayedAndTheOtherReported) {
  const GameOptions file = ParseGameOptions({"--level", "4", "--level-file", "a.json"});
  EXPECT_EQ(file.mode(), Mode::LevelFile);
  EXPECT_EQ(file.level, 0);
  ASSERT_EQ(file.warnings.size(), 1u);
  const GameOptions level = ParseGameOptions({"--level-file", "a.json", "--level", "4"});
  EXPECT_EQ(level.mode(), Mode::Level);
  EXPECT_TRUE(level.levelFile.empty());
  ASSERT_EQ(level.warnings.size(), 1u);
}

// A booster is written as slot, comma, type, where the type is a name or its number. The list
// keeps the order of the command line, so slot 1 comes before slot 0. Slot 2, type 7, an unknown
// name and a missing slot each give a warning and no booster.
TEST(GameOptions, BoostersGoToTheSlotsOfALevelsOwnScreen) {
  const GameOptions level = ParseGameOptions({"--level", "3", "--give-booster", "1,HAMMER", "--give-booster=0,6"});
  ASSERT_EQ(level.boosters.size(), 2u);
  EXPECT_EQ(level.boosters[0].slot, 1);
  EXPECT_EQ(level.boosters[0].type, BoosterType::HAMMER);
  EXPECT_EQ(level.boosters[1].slot, 0);
  EXPECT_EQ(level.boosters[1].type, static_cast<BoosterType>(6));
  EXPECT_TRUE(level.warnings.empty());
  for (const char* bad : {"2,HAMMER", "1,NOTHING", "1,7", "HAMMER", ""}) {
    SCOPED_TRACE(bad);
    const GameOptions o = ParseGameOptions({"--level", "3", "--give-booster", bad});
    EXPECT_TRUE(o.boosters.empty());
    EXPECT_EQ(o.warnings.size(), 1u);
  }
  // The whole game starts its levels from the map, where the level popup's gift fills the slots.
  const GameOptions game = ParseGameOptions({"--give-booster", "1,HAMMER"});
  EXPECT_TRUE(game.boosters.empty());
  ASSERT_EQ(game.warnings.size(), 1u);
}

// ---- The developer keys on the play screen of one level ----

TEST(DevKeys, F2WinsAndF3LosesTheLevelOnItsOwnScreen) {
  struct Case {
    eng::Key key;
    GameState after;  // F3 first brings the continue offer
  };
  for (const Case& c : {Case{eng::Key::F2, GameState::Win}, Case{eng::Key::F3, GameState::MoreMove}}) {
    SCOPED_TRACE(c.key == eng::Key::F2 ? "F2" : "F3");
    Harness h;
    // No command line is parsed here, so the component that listens to the keys is put into the
    // world by hand.
    h.world().Create("DevKeys")->AddComponent<DevKeys>();
    ASSERT_TRUE(h.LoadLevel(1));
    ASSERT_TRUE(h.Start());
    // The board comes to rest first, so that the state read below is the answer to the key and not
    // a part of the level's start.
    h.RunUntilQuiet();
    h.world().input().KeyDown(c.key);
    h.StepFrames(2);
    EXPECT_EQ(GameManager::state(), c.after) << GameStateName(GameManager::state());
  }
}

// The run without the component is the control: it shows that the boss does not begin an attack by
// itself in these frames. An attack closes the board to taps, so `canClick` must be the opposite
// of `devKeys`.
TEST(DevKeys, AMakesTheBigBossAttackOnlyWithTheDeveloperKeys) {
  for (bool devKeys : {false, true}) {
    SCOPED_TRACE(devKeys ? "--dev-keys" : "without");
    Harness h;
    if (devKeys) h.world().Create("DevKeys")->AddComponent<DevKeys>();
    ASSERT_TRUE(h.LoadLevel(72));
    ASSERT_TRUE(h.Start());
    h.RunUntilQuiet();
    BossBig* boss = nullptr;
    for (Cell* c : h.control().listAllCells)
      if (auto* b = dynamic_cast<BossBig*>(c->cellItemBase)) boss = b;
    // The boss is dereferenced below, so a level without one has to end the test here.
    ASSERT_NE(boss, nullptr);
    h.world().input().KeyDown(eng::Key::A);
    h.StepFrames(2);
    EXPECT_EQ(boss->isAttacking, devKeys);
    EXPECT_EQ(h.control().canClick(), !devKeys);
  }
}

// ---- The program itself ----

#ifdef BURSTWOOD_BIN_DIR
// Runs this build's burstwood headless with `args`; its exit status.
int RunGame(const std::string& args, const std::filesystem::path& trace) {
  // The assignment before the command sets the variable for that one process only. Both output
  // streams are dropped, which leaves the exit status, the trace and the data folder as the
  // evidence to check.
  const std::string cmd = "BURSTWOOD_UI_TRACE=" + trace.string() + " " + std::string(BURSTWOOD_BIN_DIR) +
                          "/burstwood --headless " + args + " >/dev/null 2>&1";
  // On POSIX systems this is a wait status, not the bare exit code: a program that exits with 1
  // gives 256. Compare it with 0 only.
  return std::system(cmd.c_str());
}

TEST(Burstwood, EveryModeUsesTheDataFolderAndWritesTheTrace) {
  const std::string levelFile = std::string(BURSTWOOD_FIXTURES_DIR) + "/game/Levels/Level_1.json";
  struct Case {
    const char* name;
    std::string args;
    const char* traced;  // a line the trace must hold
  };
  // RunGame waits until the program ends, so each case limits its number of frames.
  const std::vector<Case> cases = {
      {"the whole game", "--frames 30", "started"},
      {"a built-in level", "--level 1 --frames 30", "play level 1"},
      {"a level file", "--level-file " + levelFile + " --frames 30", "play level 1"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const test::TempDir dir("burstwood");
    // The folder does not exist yet, so finding it after the run proves that the program created
    // it.
    const auto data = dir.path / "data";
    const std::string args = c.args + " --seed 3 --dev-keys --window 720x1280 --data-dir " + data.string();
    ASSERT_EQ(RunGame(args, dir.path / "trace"), 0);
    EXPECT_NE(test::ReadFile(dir.path / "trace").find(c.traced), std::string::npos) << test::ReadFile(dir.path / "trace");
    EXPECT_TRUE(std::filesystem::is_directory(data));
  }
  // A level screen writes the level's start into the folder's analytics, as the game would.
  const test::TempDir dir("burstwood");
  // This time the existing temporary folder is itself the data folder, and the trace is written
  // beside the analytics file.
  ASSERT_EQ(RunGame("--level 2 --frames 30 --data-dir " + dir.path.string(), dir.path / "trace"), 0);
  const auto events = JsonLinesAnalytics::ReadFile(dir.path / JsonLinesAnalytics::kFileName);
  ASSERT_FALSE(events.empty());
  // Reading the front entry also checks the order: nothing may be recorded before the level's
  // start.
  EXPECT_EQ(events.front().name, "Level_Start");
  EXPECT_EQ(events.front().parameters, (std::vector<AnalyticsParam>{{"Level", std::int64_t{2}}}));
}
#endif

}  // namespace
