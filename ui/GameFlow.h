#pragma once
// The whole loop of a new player, headless, on the game's own scene and clock: start -> home ->
// map -> level 1's popup -> Play -> the level's goals completed through the board's goal path ->
// win popup -> map with level 2 open and its popup up. Each step prints one line; the result is
// 0 when every step was reached, 1 otherwise. `burstwood-run --flow` runs it.
#include <cstdint>
#include <iosfwd>

int RunHeadlessFlow(std::ostream& out, std::uint64_t seed);
