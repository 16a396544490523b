#include "engine/Random.h"

#include "engine/World.h"

namespace eng {

namespace {

std::uint64_t SplitMix64(std::uint64_t& x) {
  std::uint64_t z = (x += 0x9e3779b97f4a7c15ull);
  z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ull;
  z = (z ^ (z >> 27)) * 0x94d049bb133111ebull;
  return z ^ (z >> 31);
}

constexpr std::uint64_t Rotl(std::uint64_t x, int k) { return (x << k) | (x >> (64 - k)); }

}  // namespace

void Random::Seed(std::uint64_t seed) {
  std::uint64_t x = seed;
  for (auto& s : s_) s = SplitMix64(x);
}

// xoshiro256**.
std::uint64_t Random::Next() {
  const std::uint64_t result = Rotl(s_[1] * 5, 7) * 9;
  const std::uint64_t t = s_[1] << 17;
  s_[2] ^= s_[0];
  s_[3] ^= s_[1];
  s_[1] ^= s_[2];
  s_[0] ^= s_[3];
  s_[2] ^= t;
  s_[3] = Rotl(s_[3], 45);
  return result;
}

int Random::Range(int minInclusive, int maxInclusive) {
  if (minInclusive > maxInclusive) std::swap(minInclusive, maxInclusive);
  const std::uint64_t span =
      static_cast<std::uint64_t>(static_cast<std::int64_t>(maxInclusive) - minInclusive) + 1;
  // Draws below 2^64 mod span are rejected, so every outcome covers the same number of draws.
  const std::uint64_t threshold = (0 - span) % span;
  std::uint64_t r;
  do r = Next();
  while (r < threshold);
  return static_cast<int>(static_cast<std::int64_t>(minInclusive) + static_cast<std::int64_t>(r % span));
}

float Random::Value() { return static_cast<float>(Next() >> 40) * (1.0f / 16777216.0f); }

float Random::Range(float min, float max) {
  // 24 random bits over 2^24 - 1 steps: both ends can come out.
  const float t = static_cast<float>(Next() >> 40) * (1.0f / 16777215.0f);
  return min + (max - min) * t;
}

Random& GameRandom() {
  if (World* w = World::current()) return w->random();
  thread_local Random fallback(1);  // no world on this thread (tools): still seeded
  return fallback;
}

}  // namespace eng
