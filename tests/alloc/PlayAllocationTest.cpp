// Play in a reused world allocates nothing once the world has warmed up: the frames of whole
// games (taps, clears, refills, the big boss's hits and attacks, the end) are counted with a
// replaced operator new. Allocation counts do not depend on timing, so the test is exact. It has a
// program of its own, as the replacement covers the whole program.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <new>
#include <vector>

#include "engine/Log.h"
#include "engine/World.h"
#include "ui/Harness.h"
#include "ui/PlayPolicy.h"

#if defined(__SANITIZE_ADDRESS__)
#define BURSTWOOD_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define BURSTWOOD_ASAN 1
#endif
#endif

namespace {
thread_local std::int64_t tAllocations = 0;
}  // namespace

// The address sanitizer brings its own operator new; there the test is skipped.
#ifndef BURSTWOOD_ASAN
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
void* operator new(std::size_t n) {
  ++tAllocations;
  if (void* p = std::malloc(n ? n : 1)) return p;
  throw std::bad_alloc();
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
#endif

namespace {

constexpr std::uint64_t kWarmUpGames = 100;

struct PlayCount {
  std::int64_t frames = 0;
  std::int64_t allocations = 0;
};

// One greedy game as PolicyPlayer plays it, counting what its frames allocate.
PlayCount CountGame(Harness& h, const LevelSource& level, std::uint64_t seed, std::vector<TapOption>& options) {
  PlayCount c;
  ResetForGame(h, seed);
  if (!LoadLevelSource(h, level) || !h.Start()) return c;
  for (int frame = 0; frame < PolicyPlayer::kMaxFrames && !h.LevelOver(); ++frame) {
    const std::int64_t before = tAllocations;
    if (h.AcceptsTaps())
      if (const std::optional<Harness::Move> m = GreedyChoice(h, options)) h.Tap(m->x, m->y);
    h.world().Step();
    c.allocations += tAllocations - before;
    ++c.frames;
  }
  return c;
}

TEST(PlayAllocations, NoFrameOfPlayAllocatesInAWarmedUpWorld) {
#ifdef BURSTWOOD_ASAN
  GTEST_SKIP() << "the address sanitizer replaces operator new: allocations cannot be counted";
#endif
  eng::SetLogLevel(eng::LogLevel::Error);
  // The first level, and the big boss (its hits used to name their clip anew every time).
  for (int number : {1, 72}) {
    SCOPED_TRACE("level " + std::to_string(number));
    const LevelSource level{number, {}, {}};
    Harness h;
    PolicyPlayer player(PolicyKind::Greedy);
    std::vector<TapOption> options;
    ListTapOptions(h, options, true);
    for (std::uint64_t seed = 1; seed <= kWarmUpGames; ++seed) ASSERT_TRUE(player.PlayGame(h, level, seed).loaded);
    for (std::uint64_t seed = 101; seed <= 103; ++seed) {
      const PlayCount c = CountGame(h, level, seed, options);
      EXPECT_GT(c.frames, 100) << "seed " << seed;
      EXPECT_EQ(c.allocations, 0) << "seed " << seed << ", " << c.frames << " frames";
    }
  }
}

}  // namespace
