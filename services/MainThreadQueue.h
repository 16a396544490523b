#pragma once
// Completions that platform services report on their own threads, handed to the main thread and
// run there by the hub once per frame.
#include <functional>
#include <mutex>
#include <utility>
#include <vector>

class MainThreadQueue {
 public:
  void Post(std::function<void()> fn) {
    std::lock_guard lock(mutex_);
    pending_.push_back(std::move(fn));
  }
  // Runs what was posted before this call (posts made while running wait for the next call).
  int RunPending() {
    std::vector<std::function<void()>> now;
    {
      std::lock_guard lock(mutex_);
      now.swap(pending_);
    }
    for (auto& fn : now) fn();
    return static_cast<int>(now.size());
  }
  bool empty() const {
    std::lock_guard lock(mutex_);
    return pending_.empty();
  }

 private:
  mutable std::mutex mutex_;
  std::vector<std::function<void()>> pending_;
};
