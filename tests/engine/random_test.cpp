// The seeded generator: the published algorithm, same seed same sequence, ranges with both ends.
#include <algorithm>
#include <climits>
#include <cstdint>
#include <map>
#include <numeric>
#include <vector>

#include <gtest/gtest.h>

#include "engine/Random.h"
#include "engine/World.h"

namespace eng {
namespace {

// The reference code of splitmix64 and xoshiro256** (Blackman and Vigna), written out here so a
// change to the engine's generator, which would change every recorded game, shows up.
struct Reference {
  std::uint64_t s[4];
  // Spreads one 64-bit seed over the four state words, with x advanced before each mix. The four
  // mixed values differ, so even seed 0 avoids the all-zero state, which the generator could never
  // leave.
  explicit Reference(std::uint64_t seed) {
    std::uint64_t x = seed;
    for (auto& v : s) {
      std::uint64_t z = (x += 0x9e3779b97f4a7c15ull);
      z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ull;
      z = (z ^ (z >> 27)) * 0x94d049bb133111ebull;
      v = z ^ (z >> 31);
    }
  }
  // k must be from 1 to 63, as a shift by 64 is undefined; the calls here use 7 and 45.
  static std::uint64_t rotl(std::uint64_t x, int k) { return (x << k) | (x >> (64 - k)); }
  std::uint64_t next() {
    // The result comes from the old s[1], so it must be computed before the state moves on.
    const std::uint64_t result = rotl(s[1] * 5, 7) * 9;
    // Kept now because s[1] is overwritten before t is used.
    const std::uint64_t t = s[1] << 17;
    s[2] ^= s[0];
    s[3] ^= s[1];
    s[1] ^= s[2];
    s[0] ^= s[3];
    s[2] ^= t;
    s[3] = rotl(s[3], 45);
    return result;
  }
};

TEST(Random, FollowsTheReferenceGeneratorForSeveralSeeds) {
  for (std::uint64_t seed : {0ull, 1ull, 42ull, 0xdeadbeefcafef00dull}) {
    SCOPED_TRACE(seed);
    Random r(seed);
    Reference ref(seed);
    for (int i = 0; i < 1000; ++i) ASSERT_EQ(r.Next(), ref.next());
  }
}

TEST(Random, TheSameSeedGivesTheSameSequenceAndReseedingStartsOver) {
  Random a(7), b(7), c(8);
  std::vector<int> sa, sb, sc;
  for (int i = 0; i < 200; ++i) {
    sa.push_back(a.Range(0, 99));
    sb.push_back(b.Range(0, 99));
    sc.push_back(c.Range(0, 99));
  }
  EXPECT_EQ(sa, sb);
  EXPECT_NE(sa, sc);
  // Generator a has already made 200 draws, so matching sa again requires Seed to discard all of
  // its progress.
  a.Seed(7);
  for (int i = 0; i < 200; ++i) ASSERT_EQ(a.Range(0, 99), sa[i]);
}

struct RangeCase {
  int lo, hi;
};

TEST(Random, IntegerRangesIncludeBothEndsAndNothingOutside) {
  const std::vector<RangeCase> cases = {{0, 1}, {0, 2}, {1, 6}, {-3, 3}, {5, 5}, {0, 99}, {-10, -8}};
  Random r(3);
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.lo) + ".." + std::to_string(c.hi));
    std::map<int, int> seen;
    for (int i = 0; i < 20000; ++i) {
      const int v = r.Range(c.lo, c.hi);
      ASSERT_GE(v, c.lo);
      ASSERT_LE(v, c.hi);
      ++seen[v];
    }
    // For -3..3 this expects 3 - (-3) + 1 = 7 distinct values. The widest case, 0..99, gets about
    // 200 draws per value, enough for each to turn up.
    EXPECT_EQ(static_cast<int>(seen.size()), c.hi - c.lo + 1);  // every outcome, both ends too
  }
}

