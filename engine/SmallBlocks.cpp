#include "engine/SmallBlocks.h"

#include <array>
#include <cstdint>
#include <memory>
#include <mutex>
#include <utility>
#include <vector>

#if defined(__SANITIZE_ADDRESS__)
#define BURSTWOOD_SMALL_BLOCKS_OFF 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define BURSTWOOD_SMALL_BLOCKS_OFF 1
#endif
#endif

namespace eng {

#ifdef BURSTWOOD_SMALL_BLOCKS_OFF

void* AllocateSmall(std::size_t bytes) { return ::operator new(bytes); }
void FreeSmall(void* p, std::size_t /*bytes*/) noexcept { ::operator delete(p); }

#else

namespace {

constexpr std::size_t kGrain = 16;
constexpr std::size_t kLargest = 2048;  // larger blocks go to the general allocator
constexpr std::size_t kClasses = kLargest / kGrain;
constexpr std::size_t kChunkBytes = 64 * 1024;

std::size_t ClassOf(std::size_t bytes) { return (bytes + kGrain - 1) / kGrain - 1; }

// A freed block holds the link to the next free one of its size.
struct FreeBlock {
  FreeBlock* next;
};

struct alignas(kGrain) ChunkBytes {
  unsigned char bytes[kChunkBytes];
};

struct SharedStock {
  std::mutex mutex;
  std::vector<std::unique_ptr<ChunkBytes>> chunks;  // never given back: blocks of them may be in use
  std::array<FreeBlock*, kClasses> free{};
};

SharedStock& Stock() {
  static auto* stock = new SharedStock;  // to the end of the process: blocks may be freed at exit
  return *stock;
}

void PushShared(void* p, std::size_t cls) {
  SharedStock& s = Stock();
  std::lock_guard lock(s.mutex);
  auto* b = static_cast<FreeBlock*>(p);
  b->next = s.free[cls];
  s.free[cls] = b;
}

struct ThreadBlocks {
  std::array<FreeBlock*, kClasses> free{};
  unsigned char* chunk = nullptr;
  std::size_t chunkLeft = 0;

  void* Take(std::size_t cls) {
    if (FreeBlock* b = free[cls]) {
      free[cls] = b->next;
      return b;
    }
    const std::size_t size = (cls + 1) * kGrain;
    if (chunkLeft < size) NewChunk(cls);
    if (FreeBlock* b = free[cls]) {  // the shared stock had some
      free[cls] = b->next;
      return b;
    }
    void* p = chunk;
    chunk += size;
    chunkLeft -= size;
    return p;
  }

  // The shared stock's spare blocks of this size, else fresh memory.
  void NewChunk(std::size_t cls) {
    SharedStock& s = Stock();
    std::lock_guard lock(s.mutex);
    if (s.free[cls]) {
      free[cls] = std::exchange(s.free[cls], nullptr);
      return;
    }
    s.chunks.push_back(std::make_unique<ChunkBytes>());
    chunk = s.chunks.back()->bytes;
    chunkLeft = kChunkBytes;
  }

  ~ThreadBlocks() {
    SharedStock& s = Stock();
    std::lock_guard lock(s.mutex);
    for (std::size_t c = 0; c < kClasses; ++c)
      while (FreeBlock* b = free[c]) {
        free[c] = b->next;
        b->next = s.free[c];
        s.free[c] = b;
      }
    // What is left of the chunk is not reused; it is at most one chunk a thread.
  }
};

// Made on first use; a block freed after the thread's own store is gone (at exit) goes to the
// shared stock.
thread_local ThreadBlocks* t_blocks = nullptr;
thread_local bool t_ended = false;

struct ThreadEnd {
  ~ThreadEnd() {
    delete t_blocks;
    t_blocks = nullptr;
    t_ended = true;
  }
};
thread_local ThreadEnd t_end;

ThreadBlocks* Mine() {
  if (!t_blocks && !t_ended) {
    t_blocks = new ThreadBlocks;
    (void)&t_end;  // its destructor hands the blocks back when the thread ends
  }
  return t_blocks;
}

}  // namespace

void* AllocateSmall(std::size_t bytes) {
  if (bytes == 0) bytes = 1;
  if (bytes > kLargest) return ::operator new(bytes);
  const std::size_t cls = ClassOf(bytes);
  if (ThreadBlocks* t = Mine()) return t->Take(cls);
  // The thread is ending: take from the shared stock, or memory of its own.
  {
    SharedStock& s = Stock();
    std::lock_guard lock(s.mutex);
    if (FreeBlock* b = s.free[cls]) {
      s.free[cls] = b->next;
      return b;
    }
  }
  return ::operator new(kLargest);  // large enough for any size: once freed it joins its size's blocks
}

void FreeSmall(void* p, std::size_t bytes) noexcept {
  if (!p) return;
  if (bytes == 0) bytes = 1;
  if (bytes > kLargest) {
    ::operator delete(p);
    return;
  }
  const std::size_t cls = ClassOf(bytes);
  if (ThreadBlocks* t = Mine()) {
    auto* b = static_cast<FreeBlock*>(p);
    b->next = t->free[cls];
    t->free[cls] = b;
    return;
  }
  PushShared(p, cls);
}

#endif

}  // namespace eng
