#include "engine/GameLocals.h"

#include <atomic>
#include <utility>

namespace eng {

namespace detail {
std::size_t NewGameLocalSlot() {
  // Numbers types, not games: every world uses the same numbering.
  static std::atomic<std::size_t> next{0};
  return next.fetch_add(1, std::memory_order_relaxed);
}
}  // namespace detail

GameLocals::GameLocals() : self_(std::make_shared<GameLocals* const>(this)) {}

GameLocals::~GameLocals() {
  // Newest first, one at a time: a destructor may still reach (or even build) another entry.
  while (!order_.empty()) {
    const std::size_t slot = order_.back();
    order_.pop_back();
    Owned entry = std::exchange(owned_[slot], Owned{});
    if (entry.object) entry.destroy(entry.object);
  }
}

void GameLocals::Keep(std::size_t slot, void* object, void (*destroy)(void*)) {
  if (slot >= owned_.size()) owned_.resize(slot + 1);
  order_.push_back(slot);
  owned_[slot] = Owned{object, destroy};
}

void*& GameLocals::InstanceSlot(std::size_t slot) {
  if (slot >= instances_.size()) instances_.resize(slot + 1, nullptr);
  return instances_[slot];
}

}  // namespace eng
