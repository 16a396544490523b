// Callbacks of tweens and delayed calls, and the small blocks and object generations that worker
// threads keep for themselves.
#include <array>
#include <cstring>
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "engine/Callback.h"
#include "engine/GameObject.h"
#include "engine/Ref.h"
#include "engine/SmallBlocks.h"
#include "engine/World.h"

namespace {

// Counts its live copies, so a test sees every capture destroyed exactly once.
struct Tracked {
  static inline int alive = 0;
  int* calls;
  Tracked(int* c) : calls(c) { ++alive; }
  Tracked(const Tracked& o) : calls(o.calls) { ++alive; }
  Tracked(Tracked&& o) noexcept : calls(o.calls) { ++alive; }
  ~Tracked() { --alive; }
};

}  // namespace

// Captures in place and out of place behave alike: called, moved, replaced and destroyed once.
TEST(Callback, SmallAndLargeCapturesAreCalledMovedAndReleasedOnce) {
  struct Case {
    const char* name;
    std::function<eng::Callback(int*)> make;
  };
  const Case cases[] = {
      {"in place", [](int* calls) { return eng::Callback([t = Tracked(calls)] { ++*t.calls; }); }},
      {"out of place",
       [](int* calls) {
         std::array<char, 200> pad{};
         return eng::Callback([t = Tracked(calls), pad] { *t.calls += 1 + pad[0]; });
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    int calls = 0;
    {
      eng::Callback a = c.make(&calls);
      EXPECT_EQ(Tracked::alive, 1);
      a();
      eng::Callback b = std::move(a);
      EXPECT_FALSE(a);
      ASSERT_TRUE(b);
      b();
      EXPECT_EQ(Tracked::alive, 1);
      b = c.make(&calls);  // the old capture goes, the new one stays
      EXPECT_EQ(Tracked::alive, 1);
      b();
      b = nullptr;
      EXPECT_EQ(Tracked::alive, 0);
      EXPECT_FALSE(b);
      a = c.make(&calls);
    }
    EXPECT_EQ(calls, 3);
    EXPECT_EQ(Tracked::alive, 0);
  }
}

TEST(Callback, AnEmptyFunctionGivesAnEmptyCallback) {
  std::function<void()> empty;
  void (*none)() = nullptr;
  EXPECT_FALSE(eng::Callback(empty));
  EXPECT_FALSE(eng::Callback(none));
  EXPECT_FALSE(eng::Callback(nullptr));
  int n = 0;
  std::function<void()> some = [&n] { ++n; };
  eng::Callback c(some);
  ASSERT_TRUE(c);
  c();
  EXPECT_EQ(n, 1);
}

// A getter or setter of a tween: arguments go in and results come out, captures in place or out
// of place, move-only ones too, and an empty std::function stays empty.
TEST(SmallFunction, PassesArgumentsAndResultsWhateverTheCaptureSize) {
  std::array<float, 40> big{};
  big[0] = 2;
  auto owned = std::make_unique<float>(3);
  std::vector<eng::SmallFunction<float(float, int)>> fns;
  fns.emplace_back([](float x, int n) { return x * static_cast<float>(n); });
  fns.emplace_back([big](float x, int n) { return x * static_cast<float>(n) * big[0]; });
  fns.emplace_back([p = std::move(owned)](float x, int n) { return x * static_cast<float>(n) * *p; });
  const float expected[] = {6, 12, 18};
  for (std::size_t i = 0; i < fns.size(); ++i) {
    eng::SmallFunction<float(float, int)> moved = std::move(fns[i]);
    EXPECT_FALSE(fns[i]);
    EXPECT_EQ(moved(1.5f, 4), expected[i]) << i;
  }
  std::string seen;
  eng::SmallFunction<void(const std::string&)> set = [&seen](const std::string& v) { seen = v; };
  set("rocket");
  EXPECT_EQ(seen, "rocket");
  EXPECT_FALSE((eng::SmallFunction<void(float)>(std::function<void(float)>())));
}

// A delayed call keeps a capture larger than std::function holds in place, and runs it once.
TEST(Callback, DelayedCallsRunLargeCapturesByName) {
  eng::World w;
  auto* b = w.Create("owner")->AddComponent<eng::Behaviour>();
  std::vector<std::string> ran;
  const std::string longName = "a name longer than any short string";
  const std::array<int, 12> values{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
  b->Invoke(longName, 0.1f, [&ran, values] { ran.push_back("first " + std::to_string(values[11])); });
  b->Invoke(longName, 0.1f, [&ran, values] { ran.push_back("second " + std::to_string(values[0])); });
  EXPECT_TRUE(b->IsInvoking(longName));
  w.StepSeconds(0.2);
  EXPECT_EQ(ran, (std::vector<std::string>{"second 1"}));  // the second request replaced the first
  EXPECT_FALSE(b->IsInvoking(longName));
}

// Blocks freed are handed out again to the thread that freed them, whatever thread took them; no
// two live blocks overlap.
TEST(SmallBlocks, BlocksFreedOnAnotherThreadAreReusedWithoutOverlap) {
  constexpr int kBlocks = 2000;
  std::vector<void*> taken(kBlocks);
  std::thread producer([&] {
    for (int i = 0; i < kBlocks; ++i) taken[static_cast<std::size_t>(i)] = eng::AllocateSmall(24 + i % 5 * 16);
  });
  producer.join();
  std::set<std::uintptr_t> freed;
  for (int i = 0; i < kBlocks; ++i) {
    auto* p = static_cast<unsigned char*>(taken[static_cast<std::size_t>(i)]);
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(p) % 16, 0u);
    freed.insert(reinterpret_cast<std::uintptr_t>(p));
    eng::FreeSmall(p, 24 + i % 5 * 16);
  }
  EXPECT_EQ(freed.size(), static_cast<std::size_t>(kBlocks));  // all distinct
  // Taken again on this thread: distinct blocks, each writable to its full size.
  std::vector<void*> again;
  for (int i = 0; i < kBlocks; ++i) {
    void* p = eng::AllocateSmall(40);
    std::memset(p, 0xab, 40);
    again.push_back(p);
  }
  std::set<void*> distinct(again.begin(), again.end());
  EXPECT_EQ(distinct.size(), again.size());
  for (void* p : again) eng::FreeSmall(p, 40);
}

// Worlds on several threads make and free objects at once; every Ref keeps telling its object's
// lives apart, although the cells behind them come from each thread's own store.
TEST(LifeCells, RefsStayRightWithWorldsOnSeveralThreads) {
  constexpr int kThreads = 4, kRounds = 300;
  std::atomic<int> wrong{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t)
    threads.emplace_back([&] {
      eng::World w;
      std::vector<eng::Ref<eng::GameObject>> gone;
      for (int r = 0; r < kRounds; ++r) {
        eng::GameObject* go = w.Create("piece");
        eng::Ref<eng::GameObject> ref(go);
        if (ref.Get() != go) ++wrong;
        w.Destroy(go);
        w.Step();
        if (ref.Get() != nullptr || !ref.gone()) ++wrong;
        gone.push_back(ref);
      }
      // Cells are reused by new objects: the old Refs must still answer null.
      for (int r = 0; r < kRounds; ++r) w.Create("new");
      for (const auto& ref : gone)
        if (ref.Get() != nullptr) ++wrong;
    });
  for (auto& th : threads) th.join();
  EXPECT_EQ(wrong.load(), 0);
}
