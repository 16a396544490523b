// What the simulator costs: games per second of the goal-aware greedy on level 1 in a long-lived
// world and in a fresh world per game, the same on 1 to all cores (one world per thread), the
// allocations per frame of whole games in a reused world, and what copying a game state costs
// for the lookahead: one replay of a game's taps, against building a world or forking the process.
//
//   build/release/bench/bench_sim
#include <benchmark/benchmark.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <new>
#include <thread>
#include <vector>

#include "engine/Log.h"
#include "engine/World.h"
#include "ui/Harness.h"
#include "ui/PlayPolicy.h"

#include "CountingNew.h"

namespace {

const LevelSource kLevel1{1, {}, {}};
constexpr int kBuiltInLevels = 77;  // assets/Levels; a number past the last is skipped

// One greedy game of level 1 per iteration in one world per thread, reused from game to game as
// the simulator's workers do. games_per_second is per thread.
void SimGreedyLevel1(benchmark::State& state) {
  eng::SetLogLevel(eng::LogLevel::Error);
  Harness h;
  PolicyPlayer player(PolicyKind::Greedy);
  std::uint64_t seed = 1 + static_cast<std::uint64_t>(state.thread_index()) * 1000003;
  std::int64_t frames = 0;
  for (auto _ : state) {
    const GameResult r = player.PlayGame(h, kLevel1, seed++);
    frames += r.frames;
  }
  state.counters["games_per_second"] =
      benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
  state.counters["frames_per_game"] =
      benchmark::Counter(static_cast<double>(frames), benchmark::Counter::kAvgIterations);
}
BENCHMARK(SimGreedyLevel1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(SimGreedyLevel1)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->ThreadRange(2, 8)
    ->Threads(static_cast<int>(std::max(1u, std::thread::hardware_concurrency())));

// The same with a world built for every game.
void SimGreedyLevel1FreshWorld(benchmark::State& state) {
  eng::SetLogLevel(eng::LogLevel::Error);
  std::uint64_t seed = 1;
  for (auto _ : state) {
    HarnessOptions o;
    o.seed = seed;
    Harness h(std::move(o));
    PolicyPlayer player(PolicyKind::Greedy);
    benchmark::DoNotOptimize(player.PlayGame(h, kLevel1, seed++));
  }
  state.counters["games_per_second"] =
      benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(SimGreedyLevel1FreshWorld)->Unit(benchmark::kMillisecond);

// Allocations of whole games of level `range(0)` in a reused world, after `range(1)` games: the
// level's set-up, then per frame of play (taps, clears, refills, the win or loss sequence), and the
// share of play frames that allocate at all. A few games fill the pool; the long warm-up also fills
// what grows only now and then (the headless sound log, the lists of rarely used pieces), so it
// shows the steady state of a simulator worker. The frames are played as PolicyPlayer::Run plays them
// with the greedy policy (its choice through the same public listing), so each frame is counted.
void SimAllocationsPerFrame(benchmark::State& state) {
  eng::SetLogLevel(eng::LogLevel::Error);
  const LevelSource level{static_cast<int>(state.range(0)), {}, {}};
  Harness h;
  PolicyPlayer player(PolicyKind::Greedy);
  std::vector<TapOption> options;
  ListTapOptions(h, options, true);  // the list's room is made here, as the player's is in its first game
  for (std::int64_t s = 1; s <= state.range(1); ++s)
    if (!player.PlayGame(h, level, static_cast<std::uint64_t>(s)).loaded) {
      state.SkipWithError("the level does not load");
      return;
    }
  std::int64_t frames = 0, allocatingFrames = 0, atStart = 0, inPlay = 0;
  std::uint64_t seed = 1000;
  for (auto _ : state) {
    const std::int64_t before = gAllocations.load();
    ResetForGame(h, seed++);
    LoadLevelSource(h, level);
    h.Start();
    atStart += gAllocations.load() - before;
    for (int frame = 0; frame < PolicyPlayer::kMaxFrames && !h.LevelOver(); ++frame) {
      const std::int64_t frameStart = gAllocations.load();
      if (h.AcceptsTaps())
        if (const std::optional<Harness::Move> m = GreedyChoice(h, options)) h.Tap(m->x, m->y);
      h.world().Step();
      const std::int64_t n = gAllocations.load() - frameStart;
      inPlay += n;
      allocatingFrames += n > 0;
      ++frames;
    }
  }
  const double games = static_cast<double>(state.iterations());
  const double playFrames = static_cast<double>(frames ? frames : 1);
  state.counters["allocations_at_start"] = benchmark::Counter(static_cast<double>(atStart) / games);
  state.counters["allocations_per_play_frame"] = benchmark::Counter(static_cast<double>(inPlay) / playFrames);
  state.counters["allocating_frames_share"] = benchmark::Counter(static_cast<double>(allocatingFrames) / playFrames);
  state.counters["play_frames_per_game"] = benchmark::Counter(static_cast<double>(frames) / games);
}
// The first levels, then levels of obstacles, creatures and bosses.
BENCHMARK(SimAllocationsPerFrame)
    ->ArgsProduct({{1, 13, 28, 45, 60, 72}, {5, 200}})
    ->ArgNames({"level", "warmup"})
    ->Unit(benchmark::kMillisecond);
// Every built-in level after the long warm-up, 50 games each (a quarter of an hour on one core):
//   bench_sim --benchmark_filter=SimAllocationsEveryLevel
BENCHMARK(SimAllocationsPerFrame)
    ->Name("SimAllocationsEveryLevel")
    ->ArgsProduct({benchmark::CreateDenseRange(1, kBuiltInLevels, 1), {200}})
    ->ArgNames({"level", "warmup"})
    ->Iterations(50)
    ->Unit(benchmark::kMillisecond);

// Frames of a quiet board waiting for the next tap in a reused world: the steady state.
void SimIdleFramesAllocations(benchmark::State& state) {
  eng::SetLogLevel(eng::LogLevel::Error);
  Harness h;
  PolicyPlayer player(PolicyKind::Greedy);
  for (std::uint64_t s = 1; s <= 3; ++s) player.PlayGame(h, kLevel1, s);
  ResetForGame(h, 9);
  LoadLevelSource(h, kLevel1);
  h.Start();
  h.RunUntilQuiet();
  h.StepFrames(600);
  CountAllocationsPerIteration(state, "allocations_per_frame", [&] { h.StepFrames(1); });
}
BENCHMARK(SimIdleFramesAllocations)->Unit(benchmark::kMicrosecond);

// The lookahead's copy of a game state: a replay of the first `range(0)` greedy taps of level 13
// from its start in a reused world (what each play-out does before its candidate).
void LookaheadReplayPrefix(benchmark::State& state) {
  eng::SetLogLevel(eng::LogLevel::Error);
  const LevelSource level{13, {}, {}};
  Harness h;
  PolicyPlayer player(PolicyKind::Greedy);
  std::vector<TimedTap> taps;
  player.PlayGame(h, level, 3, PolicyPlayer::kMaxFrames, &taps);
  const std::size_t n = std::min(taps.size(), static_cast<std::size_t>(state.range(0)));
  const int until = n < taps.size() ? taps[n].frame : taps.back().frame + 1;
  for (auto _ : state) {
    ResetForGame(h, 3);
    LoadLevelSource(h, level);
    h.Start();
    std::size_t next = 0;
    for (int frame = 0; frame < until; ++frame) {
      if (next < n && taps[next].frame == frame) {
        h.Tap(taps[next].move.x, taps[next].move.y);
        ++next;
      }
      h.world().Step();
    }
    benchmark::DoNotOptimize(h.AcceptsTaps());
  }
  state.counters["taps_replayed"] = static_cast<double>(n);
}
BENCHMARK(LookaheadReplayPrefix)->Arg(0)->Arg(5)->Arg(10)->Arg(20)->Unit(benchmark::kMicrosecond);

// The other ways to copy a state, for comparison: a world built from nothing (the templates and
// the play screen), and a fork of this process with a world in it (the child ends at once).
void CopyByNewWorld(benchmark::State& state) {
  eng::SetLogLevel(eng::LogLevel::Error);
  for (auto _ : state) {
    Harness h;
    benchmark::DoNotOptimize(h.AcceptsTaps());
  }
}
BENCHMARK(CopyByNewWorld)->Unit(benchmark::kMicrosecond);

void CopyByFork(benchmark::State& state) {
  eng::SetLogLevel(eng::LogLevel::Error);
  Harness h;
  PolicyPlayer player(PolicyKind::Greedy);
  player.PlayGame(h, LevelSource{13, {}, {}}, 3);
  for (auto _ : state) {
    const pid_t child = fork();
    if (child == 0) _exit(0);
    int status = 0;
    waitpid(child, &status, 0);
  }
}
BENCHMARK(CopyByFork)->Unit(benchmark::kMicrosecond)->UseRealTime();

}  // namespace
