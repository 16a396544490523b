// Level files come from the level store and the editor: the parser must refuse anything malformed
// without crashing, and whatever it accepts must write and read back to the same record. The level
// parser reads the text itself; the general JSON library reading the same text must come to the
// same answer (the same record, or the same refusal in the same words).
#include <cstdint>
#include <cstdlib>
#include <string>

#include <nlohmann/json.hpp>

#include "core/LevelData.h"
#include "engine/Log.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const bool quiet = [] {
    eng::SetLogSink([](eng::LogLevel, const std::string&) {});
    return true;
  }();
  (void)quiet;
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  LevelParseError error;
  auto level = ParseLevelData(text, "fuzz", &error);

  LevelParseError generalError;
  std::optional<LevelDataModule> general;
  const nlohmann::json j = nlohmann::json::parse(text.begin(), text.end(), nullptr, false);
  if (j.is_discarded()) generalError = LevelParseError{"", "not JSON"};
  else general = LevelDataFromJson(j, "fuzz", &generalError);
  if (level.has_value() != general.has_value()) std::abort();
  if (level && !(*level == *general)) std::abort();
  if (!level && (error.member != generalError.member || error.reason != generalError.reason)) std::abort();

  if (!level) return 0;
  for (const auto& cell : level->cellsData) {
    if (!ParseCellPosition(cell.p) || !ParseCellKinds(cell.type) || !ParseSpawnRule(cell.i)) std::abort();
  }
  for (int k = 0; k < kGoalSlotCount; ++k) (void)level->Goal(k);
  const std::string written = WriteLevelData(*level);
  auto again = ParseLevelData(written, "fuzz-again");
  if (!again || !(*again == *level) || WriteLevelData(*again) != written) std::abort();
  return 0;
}
