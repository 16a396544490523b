#pragma once
// The options of `burstwood`, read the same way whichever screen it opens: the whole game, or the
// play screen of one level (built-in or from a file). Every option applies to both.
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "blocks/BoosterDatabase.h"

struct GameOptions {
  enum class Mode { Game, Level, LevelFile };

  bool headless = false;
  int frames = 0;  // 0: until the window is closed (headless: a default run)
  std::uint64_t seed = 1;
  int width = 540, height = 960;
  std::filesystem::path dataDir;  // empty: the default folder of the mode
  bool devKeys = false;
  int level = 0;                    // > 0: the play screen of this level only
  std::filesystem::path levelFile;  // non-empty: the play screen of this level file only
  // Given to the booster slots when the level starts (--give-booster SLOT,TYPE; a developer's
  // option of the play screen of one level).
  struct Booster {
    int slot = 0;
    BoosterType type = BoosterType::HAMMER;
  };
  std::vector<Booster> boosters;
  bool generator = false;  // the test level generator's own screen
  bool help = false;
  // One line per option that was refused or skipped (the run goes on without it).
  std::vector<std::string> warnings;

  Mode mode() const { return !levelFile.empty() ? Mode::LevelFile : level > 0 ? Mode::Level : Mode::Game; }
};

// Options it does not know, or values it cannot use, are reported in `warnings` and skipped, so
// scripts written for later versions still run. "--name value" and "--name=value" both work.
GameOptions ParseGameOptions(const std::vector<std::string>& args);
