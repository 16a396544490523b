#pragma once
// Small blocks of memory for what a game makes and drops all the time (routine frames, tweens):
// each thread keeps the blocks it freed, by size, and hands them out again, so steady play does
// not go to the general allocator and worker threads never meet in it. A thread that ends gives
// its spare blocks to a shared stock that the next threads draw from.
//
// Blocks are 16-byte aligned. A block may be freed on another thread than the one that took it.
// Under the address sanitizer every block comes from the general allocator, so it still sees
// every use after free.
#include <cstddef>
#include <new>
#include <vector>

namespace eng {

void* AllocateSmall(std::size_t bytes);
void FreeSmall(void* p, std::size_t bytes) noexcept;  // with the size it was taken with

// For std::allocate_shared and containers.
template <class T>
struct SmallBlockAllocator {
  using value_type = T;
  SmallBlockAllocator() = default;
  template <class U>
  SmallBlockAllocator(const SmallBlockAllocator<U>&) noexcept {}
  T* allocate(std::size_t n) {
    static_assert(alignof(T) <= 16, "small blocks are 16-byte aligned");
    return static_cast<T*>(AllocateSmall(n * sizeof(T)));
  }
  void deallocate(T* p, std::size_t n) noexcept { FreeSmall(p, n * sizeof(T)); }
  template <class U>
  bool operator==(const SmallBlockAllocator<U>&) const noexcept {
    return true;
  }
};

// A list that grows and goes often (a routine's own copy of a path, say).
template <class T>
using SmallVector = std::vector<T, SmallBlockAllocator<T>>;

}  // namespace eng
