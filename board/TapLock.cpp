/*
 * Counts holds on taps in a shared counter that each lock refers to weakly, so a lock may outlive
 * its TapLocks.
 */
#include "board/TapLock.h"

#include <utility>

TapLock::TapLock(TapLock&& o) noexcept
    : counter_(std::exchange(o.counter_, {})), level_(o.level_) {}

TapLock& TapLock::operator=(TapLock&& o) noexcept {
  if (this != &o) {
    Release();
    counter_ = std::exchange(o.counter_, {});
    level_ = o.level_;
  }
  return *this;
}

void TapLock::Release() {
  const std::shared_ptr<Counter> c = counter_.lock();
  counter_.reset();
  // NewLevel sets held to zero, so a lock from an earlier level must not subtract from the present
  // level's holds.
  if (c && c->level == level_ && c->held > 0) --c->held;
}

bool TapLock::Held() const {
  const std::shared_ptr<Counter> c = counter_.lock();
  return c && c->level == level_;
}

TapLock TapLocks::Hold() {
  ++counter_->held;
  return TapLock(counter_);
}

void TapLocks::NewLevel() {
  ++counter_->level;
  counter_->held = 0;
}
