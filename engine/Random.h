#pragma once
// The one seeded random generator of a running game. Same seed, same sequence, on every machine:
// the mapping to ranges is our own, not the standard library's distributions.
#include <cstdint>
#include <span>
#include <utility>
#include <vector>

namespace eng {

class Random {
 public:
  explicit Random(std::uint64_t seed = 1) { Seed(seed); }
  void Seed(std::uint64_t seed);
  std::uint64_t Next();                  // 64 random bits
  int Range(int minInclusive, int maxInclusive);  // both ends included
  float Range(float min, float max);     // uniform in [min, max]
  float Value();                         // uniform in [0, 1)
  bool Chance(float probability) { return Value() < probability; }

 private:
  std::uint64_t s_[4]{};
};

// The in-place Fisher-Yates shuffle used for every random pick from a list: for i from the last
// index down to 1, swap entry i with an entry chosen uniformly from 0 to i.
struct ShuffleList {
  template <class T>
  static void Shuffle(std::span<T> list, Random& rng) {
    for (int i = static_cast<int>(list.size()) - 1; i >= 1; --i) {
      int j = rng.Range(0, i);
      std::swap(list[i], list[j]);
    }
  }
  template <class T, class A>
  static void Shuffle(std::vector<T, A>& list, Random& rng) {
    Shuffle(std::span<T>(list), rng);
  }
  // With the current world's generator.
  template <class T>
  static void Shuffle(std::vector<T>& list);
};

Random& GameRandom();  // the generator of the current world

template <class T>
void ShuffleList::Shuffle(std::vector<T>& list) {
  Shuffle(list, GameRandom());
}

}  // namespace eng
