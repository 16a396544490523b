#pragma once
// Opens the play screen of a built-in level in a window (clicks on cells tap them) and runs it
// until the window is closed, or for `frames` frames when positive. Returns the exit status.
#include <cstdint>
#include <filesystem>

int PlayLevelInWindow(int level, std::uint64_t seed, int frames);
// The same for a level file (a test fixture or an edited level); a refused file ends with status 1.
int PlayLevelFileInWindow(const std::filesystem::path& file, std::uint64_t seed, int frames);
