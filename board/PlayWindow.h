#pragma once
// Opens the play screen of a built-in level in a window (clicks on cells tap them) and runs it
// until the window is closed, or for `frames` frames when positive. Returns the exit status.
#include <cstdint>

int PlayLevelInWindow(int level, std::uint64_t seed, int frames);
