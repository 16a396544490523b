// Counts the allocations of the benchmark's threads, so a benchmark can report allocations per
// frame. Include it from one file of a benchmark program only: it replaces the global operator new.
// The replaced operators pair malloc with free; the compiler cannot see that through inlining.
#pragma once

#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdlib>
#include <new>

#pragma GCC diagnostic ignored "-Wmismatched-new-delete"

// Each thread counts its own: a benchmark measures the allocations of the thread that runs it, and
// worker threads of a threaded benchmark do not fight over one counter's cache line.
namespace {
thread_local std::int64_t tAllocations = 0;
struct AllocationCount {
  std::int64_t load() const { return tAllocations; }
};
[[maybe_unused]] const AllocationCount gAllocations;
}  // namespace

void* operator new(std::size_t n) {
  ++tAllocations;
  if (void* p = std::malloc(n ? n : 1)) return p;
  throw std::bad_alloc();
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }

// Runs `step` once an iteration and reports the allocations per iteration as `counter`.
template <class Step>
void CountAllocationsPerIteration(benchmark::State& state, const char* counter, Step step) {
  std::int64_t iterations = 0;
  const std::int64_t before = gAllocations.load();
  for (auto _ : state) {
    step();
    ++iterations;
  }
  state.counters[counter] =
      benchmark::Counter(static_cast<double>(gAllocations.load() - before) / static_cast<double>(iterations));
}
