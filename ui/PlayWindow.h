#pragma once
// Opens the play screen of a built-in level in a window (clicks on cells tap them) and runs it
// until the window is closed, or for `frames` frames when positive. Returns the exit status.
#include <cstdint>
#include <filesystem>
#include <vector>

#include "blocks/BoosterDatabase.h"

// `boosters` go into the booster slots when the level starts (developer option --give-booster).
struct WindowBooster {
  int slot = 0;
  BoosterType type = BoosterType::HAMMER;
};
int PlayLevelInWindow(int level, std::uint64_t seed, int frames, const std::vector<WindowBooster>& boosters = {});
// The same for a level file (a test fixture or an edited level); a refused file ends with status 1.
int PlayLevelFileInWindow(const std::filesystem::path& file, std::uint64_t seed, int frames,
                          const std::vector<WindowBooster>& boosters = {});
