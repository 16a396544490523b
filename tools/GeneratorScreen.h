#pragma once
// The test level generator's developer screen in a window: its 7 by 7 grid drawn with the block
// sprites, A and B insert lines. Runs until the window is closed, or `frames` frames when positive;
// returns the exit status.
#include <cstdint>

int RunGeneratorScreen(std::uint64_t seed, int frames);