TEST(Random, IntegerRangesAreUniform) {
  // Six outcomes, 60000 draws: each count stays within a few standard deviations (~91) of 10000.
  Random r(11);
  std::vector<int> counts(6, 0);
  for (int i = 0; i < 60000; ++i) ++counts[r.Range(0, 5)];
  for (int c : counts) EXPECT_NEAR(c, 10000, 500);
  // A span that is not a power of two, where a plain modulo of a small draw would be biased.
  std::vector<int> thirds(3, 0);
  // The standard deviation here is about 82, so 400 allows nearly five of them.
  for (int i = 0; i < 30000; ++i) ++thirds[r.Range(0, 2)];
  for (int c : thirds) EXPECT_NEAR(c, 10000, 400);
}

TEST(Random, ExtremeAndSwappedIntegerRanges) {
  Random r(5);
  bool negative = false, positive = false;
  for (int i = 0; i < 1000; ++i) {
    // This range has 2^32 outcomes, one more than the largest 32-bit unsigned value, so a count
    // kept in 32 bits would wrap to 0.
    const int v = r.Range(INT_MIN, INT_MAX);
    negative = negative || v < 0;
    positive = positive || v > 0;
  }
  EXPECT_TRUE(negative && positive);
  for (int i = 0; i < 100; ++i) {
    // Reversed bounds mean the same range as 3..9.
    const int v = r.Range(9, 3);
    EXPECT_GE(v, 3);
    EXPECT_LE(v, 9);
  }
}

TEST(Random, ValueStaysBelowOneAndFloatRangesStayInside) {
  Random r(9);
  // Each starts at the opposite end, so the draws alone decide the final minimum and maximum.
  float lo = 1, hi = 0;
  for (int i = 0; i < 100000; ++i) {
    const float v = r.Value();
    ASSERT_GE(v, 0.0f);
    ASSERT_LT(v, 1.0f);
    lo = std::min(lo, v);
    hi = std::max(hi, v);
    // Float arguments select the float overload, whose upper end may be reached, unlike the 1.0 of
    // Value.
    const float f = r.Range(-2.5f, 4.0f);
    ASSERT_GE(f, -2.5f);
    ASSERT_LE(f, 4.0f);
  }
  // About 100 of the 100000 draws should fall below 0.001, and as many above 0.999.
  EXPECT_LT(lo, 0.001f);
  EXPECT_GT(hi, 0.999f);
}

TEST(Random, ShuffleIsAPermutationAndFollowsTheSeed) {
  std::vector<int> a(50), b;
  std::iota(a.begin(), a.end(), 0);
  b = a;
  Random r1(21), r2(21);
  ShuffleList::Shuffle(a, r1);
  ShuffleList::Shuffle(b, r2);
  EXPECT_EQ(a, b);
  std::vector<int> sorted = a;
  std::sort(sorted.begin(), sorted.end());
  std::vector<int> expected(50);
  std::iota(expected.begin(), expected.end(), 0);
  // Sorting gives back 0 to 49, so no element was lost or doubled.
  EXPECT_EQ(sorted, expected);
  EXPECT_NE(a, expected);
}

TEST(Random, GameRandomIsTheCurrentWorldsSeededGenerator) {
  WorldOptions o1;
  o1.seed = 77;
  World w1(std::move(o1));
  Random expected(77);
  EXPECT_EQ(&GameRandom(), &w1.random());
  // Both generators advance by one draw here, which keeps them in step for the shuffles below.
  EXPECT_EQ(GameRandom().Next(), expected.Next());
  std::vector<int> list = {1, 2, 3, 4, 5, 6, 7, 8};
  std::vector<int> copy = list;
  // Without a generator argument the shuffle draws from GameRandom, so it matches the copy
  // shuffled with the separate generator of equal seed and position.
  ShuffleList::Shuffle(list);
  ShuffleList::Shuffle(copy, expected);
  EXPECT_EQ(list, copy);
}

}  // namespace
}  // namespace eng
