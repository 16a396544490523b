// Counts every allocation of the benchmark's process, so a benchmark can report allocations per
// frame. Include it from one file of a benchmark program only: it replaces the global operator new.
// The replaced operators pair malloc with free; the compiler cannot see that through inlining.
#pragma once

#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <new>

#pragma GCC diagnostic ignored "-Wmismatched-new-delete"

namespace {
std::atomic<std::int64_t> gAllocations{0};
}  // namespace

void* operator new(std::size_t n) {
  gAllocations.fetch_add(1, std::memory_order_relaxed);
  if (void* p = std::malloc(n ? n : 1)) return p;
  throw std::bad_alloc();
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
