#pragma once
// What play can run, beyond what the file format allows: a level file can be well-formed and
// still be one the game could never finish (no cell to play, a move count the move sums and the
// win bonus cannot take). The game's loaders and `--check-level` refuse such levels.
#include <cstddef>
#include <optional>
#include <string_view>

#include "core/LevelData.h"

namespace eng {
struct WebResult;
}

inline constexpr int kMaxLimitMove = 999;
// Level files larger than this are not read (a level of 81 cells is a few kilobytes).
inline constexpr std::size_t kMaxLevelFileBytes = 4u * 1024u * 1024u;

// Why the parsed level cannot be played, or nullopt when it can.
std::optional<LevelParseError> CheckPlayable(const LevelDataModule& level);

// ParseLevelData, then CheckPlayable: a record only for a level the game can run.
std::optional<LevelDataModule> ParsePlayableLevel(std::string_view text, std::string_view fileName,
                                                  LevelParseError* error = nullptr);

// A level store's answer to the download of `level`, as the game reads it: the record, or nullopt
// (logged) when the download failed or its file is unusable.
std::optional<LevelDataModule> ReadDownloadedLevel(const eng::WebResult& result, int level);
