/*
 * Decides whether a well-formed level can be played and puts that test behind the strict parser. A
 * successful download's body goes through ParsePlayableLevel, which calls ParseLevelData and then
 * CheckPlayable; a refusal at either step is logged and comes back as nullopt.
 */
#include "core/LevelLimits.h"

#include <string>

#include "engine/Log.h"
#include "engine/Web.h"

std::optional<LevelParseError> CheckPlayable(const LevelDataModule& level) {
  if (level.limitMove < 1 || level.limitMove > kMaxLimitMove)
    return LevelParseError{"limitMove", "is " + std::to_string(level.limitMove) + ", outside 1.." +
                                            std::to_string(kMaxLimitMove)};
  if (level.cellsData.empty()) return LevelParseError{"cellsData", "is empty: the level has no board"};
  bool playable = false;
  // One cell of another kind than NOONE is enough. Kinds() gives NOONE for text it cannot decode,
  // so such a cell counts as a hole.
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
    // Comes after the log line, because the move empties `why`.
    if (error) *error = std::move(*why);
    return std::nullopt;
  }
  return level;
}

std::optional<LevelDataModule> ReadDownloadedLevel(const eng::WebResult& result, int level) {
  if (!result.ok()) {
    eng::LogWarning("GameManager: download of level ", level, " failed (",
                    result.error.empty() ? "status " + std::to_string(result.status) : result.error,
                    "); using the built-in file");
    // Loading the built-in file is left to the caller, who learns of the failure only through
    // nullopt.
    return std::nullopt;
  }
  auto record = ParsePlayableLevel(result.body, "level store " + LevelOnlinePath(level));
  if (!record) eng::LogWarning("GameManager: downloaded level ", level, " unusable; using the built-in file");
  return record;
}

