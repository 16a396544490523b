// Cost of the engine's frame and of the pool, headless.
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/Components.h"
#include "engine/Log.h"
#include "engine/Pool.h"
#include "engine/Tween.h"
#include "engine/World.h"

namespace {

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
  for (auto _ : state) {
    eng::GameObject* go = world.pool().Spawn("BenchBlock", {1, 2, 0});
    world.pool().Despawn(go);
  }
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
