#pragma once
// The one lock on taps. Whatever refuses taps while it runs (a booster, a skill sweep, the shuffle,
// the goal board, a popup, a producer's hand-out) holds a TapLock; the board accepts taps while no
// lock is held and the level is played.
//
// A lock is a token that gives itself back when it is destroyed. Kept as a local of a routine it
// is released when the routine ends or is stopped (a stopped routine's frame is destroyed, as when
// its object goes back to the pool); kept in a delayed call's or a tween's callback (as a
// SharedTapLock) it goes with the call or the tween; kept as a field it is released by Release()
// or with its owner. A new level makes every older lock count for nothing, so nothing left over
// from the last level can hold the next one.
#include <cstdint>
#include <memory>
#include <utility>

#include "engine/SmallBlocks.h"

class TapLocks;

class TapLock {
 public:
  TapLock() = default;  // holds nothing
  TapLock(TapLock&& o) noexcept;
  TapLock& operator=(TapLock&& o) noexcept;
  TapLock(const TapLock&) = delete;
  TapLock& operator=(const TapLock&) = delete;
  ~TapLock() { Release(); }

  // Gives the lock back; a second call (or one on an empty token) does nothing.
  void Release();
  // The token still holds a lock that counts (taken in this level, not released).
  bool Held() const;

 private:
  friend class TapLocks;
  struct Counter {
    int held = 0;
    std::uint64_t level = 0;
  };
  explicit TapLock(const std::shared_ptr<Counter>& c) : counter_(c), level_(c->level) {}
  std::weak_ptr<Counter> counter_;
  std::uint64_t level_ = 0;
};

// A lock that a copyable callback (a delayed call, a tween completion) can carry.
using SharedTapLock = std::shared_ptr<TapLock>;
// Shares a lock; in the thread's small blocks, as producers share one at every hand-out.
inline SharedTapLock ShareTapLock(TapLock&& lock) {
  return std::allocate_shared<TapLock>(eng::SmallBlockAllocator<TapLock>{}, std::move(lock));
}

// The counter behind the locks: one per board.
class TapLocks {
 public:
  TapLocks() : counter_(std::make_shared<TapLock::Counter>()) {}
  TapLocks(const TapLocks&) = delete;
  TapLocks& operator=(const TapLocks&) = delete;

  TapLock Hold();
  SharedTapLock HoldShared() { return ShareTapLock(Hold()); }
  bool AnyHeld() const { return counter_->held > 0; }
  int Held() const { return counter_->held; }
  // A new level: the locks taken before no longer count and their release does nothing.
  void NewLevel();

 private:
  std::shared_ptr<TapLock::Counter> counter_;
};
