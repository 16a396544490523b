#pragma once
// The whole loop of a new player, headless, on the game's own scene and clock: start -> home ->
// map -> level 1's popup -> Play -> level 1 played to its end with the greedy policy's taps ->
// win popup -> map with level 2 open and its popup up. Each step prints one line; the result is
// 0 when every step was reached, 1 otherwise (a lost level 1 is a failed step). `burstwood-run
// --flow` runs it.
#include <cstdint>
#include <filesystem>
#include <iosfwd>

// dataDir empty: a fresh temporary folder, a new player; otherwise the game's data folder, kept
// (the save record, settings and analytics as the game writes them).
int RunHeadlessFlow(std::ostream& out, std::uint64_t seed, const std::filesystem::path& dataDir = {});
