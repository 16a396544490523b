#include "engine/Ref.h"

#include <memory>
#include <mutex>
#include <vector>

#include "engine/GameObject.h"

namespace eng {

namespace {

// Cells come in fixed chunks that never move or go away, so a Ref may read its cell at any time.
// Each thread takes cells from chunks of its own and keeps the cells it releases: worlds on other
// threads never wait for a lock here, and the cells one thread bumps do not share cache lines
// with another's. A thread that ends hands its spare cells to the shared stock.
constexpr std::size_t kChunk = 1024;

struct alignas(64) Chunk {
  LifeCell cells[kChunk];
};

struct SharedStock {
  std::mutex mutex;
  std::vector<std::unique_ptr<Chunk>> chunks;
  std::vector<LifeCell*> free;
};

SharedStock& Stock() {
  static auto* stock = new SharedStock;  // lives to the end of the process, like the Refs into it
  return *stock;
}

struct ThreadCells {
  Chunk* chunk = nullptr;
  std::size_t usedInChunk = kChunk;
  std::vector<LifeCell*> free;

  // More cells: the shared stock's spare ones first, else a new chunk.
  void Refill() {
    SharedStock& s = Stock();
    std::lock_guard lock(s.mutex);
    if (!s.free.empty()) {
      const std::size_t n = std::min(s.free.size(), kChunk);
      free.insert(free.end(), s.free.end() - static_cast<std::ptrdiff_t>(n), s.free.end());
      s.free.resize(s.free.size() - n);
      return;
    }
    s.chunks.push_back(std::make_unique<Chunk>());
    chunk = s.chunks.back().get();
    usedInChunk = 0;
  }
};

// The thread's cells, made on first use. Objects may still be freed on a thread after its
// thread-local objects are gone (a static world at exit): those go through the shared stock.
thread_local ThreadCells* t_cells = nullptr;
thread_local bool t_ended = false;

struct ThreadEnd {
  ~ThreadEnd() {
    if (ThreadCells* t = t_cells) {
      SharedStock& s = Stock();
      std::lock_guard lock(s.mutex);
      s.free.insert(s.free.end(), t->free.begin(), t->free.end());
      delete t;
      t_cells = nullptr;
    }
    t_ended = true;
  }
};
thread_local ThreadEnd t_end;

ThreadCells* Mine() {
  if (!t_cells && !t_ended) {
    t_cells = new ThreadCells;
    (void)&t_end;  // its destructor hands the cells back when the thread ends
  }
  return t_cells;
}

}  // namespace

LifeCell* AcquireLifeCell() {
  ThreadCells* t = Mine();
  if (!t) {
    SharedStock& s = Stock();
    std::lock_guard lock(s.mutex);
    if (!s.free.empty()) {
      LifeCell* c = s.free.back();
      s.free.pop_back();
      return c;
    }
    s.chunks.push_back(std::make_unique<Chunk>());
    // The rest of this chunk is spare.
    for (std::size_t k = 1; k < kChunk; ++k) s.free.push_back(&s.chunks.back()->cells[k]);
    return &s.chunks.back()->cells[0];
  }
  if (t->free.empty() && t->usedInChunk == kChunk) t->Refill();
  if (!t->free.empty()) {
    LifeCell* c = t->free.back();
    t->free.pop_back();
    return c;
  }
  return &t->chunk->cells[t->usedInChunk++];
}

void ReleaseLifeCell(LifeCell* cell) {
  if (!cell) return;
  // The next owner starts on a generation no Ref to the last one has seen.
  cell->generation.fetch_add(1, std::memory_order_relaxed);
  if (ThreadCells* t = Mine()) {
    t->free.push_back(cell);
    return;
  }
  SharedStock& s = Stock();
  std::lock_guard lock(s.mutex);
  s.free.push_back(cell);
}

namespace detail {

const LifeCell* CellOf(const GameObject* go) { return go->lifeCell(); }

const LifeCell* CellOf(const Component* c) { return c->gameObject ? c->gameObject->lifeCell() : nullptr; }

}  // namespace detail

}  // namespace eng
