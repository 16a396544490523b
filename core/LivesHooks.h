#pragma once
// What GameManager.HeartCount needs from the lives counter and from the local notifications. The
// lives time counter (ui/) and the local notifications (services/) implement these and register
// them for their world; without them the count is still kept within 0..5 and nothing else happens.
#include "engine/GameLocals.h"

namespace eng {
class World;
}

// The regeneration counter of the lives (the HeartTime module).
class HeartRegeneration {
 public:
  virtual ~HeartRegeneration() = default;
  virtual int PeriodSeconds() const = 0;  // startCountValue
  virtual void StartNewCount() = 0;       // onStartNewCount: a life was spent from a full stock
  virtual void StopCount() = 0;           // countValue = 0, then onCounter

  static void Register(const eng::World* w, HeartRegeneration* h) {
    if (w) w->locals().SetInstance<HeartRegeneration>(h);
  }
  static void Unregister(const eng::World* w, const HeartRegeneration* h) {
    if (w) w->locals().ClearInstance<HeartRegeneration>(h);
  }
  static HeartRegeneration* Of(const eng::World* w) {
    return w ? w->locals().Instance<HeartRegeneration>() : nullptr;
  }
};

// The "lives are full" local notification.
class LivesFullNotification {
 public:
  virtual ~LivesFullNotification() = default;
  virtual void Cancel() = 0;
  virtual void Schedule(double seconds) = 0;

  static void Register(const eng::World* w, LivesFullNotification* n) {
    if (w) w->locals().SetInstance<LivesFullNotification>(n);
  }
  static void Unregister(const eng::World* w, const LivesFullNotification* n) {
    if (w) w->locals().ClearInstance<LivesFullNotification>(n);
  }
  static LivesFullNotification* Of(const eng::World* w) {
    return w ? w->locals().Instance<LivesFullNotification>() : nullptr;
  }
};
