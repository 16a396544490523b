#pragma once
// The game clock (scaled time, frame count) and the wall clock (real date and time, which tests
// can set and move: lives run on it).
#include <cstdint>

namespace eng {

class GameClock {
 public:
  static constexpr double kFixedStep = 1.0 / 60.0;
  static constexpr double kMaxStep = 0.1;  // a window frame never advances more than this

  double time = 0;           // scaled game time since start
  double unscaledTime = 0;
  float deltaTime = 0;       // scaled time of the current frame
  float unscaledDeltaTime = 0;
  float timeScale = 1;
  std::uint64_t frameCount = 0;

  // Advances one frame of `realDelta` seconds, capped at `maxStep` (so a stall does not jump
  // every motion ahead; a loop that slept on purpose allows the whole sleep).
  void Advance(double realDelta, double maxStep = kMaxStep);
};

// Seconds since 1970-01-01 UTC. Real by default; a test can set it and move it.
class WallClock {
 public:
  double Now() const;
  void Set(double utcSeconds) { fixed_ = true; value_ = utcSeconds; }
  void Move(double seconds) { if (!fixed_) Set(Now()); value_ += seconds; }
  void UseReal() { fixed_ = false; }
  bool isFixed() const { return fixed_; }

 private:
  bool fixed_ = false;
  double value_ = 0;
};

// Milliseconds of steady time since the program's static start-up: the start-up log lines use it.
double MillisecondsSinceStart();

}  // namespace eng
