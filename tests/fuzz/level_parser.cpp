// Level files come from the level store and the editor: the parser must refuse anything malformed
// without crashing, and whatever it accepts must write and read back to the same record.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "core/LevelData.h"
#include "engine/Log.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const bool quiet = [] {
    eng::SetLogSink([](eng::LogLevel, const std::string&) {});
    return true;
  }();
  (void)quiet;
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  auto level = ParseLevelData(text, "fuzz");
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
