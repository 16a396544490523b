#pragma once
// The pace of the window's frame loop: a frame every 1/60 s while the picture changes; once it
// is still, a sleep until the next change the world has scheduled (a timer, a tween's delay), an
// event waking it at once. Apart from the loop so the decision can be tested without a window.
#include <algorithm>

#include "engine/Clock.h"

namespace eng {

class FramePacer {
 public:
  static constexpr double kFrame = GameClock::kFixedStep;
  // Something moves frame by frame without changing the picture (a car driving off screen): after
  // this many such frames the loop slows to kSlowFrame, so a motion coming into view shows at
  // most that late.
  static constexpr int kStillFramesBeforeSlow = 10;
  static constexpr double kSlowFrame = 0.05;
  // The longest sleep: what behaviours poll by themselves (the services' own timers, replies
  // handed over from other threads) shows at most this late on a still screen.
  static constexpr double kLongestSleep = 1.0;
  static_assert(kSlowFrame < GameClock::kMaxStep, "a slow frame must not lose game time");

  struct Pace {
    double wait = 0;                       // real seconds to wait for an event before the next frame
    double maxStep = GameClock::kMaxStep;  // the most the next frame's clock may advance
    bool asleep = false;                   // nothing moves: the wait runs to the next timer
  };

  // After a frame: whether it changed the picture, whether the pointer is held (a drag may move
  // the screen at any moment), the seconds from now to the world's next change (its
  // SecondsToNextChange() less the time since its step) and the real time the frame took.
  Pace Next(bool pictureChanged, bool pointerHeld, double nextChange, double spent) {
    stillFrames_ = pictureChanged || pointerHeld ? 0 : stillFrames_ + 1;
    Pace pace;
    if (stillFrames_ == 0 || nextChange <= 0) {
      const double period = stillFrames_ >= kStillFramesBeforeSlow ? kSlowFrame : kFrame;
      pace.wait = std::max(0.0, period - spent);
      return pace;
    }
    // Nothing moves until the next timer: sleep until it is due (not sooner than a frame would
    // come), and let the clock run over the whole sleep so the timer is due when the loop wakes.
    pace.asleep = true;
    pace.wait = std::max({0.0, std::min(nextChange, kLongestSleep), kFrame - spent});
    pace.maxStep = std::max(GameClock::kMaxStep, pace.wait + spent + GameClock::kMaxStep);
    return pace;
  }

  int stillFrames() const { return stillFrames_; }

 private:
  int stillFrames_ = 0;
};

}  // namespace eng
