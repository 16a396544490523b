// The heaviest move of the game: two rainbows side by side on a full board, resolved headless.
// Reports its CPU time, the frames it takes, the peak number of objects out of the pool, and the
// allocations per frame, both while the move resolves and on quiet frames with a warm pool.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <new>
#include <string>
#include <vector>

#include "board/BlockBase.h"
#include "board/Cell.h"
#include "board/GameplayControl.h"
#include "engine/Log.h"
#include "engine/Pool.h"
#include "engine/World.h"
#include "tests/LevelSketch.h"
#include "ui/Harness.h"

#include "CountingNew.h"

namespace {

// A full board of three colours laid so that no two neighbours match, with a red and a blue
// rainbow side by side in the middle.
std::string FullBoardWithTwoRainbows() {
  test::LevelSketch sketch = test::LevelSketch::Filled(3);
  sketch.Put(4, 4, "W4").Put(5, 4, "W0");
  sketch.moves = 50;
  sketch.targets = {"0_9_0_99_0", "1_0_0_0_0", "1_0_0_0_0", "1_0_0_0_0"};  // boxes: never met
  return sketch.Text();
}

struct MoveStats {
  std::vector<int> perFrame;  // allocations of each frame
  int frames = 0;
  int peakSpawned = 0;
  long long allocations = 0;
  int framesAllocating = 0;
};

MoveStats ResolveTap(Harness& h, int x, int y) {
  MoveStats s;
  auto& pool = h.world().pool();
  const long long before = gAllocations.load();
  h.Tap(x, y);
  for (; s.frames < 60 * 30; ++s.frames) {
    if (h.AcceptsTaps() || h.LevelOver()) break;
    const long long at = gAllocations.load();
    h.StepFrames(1);
    s.framesAllocating += gAllocations.load() != at;
    s.perFrame.push_back(static_cast<int>(gAllocations.load() - at));
    s.peakSpawned = std::max(s.peakSpawned, pool.SpawnedCount());
  }
  s.allocations = gAllocations.load() - before;
  return s;
}

// Puts two fresh rainbows back in the middle of the board.
bool PlaceRainbows(Harness& h) {
  GameplayControl& gc = h.control();
  for (int x : {4, 5}) {
    Cell* c = gc.GetCell(x, 4);
    if (c->block) h.world().pool().Despawn(c->block->gameObject);
    BlockBase* r = gc.CreateBlock(c->position(), BlockType::RAINBOW);
    if (!r) return false;
    r->SetBlockID(x == 4 ? 4 : 0);
    c->block = r;
    r->SetCellBase(c);
  }
  return true;
}

void BM_TwoRainbowsOnAFullBoard(benchmark::State& state) {
  eng::SetLogLevel(eng::LogLevel::Error);
  MoveStats last;
  for (auto _ : state) {
    state.PauseTiming();
    auto h = std::make_unique<Harness>();
    if (!h->LoadLevelText(FullBoardWithTwoRainbows(), "Level_bench.json") || !h->Start()) {
      state.SkipWithError("level refused");
      return;
    }
    h->RunUntilQuiet();
    state.ResumeTiming();
    last = ResolveTap(*h, 4, 4);
    state.PauseTiming();
    h.reset();
    state.ResumeTiming();
  }
  state.counters["frames"] = last.frames;
  state.counters["peakSpawned"] = last.peakSpawned;
  state.counters["allocsPerFrame"] = last.frames ? static_cast<double>(last.allocations) / last.frames : 0;
}
BENCHMARK(BM_TwoRainbowsOnAFullBoard)->Unit(benchmark::kMillisecond);

// The same move again in the same game, the pool already holding every object it needs; then
// quiet frames.
void BM_TwoRainbowsWarmPool(benchmark::State& state) {
  eng::SetLogLevel(eng::LogLevel::Error);
  Harness h;
  if (!h.LoadLevelText(FullBoardWithTwoRainbows(), "Level_bench.json") || !h.Start()) {
    state.SkipWithError("level refused");
    return;
  }
  h.RunUntilQuiet();
  ResolveTap(h, 4, 4);  // warms the pool
  MoveStats last;
  for (auto _ : state) {
    state.PauseTiming();
    h.RunUntilQuiet();
    if (!PlaceRainbows(h)) {
      state.SkipWithError("no rainbow template");
      return;
    }
    h.control().SetMoveCount(50);
    state.ResumeTiming();
    last = ResolveTap(h, 4, 4);
  }
  auto& pool = h.world().pool();
  state.counters["frames"] = last.frames;
  state.counters["peakSpawned"] = last.peakSpawned;
  state.counters["pooledObjects"] = pool.SpawnedCount() + pool.CachedCount();
  state.counters["framesAllocating"] = last.framesAllocating;
  // SPECIALS_BENCH_FRAMES=1 lists the allocations of each frame of the move (frame:count).
  if (std::getenv("SPECIALS_BENCH_FRAMES"))
    for (std::size_t i = 0; i < last.perFrame.size(); ++i) std::fprintf(stderr, "%zu:%d ", i, last.perFrame[i]);
  state.counters["allocsPerFrame"] = last.frames ? static_cast<double>(last.allocations) / last.frames : 0;
  // Quiet frames once the move is over.
  h.RunUntilQuiet();
  h.StepFrames(120);  // the settling, hint and match check run out
  const long long before = gAllocations.load();
  int framesWithAllocation = 0;
  for (int i = 0; i < 600; ++i) {
    const long long at = gAllocations.load();
    h.StepFrames(1);
    framesWithAllocation += gAllocations.load() != at;
  }
  state.counters["quietAllocsPerFrame"] = static_cast<double>(gAllocations.load() - before) / 600;
  // Quiet frames that allocate at all (the 3 s hint, a mascot clip change): out of 600.
  state.counters["quietFramesAllocating"] = framesWithAllocation;
}
BENCHMARK(BM_TwoRainbowsWarmPool)->Unit(benchmark::kMillisecond);

}  // namespace
