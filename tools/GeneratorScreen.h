#pragma once
// The test level generator's developer screen in a window: its 7 by 7 grid drawn with the block
// sprites, A and B insert lines. Runs until the window is closed, or `frames` frames when positive;
// returns the exit status. The window comes from the program (tools link no window back end);
// none: no display.
#include <cstdint>
#include <memory>

#include "engine/Platform.h"

int RunGeneratorScreen(std::unique_ptr<eng::Platform> window, std::uint64_t seed, int frames);
