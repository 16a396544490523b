// Cost of reading and writing level files and the save record (the level popup waits on a parse).
#include <fstream>
#include <sstream>
#include <string>

#include <benchmark/benchmark.h>

#include "core/DataSaveModule.h"
#include "core/LevelData.h"

namespace {

// Times the text conversions alone: each benchmark builds its input before the timed loop, so the
// disk read and the opposite conversion stay out of the figures, and DoNotOptimize keeps the
// unused results from being dropped.
std::string BuiltInLevel(int n) {
  std::ifstream in(std::string(BURSTWOOD_ASSETS_DIR) + "/Levels/Level_" + std::to_string(n) + ".json");
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

void BM_ParseLevel(benchmark::State& state) {
  const std::string text = BuiltInLevel(24);  // a full 9 by 9 board
  for (auto _ : state) benchmark::DoNotOptimize(ParseLevelData(text, "Level_24"));
  // Iterations times the text's length lets the library report bytes per second.
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_ParseLevel);

void BM_WriteLevel(benchmark::State& state) {
  const auto level = ParseLevelData(BuiltInLevel(24), "Level_24");
  for (auto _ : state) benchmark::DoNotOptimize(WriteLevelData(*level));
}
BENCHMARK(BM_WriteLevel);

void BM_ReadSaveRecord(benchmark::State& state) {
  DataSaveModule r = DataSaveModule::Fresh();
  // Entries 1 to 299 cycle through 1, 2, 3, 0: entry 4 gets 0, entry 299 gets 3.
  for (int k = 1; k < 300; ++k) r.listLevelStars[k] = k % 4;
  const std::string text = WriteDataSave(r);
  for (auto _ : state) benchmark::DoNotOptimize(ReadDataSave(text));
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_ReadSaveRecord);

// Writes the fresh record without the star entries added for the read, so the two times cover
// different amounts of data.
void BM_WriteSaveRecord(benchmark::State& state) {
  const DataSaveModule r = DataSaveModule::Fresh();
  for (auto _ : state) benchmark::DoNotOptimize(WriteDataSave(r));
}
BENCHMARK(BM_WriteSaveRecord);

}  // namespace
