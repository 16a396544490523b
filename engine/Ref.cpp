#include "engine/Ref.h"

#include <memory>
#include <mutex>
#include <vector>

#include "engine/GameObject.h"

namespace eng {

namespace {

// Cells come in fixed chunks that never move or go away, so a Ref may read its cell at any time.
struct CellStore {
  static constexpr std::size_t kChunk = 1024;
  std::mutex mutex;
  std::vector<std::unique_ptr<LifeCell[]>> chunks;
  std::size_t usedInLast = kChunk;
  std::vector<LifeCell*> free;
};

CellStore& Store() {
  static auto* store = new CellStore;  // lives to the end of the process, like the Refs into it
  return *store;
}

}  // namespace

LifeCell* AcquireLifeCell() {
  CellStore& s = Store();
  std::lock_guard lock(s.mutex);
  if (!s.free.empty()) {
    LifeCell* c = s.free.back();
    s.free.pop_back();
    return c;
  }
  if (s.usedInLast == CellStore::kChunk) {
    s.chunks.push_back(std::make_unique<LifeCell[]>(CellStore::kChunk));
    s.usedInLast = 0;
  }
  return &s.chunks.back()[s.usedInLast++];
}

void ReleaseLifeCell(LifeCell* cell) {
  if (!cell) return;
  // The next owner starts on a generation no Ref to the last one has seen.
  cell->generation.fetch_add(1, std::memory_order_relaxed);
  CellStore& s = Store();
  std::lock_guard lock(s.mutex);
  s.free.push_back(cell);
}

namespace detail {

const LifeCell* CellOf(const GameObject* go) { return go->lifeCell(); }

const LifeCell* CellOf(const Component* c) { return c->gameObject ? c->gameObject->lifeCell() : nullptr; }

}  // namespace detail

}  // namespace eng
