#include "core/LevelLimits.h"

#include <string>

#include "engine/Log.h"

std::optional<LevelParseError> CheckPlayable(const LevelDataModule& level) {
  if (level.limitMove < 1 || level.limitMove > kMaxLimitMove)
    return LevelParseError{"limitMove", "is " + std::to_string(level.limitMove) + ", outside 1.." +
                                            std::to_string(kMaxLimitMove)};
  if (level.cellsData.empty()) return LevelParseError{"cellsData", "is empty: the level has no board"};
  bool playable = false;
  for (const auto& cell : level.cellsData) playable = playable || cell.Kinds().cellType != CellType::NOONE;
  if (!playable) return LevelParseError{"cellsData", "has no playable cell (every cell is a hole)"};
  return std::nullopt;
}

std::optional<LevelDataModule> ParsePlayableLevel(std::string_view text, std::string_view fileName,
                                                  LevelParseError* error) {
  auto level = ParseLevelData(text, fileName, error);
  if (!level) return std::nullopt;
  if (auto why = CheckPlayable(*level)) {
    eng::LogWarning("Level file ", fileName, " cannot be played: ", why->member, ": ", why->reason);
    if (error) *error = std::move(*why);
    return std::nullopt;
  }
  return level;
}
