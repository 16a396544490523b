// The board's costs, headless: a tap on a group of 10 settled to a quiet board (frames included),
// the group search over all 81 cells, and whole greedy games of level 1.
//
//   frames_per_cpu_second: game frames simulated per second of CPU; 60 / it is the CPU time per
//   second of game time.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <new>

#include "board/BlockBase.h"
#include "board/Cell.h"
#include "board/GameplayControl.h"
#include "core/GameManager.h"
#include "engine/Log.h"
#include "engine/Pool.h"
#include "tests/LevelSketch.h"
#include "ui/Harness.h"

#include "CountingNew.h"

namespace {

// A full board without groups except one of 10 blocks of colour 0 along the two bottom rows.
std::string GroupOfTenLevel() {
  test::LevelSketch sketch = test::LevelSketch::Filled();
  for (int x = 0; x < 9; ++x) sketch.Put(x, 0, "0");
  sketch.Put(0, 1, "0");
  sketch.moves = 30;
  sketch.targets = {"1_0_1_20_0", "1_0_1_0_0", "1_0_1_0_0", "1_0_1_0_0"};
  return sketch.Text();
}

void TapGroupOfTenToQuiet(benchmark::State& state) {
  eng::SetLogLevel(eng::LogLevel::Error);
  const std::string text = GroupOfTenLevel();
  Harness h;
  std::int64_t frames = 0;
  for (auto _ : state) {
    state.PauseTiming();
    h.world().pool().ClearAll();
    h.LoadLevelText(text, "bench.json", 1);
    h.Start();
    state.ResumeTiming();
    h.Tap(0, 0);
    h.StepFrames(1);
    const int n = h.RunUntilQuiet();
    frames += 1 + n;
  }
  state.counters["frames_per_settle"] = benchmark::Counter(static_cast<double>(frames), benchmark::Counter::kAvgIterations);
  state.counters["frames_per_cpu_second"] = benchmark::Counter(static_cast<double>(frames), benchmark::Counter::kIsRate);
}
BENCHMARK(TapGroupOfTenToQuiet)->Unit(benchmark::kMicrosecond);

void GetListBlockMatchAllCells(benchmark::State& state) {
  eng::SetLogLevel(eng::LogLevel::Error);
  Harness h;
  h.LoadLevel(1);
  h.Start();
  h.RunUntilQuiet();
  auto& cells = h.control().listAllCells;
  for (auto _ : state) {
    int groups = 0;
    for (Cell* c : cells) groups += c->GetListBlockMatch() ? 1 : 0;
    benchmark::DoNotOptimize(groups);
  }
}
BENCHMARK(GetListBlockMatchAllCells)->Unit(benchmark::kMicrosecond);

// The same on a board of one colour: the largest groups there are.
void GetListBlockMatchOneColour(benchmark::State& state) {
  eng::SetLogLevel(eng::LogLevel::Error);
  Harness h;
  h.LoadLevel(1);
  h.Start();
  h.RunUntilQuiet();
  auto& cells = h.control().listAllCells;
  for (Cell* c : cells)
    if (c->block) c->block->SetBlockID(0);
  for (auto _ : state) {
    int groups = 0;
    for (Cell* c : cells) groups += c->GetListBlockMatch() ? 1 : 0;
    benchmark::DoNotOptimize(groups);
  }
}
BENCHMARK(GetListBlockMatchOneColour)->Unit(benchmark::kMicrosecond);

// Frames of a quiet board waiting for the player (the hint pulses every 3 s): the steady state.
void IdleFrames(benchmark::State& state) {
  eng::SetLogLevel(eng::LogLevel::Error);
  Harness h;
  h.LoadLevel(1);
  h.Start();
  h.RunUntilQuiet();
  h.StepFrames(600);  // past the first hints
  CountAllocationsPerIteration(state, "allocations_per_frame", [&] { h.StepFrames(1); });
}
BENCHMARK(IdleFrames)->Unit(benchmark::kMicrosecond);

// The frames of a settle after a tap, as allocations per frame.
void AllocationsPerSettleFrame(benchmark::State& state) {
  eng::SetLogLevel(eng::LogLevel::Error);
  const std::string text = GroupOfTenLevel();
  Harness h;
  std::int64_t frames = 0, allocations = 0;
  for (auto _ : state) {
    h.world().pool().ClearAll();
    h.LoadLevelText(text, "bench.json", 1);
    h.Start();
    h.RunUntilQuiet();
    const std::int64_t before = gAllocations.load();
    h.Tap(0, 0);
    h.StepFrames(1);
    frames += 1 + h.RunUntilQuiet();
    allocations += gAllocations.load() - before;
  }
  state.counters["allocations_per_frame"] =
      benchmark::Counter(static_cast<double>(allocations) / static_cast<double>(frames ? frames : 1));
}
BENCHMARK(AllocationsPerSettleFrame)->Unit(benchmark::kMillisecond);

// One greedy game of level 1 per iteration, in one long-lived world (as the simulator plays).
void GreedyGameLevel1(benchmark::State& state) {
  eng::SetLogLevel(eng::LogLevel::Error);
  Harness h;
  std::int64_t frames = 0, taps = 0;
  for (auto _ : state) {
    h.world().pool().ClearAll();
    h.LoadLevel(1);
    h.Start();
    const Harness::PlayResult r = h.PlayGreedy();
    frames += r.frames;
    taps += r.taps;
  }
  state.counters["games_per_second"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
  state.counters["frames_per_game"] = benchmark::Counter(static_cast<double>(frames), benchmark::Counter::kAvgIterations);
  state.counters["taps_per_game"] = benchmark::Counter(static_cast<double>(taps), benchmark::Counter::kAvgIterations);
}
BENCHMARK(GreedyGameLevel1)->Unit(benchmark::kMillisecond);

// A whole game including building the world (templates, play screen).
void GreedyGameLevel1FreshWorld(benchmark::State& state) {
  eng::SetLogLevel(eng::LogLevel::Error);
  for (auto _ : state) {
    Harness h;
    h.LoadLevel(1);
    h.Start();
    benchmark::DoNotOptimize(h.PlayGreedy());
  }
  state.counters["games_per_second"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(GreedyGameLevel1FreshWorld)->Unit(benchmark::kMillisecond);

}  // namespace
