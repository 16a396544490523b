// Cost of the engine's frame and of the pool, headless; allocations of running and starting
// animations, delayed calls and routines.
//
//   allocs_per_frame / allocs_per_start: operator new calls of the measured loop, per frame or per
//   thing started (every allocation of the program is counted).
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <new>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/Components.h"
#include "engine/Draw.h"
#include "engine/Log.h"
#include "engine/Pool.h"
#include "engine/Templates.h"
#include "engine/Tween.h"
#include "engine/World.h"

#include "CountingNew.h"

namespace {

// Allocations between its creation and Per(): the counter of a benchmark.
struct AllocCount {
  std::int64_t start = gAllocations.load();
  benchmark::Counter Per(double things) const {
    return benchmark::Counter(static_cast<double>(gAllocations.load() - start) / (things > 0 ? things : 1));
  }
};

// A behaviour that waits in a loop, the way blocks and cell items wait between steps.
class Waiter : public eng::Behaviour {
 public:
  int ticks = 0;
  eng::Routine LoopCrt(float seconds) {
    for (;;) {
      co_await eng::WaitForSeconds(seconds);
      ++ticks;
    }
  }
};

class Pooled : public eng::Behaviour {
 public:
  int hp = 0;
  void Configure(const nlohmann::json& f) override { eng::ReadField(f, "hp", hp); }
  void OnSpawned() override { hp = 3; }
};

// ~300 objects with sprites; 500 looping move/scale animations; 200 routines waiting in loops.
struct Scene {
  eng::World world;
  std::vector<eng::GameObject*> objects;
  explicit Scene(int objectCount = 300, int tweens = 500, int routines = 200) {
    for (int i = 0; i < objectCount; ++i) {
      eng::GameObject* go = world.Create("block");
      go->localPosition = {static_cast<float>(i % 9), static_cast<float>(i / 9 % 9), 0};
      auto* sr = go->AddComponent<eng::SpriteRenderer>();
      sr->sprite = "block_blue";
      sr->sortingLayerName = "Block";
      objects.push_back(go);
    }
    for (int i = 0; i < tweens; ++i) {
      eng::GameObject* go = objects[static_cast<std::size_t>(i) % objects.size()];
      const float d = 0.3f + 0.01f * static_cast<float>(i % 40);
      if (i % 2 == 0)
        eng::DOMove(go, go->position() + eng::Vec3{0.5f, 0.5f, 0}, d)->SetLoops(-1, eng::LoopType::Yoyo);
      else
        eng::DOScale(go, 1.2f, d)->SetLoops(-1, eng::LoopType::Yoyo);
    }
    for (int i = 0; i < routines; ++i) {
      eng::GameObject* go = objects[static_cast<std::size_t>(i) % objects.size()];
      auto* w = go->AddComponent<Waiter>();
      w->StartCoroutine(w->LoopCrt(0.05f + 0.01f * static_cast<float>(i % 20)));
    }
  }
};

void BM_HeadlessFrame(benchmark::State& state) {
  eng::SetLogLevel(eng::LogLevel::Error);
  Scene scene(300, static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
  for (auto _ : state) scene.world.Step();
  state.counters["tweens"] = scene.world.tweens().Count();
  state.counters["routines"] = scene.world.RoutineCount();
}
BENCHMARK(BM_HeadlessFrame)->Args({500, 200})->Args({0, 200})->Args({500, 0})->Args({0, 0})->Unit(benchmark::kMicrosecond);

// A behaviour that does a little work each frame (a block checking its cell, a bar following a value).
class Ticker : public eng::Behaviour {
 public:
  int ticks = 0;
  void Update() override { ++ticks; }
};

// The board's shape: a few hundred behaviours on active objects and many more on pooled copies
// waiting inactive under the pool's holder (two behaviours per object, a child each, as blocks).
void BM_FrameWithPooledCopies(benchmark::State& state) {
  eng::SetLogLevel(eng::LogLevel::Error);
  eng::World world;
  const int active = static_cast<int>(state.range(0)), pooled = static_cast<int>(state.range(1));
  eng::GameObject* holder = world.Create("[Pool]");
  holder->SetActive(false);
  for (int i = 0; i < active + pooled; ++i) {
    eng::GameObject* go = world.Create("block", i < active ? nullptr : holder);
    go->AddComponent<Ticker>();
    go->AddComponent<Ticker>();
    world.Create("icon", go)->AddComponent<Ticker>();
  }
  world.Step();
  for (auto _ : state) world.Step();
}
BENCHMARK(BM_FrameWithPooledCopies)->Args({200, 0})->Args({200, 1000})->Args({200, 4000})->Unit(benchmark::kMicrosecond);

// Frames of running sequences (a move and a scale side by side, a pause, a callback, looping):
// the steady state must not allocate.
void BM_SequenceFrames(benchmark::State& state) {
  eng::SetLogLevel(eng::LogLevel::Error);
  eng::World world;
  int calls = 0;
  for (int i = 0; i < state.range(0); ++i) {
    eng::GameObject* go = world.Create("s");
    auto s = eng::Sequence(go);
    s->Append(eng::DOMove(go, {1, 1, 0}, 0.2f));
    s->Join(eng::DOScale(go, 1.2f, 0.1f));
    s->AppendInterval(0.1f);
    s->AppendCallback([&calls] { ++calls; });
    s->Append(eng::DOMove(go, {0, 0, 0}, 0.2f));
    s->SetLoops(-1, eng::LoopType::Restart);
  }
  world.StepFrames(60);
  const AllocCount allocs;
  std::int64_t frames = 0;
  for (auto _ : state) {
    world.Step();
    ++frames;
  }
  state.counters["allocs_per_frame"] = allocs.Per(static_cast<double>(frames));
  benchmark::DoNotOptimize(calls);
}
BENCHMARK(BM_SequenceFrames)->Arg(20)->Unit(benchmark::kMicrosecond);

// Starting a move with a completion (as a falling block does) and running it to its end.
void BM_StartTween(benchmark::State& state) {
  eng::SetLogLevel(eng::LogLevel::Error);
  eng::World world;
  std::vector<eng::GameObject*> objects;
  for (int i = 0; i < 81; ++i) objects.push_back(world.Create("b"));
  int done = 0;
  world.StepFrames(2);
  const AllocCount allocs;
  std::int64_t started = 0;
  for (auto _ : state) {
    for (eng::GameObject* go : objects)
      eng::DOMove(go, {0, 0, 0}, 0.05f)->SetEase(eng::Ease::OutBack)->OnComplete([&done] { ++done; });
    started += static_cast<std::int64_t>(objects.size());
    world.StepFrames(4);
  }
  state.counters["allocs_per_start"] = allocs.Per(static_cast<double>(started));
  benchmark::DoNotOptimize(done);
}
BENCHMARK(BM_StartTween)->Unit(benchmark::kMicrosecond);

// Named and plain delayed calls, run on the next frame.
void BM_StartDelayedCalls(benchmark::State& state) {
  eng::SetLogLevel(eng::LogLevel::Error);
  eng::World world;
  std::vector<Ticker*> owners;
  for (int i = 0; i < 81; ++i) owners.push_back(world.Create("b")->AddComponent<Ticker>());
  int done = 0;
  world.StepFrames(2);
  const AllocCount allocs;
  std::int64_t started = 0;
  for (auto _ : state) {
    for (Ticker* t : owners) {
      t->Invoke("Hint", 0, [&done] { ++done; });
      t->DelayedCall(0, [&done] { ++done; });
    }
    started += 2 * static_cast<std::int64_t>(owners.size());
    world.Step();
  }
  state.counters["allocs_per_start"] = allocs.Per(static_cast<double>(started));
  benchmark::DoNotOptimize(done);
}
BENCHMARK(BM_StartDelayedCalls)->Unit(benchmark::kMicrosecond);

eng::Routine WaitTwoFrames(int* done) {
  co_await eng::NextFrame();
  co_await eng::NextFrame();
  ++*done;
}

// Routines that wait two frames (the coroutine frame itself is one allocation each).
void BM_StartRoutine(benchmark::State& state) {
  eng::SetLogLevel(eng::LogLevel::Error);
  eng::World world;
  std::vector<Ticker*> owners;
  for (int i = 0; i < 81; ++i) owners.push_back(world.Create("b")->AddComponent<Ticker>());
  int done = 0;
  world.StepFrames(2);
  const AllocCount allocs;
  std::int64_t started = 0;
  for (auto _ : state) {
    for (Ticker* t : owners) t->StartCoroutine(WaitTwoFrames(&done));
    started += static_cast<std::int64_t>(owners.size());
    world.StepFrames(3);
  }
  state.counters["allocs_per_start"] = allocs.Per(static_cast<double>(started));
  benchmark::DoNotOptimize(done);
}
BENCHMARK(BM_StartRoutine)->Unit(benchmark::kMicrosecond);

void BM_CollectDrawList(benchmark::State& state) {
  eng::SetLogLevel(eng::LogLevel::Error);
  Scene scene(300, 0, 0);
  std::vector<eng::DrawItem> items;
  for (auto _ : state) {
    eng::CollectDrawList(scene.world, items);
    benchmark::DoNotOptimize(items.data());
  }
  state.counters["items"] = static_cast<double>(items.size());
}
BENCHMARK(BM_CollectDrawList)->Unit(benchmark::kMicrosecond);

void AddBlockTemplate(eng::World& world) {
  eng::RegisterComponent<Pooled>("BenchPooled");
  world.templates().Add("BenchBlock", nlohmann::json::parse(R"({
    "name": "BenchBlock",
    "components": [{"type": "SpriteRenderer", "sprite": "block_blue", "sortingLayer": "Block"},
                   {"type": "BenchPooled", "hp": 3}],
    "children": [{"name": "icon", "position": [0.3, 0.3], "components": [{"type": "SpriteRenderer", "sprite": "star"}]}]
  })"));
}

// One spawn and one return of a pooled copy (after the first, always a reused copy).
void BM_PoolSpawnDespawn(benchmark::State& state) {
  eng::SetLogLevel(eng::LogLevel::Error);
  eng::World world;
  AddBlockTemplate(world);
  world.pool().Despawn(world.pool().Spawn("BenchBlock", {1, 2, 0}));
  const AllocCount allocs;
  std::int64_t cycles = 0;
  for (auto _ : state) {
    eng::GameObject* go = world.pool().Spawn("BenchBlock", {1, 2, 0});
    world.pool().Despawn(go);
    ++cycles;
  }
  state.counters["allocs_per_start"] = allocs.Per(static_cast<double>(cycles));
}
BENCHMARK(BM_PoolSpawnDespawn)->Unit(benchmark::kMicrosecond);

// A board's worth at once: 81 spawned with a tween each, then all returned.
void BM_PoolBoardCycle(benchmark::State& state) {
  eng::SetLogLevel(eng::LogLevel::Error);
  eng::World world;
  AddBlockTemplate(world);
  std::vector<eng::GameObject*> out;
  for (auto _ : state) {
    for (int i = 0; i < 81; ++i) {
      eng::GameObject* go = world.pool().Spawn("BenchBlock", {static_cast<float>(i % 9), static_cast<float>(i / 9), 0});
      eng::DOMove(go, {0, 0, 0}, 0.2f);
      out.push_back(go);
    }
    for (eng::GameObject* go : out) world.pool().Despawn(go);
    out.clear();
  }
}
BENCHMARK(BM_PoolBoardCycle)->Unit(benchmark::kMicrosecond);

// Taking copies out of the pool and back, a few each frame, among many waiting ones.
void BM_FrameSpawningFromAFullPool(benchmark::State& state) {
  eng::SetLogLevel(eng::LogLevel::Error);
  eng::World world;
  AddBlockTemplate(world);
  std::vector<eng::GameObject*> out;
  for (int i = 0; i < 1000; ++i) out.push_back(world.pool().Spawn("BenchBlock", {0, 0, 0}));
  for (std::size_t i = 81; i < out.size(); ++i) world.pool().Despawn(out[i]);
  out.resize(81);
  world.Step();
  std::size_t next = 0;
  const AllocCount allocs;
  std::int64_t frames = 0;
  for (auto _ : state) {
    for (int k = 0; k < 5; ++k) {  // five blocks cleared and refilled a frame
      world.pool().Despawn(out[next]);
      out[next] = world.pool().Spawn("BenchBlock", {1, 1, 0});
      next = (next + 1) % out.size();
    }
    world.Step();
    ++frames;
  }
  state.counters["allocs_per_frame"] = allocs.Per(static_cast<double>(frames));
}
BENCHMARK(BM_FrameSpawningFromAFullPool)->Unit(benchmark::kMicrosecond);

// A fresh game world (tests and the simulator make many).
void BM_WorldCreate(benchmark::State& state) {
  eng::SetLogLevel(eng::LogLevel::Error);
  for (auto _ : state) {
    eng::World world;
    benchmark::DoNotOptimize(&world);
  }
}
BENCHMARK(BM_WorldCreate)->Unit(benchmark::kMicrosecond);

}  // namespace
