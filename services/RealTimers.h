#pragma once
// Timers on real time, for what must go on while the game's time is paused (an advertisement on
// screen) or must not depend on it (a show's time-out).
#include <cstdint>
#include <functional>
#include <vector>

class RealTimers {
 public:
  using Id = std::uint64_t;
  Id After(double seconds, std::function<void()> fn) {
    items_.push_back({now_ + seconds, ++last_, std::move(fn)});
    return last_;
  }
  void Cancel(Id id) {
    for (auto& i : items_)
      if (i.id == id) i.fn = nullptr;
  }
  // Fires what is due, in time order (then in order of scheduling).
  void Advance(double dt) {
    now_ += dt;
    for (;;) {
      std::size_t best = items_.size();
      for (std::size_t i = 0; i < items_.size(); ++i)
        if (items_[i].at <= now_ && (best == items_.size() || items_[i].at < items_[best].at ||
                                     (items_[i].at == items_[best].at && items_[i].id < items_[best].id)))
          best = i;
      if (best == items_.size()) return;
      auto fn = std::move(items_[best].fn);
      items_.erase(items_.begin() + static_cast<std::ptrdiff_t>(best));
      if (fn) fn();
    }
  }
  double now() const { return now_; }
  bool pending() const {
    for (auto& i : items_)
      if (i.fn) return true;
    return false;
  }

 private:
  struct Item {
    double at;
    Id id;
    std::function<void()> fn;
  };
  double now_ = 0;
  Id last_ = 0;
  std::vector<Item> items_;
};
