/*
 * Steps the scaled and unscaled game time by one frame, and reads the steady and wall clocks.
 */
#include "engine/Clock.h"

#include <algorithm>
#include <chrono>

namespace eng {

namespace {
const std::chrono::steady_clock::time_point g_processStart = std::chrono::steady_clock::now();
}  // namespace

double MillisecondsSinceStart() {
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - g_processStart).count();
}

void GameClock::Advance(double realDelta, double maxStep) {
  // The inner max keeps the upper bound from falling below 0, which std::clamp requires. A 0.5 s
  // stall with maxStep 0.1 and timeScale 2 gives unscaledDeltaTime 0.1 and deltaTime 0.2.
  const double dt = std::clamp(realDelta, 0.0, std::max(0.0, maxStep));
  const float scale = std::max(0.0f, timeScale);
  unscaledDeltaTime = static_cast<float>(dt);
  deltaTime = static_cast<float>(dt * scale);
  unscaledTime += dt;
  time += dt * scale;
  ++frameCount;
}

double WallClock::Now() const {
  if (fixed_) return value_;
  const auto now = std::chrono::system_clock::now().time_since_epoch();
  return std::chrono::duration<double>(now).count();
}

}  // namespace eng
