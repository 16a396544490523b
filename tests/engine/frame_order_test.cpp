// The per-frame Start and Update passes against a model: random changes of the tree (activation,
// reparenting, enabling, creation, destruction), made between frames and from inside Update, must
// leave activeInHierarchy equal to a walk up the parents, and each pass must call exactly the
// behaviours that are due when their turn comes, in creation order.
#include <algorithm>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/Random.h"
#include "engine/World.h"

namespace eng {
namespace {

struct Model;

class Walker : public Behaviour {
 public:
  Model* model = nullptr;
  std::size_t index = 0;        // creation order among all walkers
  std::uint64_t bornFrame = 0;  // the world's frame count when it was made
  bool startSeen = false;
  void Start() override;
  void Update() override;
  void OnDestroy() override;
};

// activeInHierarchy the slow way, from the public flags.
bool WalkActive(const GameObject* go) {
  for (const GameObject* g = go; g; g = g->parent())
    if (!g->activeSelf() || g->isDestroyed()) return false;
  return true;
}

struct Model {
  World& world;
  Random rng;
  std::vector<Walker*> walkers;      // creation order; null once freed
  std::vector<GameObject*> objects;  // alive and not going
  // Where the frame is: 1 the Start pass, 2 the Update pass, 3 after both; the last walker called.
  std::uint64_t frame = ~0ull;
  int pass = 1;
  long last = -1;
  int starts = 0, updates = 0, changes = 0, checks = 0;
  bool changeInUpdate = true;

  Model(World& w, std::uint64_t seed) : world(w), rng(seed) {}

  bool Startable(const Walker* w) const {
    return w && w->bornFrame < world.frameCount() && !w->startSeen && w->enabled && WalkActive(w->gameObject);
  }
  bool Updatable(const Walker* w) const {
    return w && w->bornFrame < world.frameCount() && w->startSeen && w->enabled && WalkActive(w->gameObject);
  }

  // Nothing runs between two calls of a pass but the engine's skipping: every walker skipped
  // since the last call must still be not due.
  void Skipped(long from, long to, int which) {
    for (long i = from; i < to; ++i) {
      const Walker* w = walkers[static_cast<std::size_t>(i)];
      if (which == 1) EXPECT_FALSE(Startable(w)) << "frame " << world.frameCount() << ": Start skipped walker " << i;
      else EXPECT_FALSE(Updatable(w)) << "frame " << world.frameCount() << ": Update skipped walker " << i;
    }
  }
  // Moves on to a pass (or past both), closing the ones before it: what they did not reach is
  // not due either.
  void Enter(int which) {
    if (frame != world.frameCount()) {
      frame = world.frameCount();
      pass = 1;
      last = -1;
    }
    EXPECT_LE(pass, which) << "passes out of order";
    while (pass < which) {
      Skipped(last + 1, static_cast<long>(walkers.size()), pass);
      ++pass;
      last = -1;
    }
  }
  void OnStart(Walker* w) {
    Enter(1);
    EXPECT_TRUE(Startable(w));
    EXPECT_GT(static_cast<long>(w->index), last) << "Start out of creation order";
    Skipped(last + 1, static_cast<long>(w->index), 1);
    last = static_cast<long>(w->index);
    ++starts;
  }
  void OnUpdate(Walker* w) {
    Enter(2);
    EXPECT_TRUE(Updatable(w));
    EXPECT_GT(static_cast<long>(w->index), last) << "Update out of creation order";
    Skipped(last + 1, static_cast<long>(w->index), 2);
    last = static_cast<long>(w->index);
    ++updates;
    if (changeInUpdate && rng.Chance(0.3f)) Change();
  }
  // Runs in step 4 of each frame, after both passes.
  void AfterPasses() {
    Enter(3);
    ++checks;
  }

  Walker* AddWalker(GameObject* go) {
    auto w = std::make_unique<Walker>();
    w->model = this;
    w->index = walkers.size();
    w->bornFrame = world.frameCount();
    Walker* raw = w.get();
    walkers.push_back(raw);
    go->AddComponent(std::move(w));
    return raw;
  }
  GameObject* Pick() { return objects.empty() ? nullptr : objects[static_cast<std::size_t>(rng.Range(0, static_cast<int>(objects.size()) - 1))]; }
  GameObject* Make() {
    GameObject* parent = rng.Chance(0.5f) ? Pick() : nullptr;
    GameObject* go = world.Create("o", parent);
    objects.push_back(go);
    if (rng.Chance(0.3f)) go->SetActive(false);
    const int n = rng.Range(0, 2);
    for (int i = 0; i < n; ++i) AddWalker(go);
    return go;
  }
  void Forget(GameObject* go) {
    std::erase(objects, go);
    for (GameObject* ch : go->children()) Forget(ch);
  }

  void Change() {
    ++changes;
    const int op = rng.Range(0, 9);
    GameObject* go = Pick();
    if (op <= 3) {
      if (go) go->SetActive(!go->activeSelf());
    } else if (op == 4) {
      GameObject* to = rng.Chance(0.3f) ? nullptr : Pick();
      bool below = false;  // a move below itself is refused (and logged)
      for (GameObject* g = to; g; g = g->parent()) below = below || g == go;
      if (go && !below) go->SetParent(to, rng.Chance(0.5f));
    } else if (op == 5) {
      if (!walkers.empty()) {
        Walker* w = walkers[static_cast<std::size_t>(rng.Range(0, static_cast<int>(walkers.size()) - 1))];
        if (w) w->enabled = !w->enabled;
      }
    } else if (op <= 7) {
      Make();
    } else if (op == 8) {
      if (go) AddWalker(go);
    } else if (go && rng.Chance(0.5f)) {
      Forget(go);
      world.Destroy(go);
    }
    for (GameObject* o : objects) EXPECT_EQ(o->activeInHierarchy(), WalkActive(o)) << "after change " << changes;
  }
};

void Walker::Start() {
  if (model) model->OnStart(this);
  startSeen = true;
}
void Walker::Update() {
  if (model) model->OnUpdate(this);
}
void Walker::OnDestroy() {
  if (model && index < model->walkers.size() && model->walkers[index] == this) model->walkers[index] = nullptr;
}

class FrameOrderModel : public ::testing::TestWithParam<std::uint64_t> {};

TEST_P(FrameOrderModel, PassesCallExactlyTheDueBehavioursInCreationOrder) {
  World world;
  {
    Model m(world, GetParam());
    for (int i = 0; i < 40; ++i) m.Make();
    for (int f = 0; f < 300 && !HasFailure(); ++f) {
      const int between = m.rng.Range(0, 4);
      for (int i = 0; i < between; ++i) m.Change();
      world.DelayedCall(nullptr, 0, [&m] { m.AfterPasses(); });
      world.Step();
      if (m.objects.size() > 120) m.changeInUpdate = false;  // keep the tree from growing without end
      else if (m.objects.size() < 60) m.changeInUpdate = true;
    }
    EXPECT_EQ(m.checks, 300);
    EXPECT_GT(m.starts, 50);
    EXPECT_GT(m.updates, 1000);
    // The model goes first: the world's teardown must not call back into it.
    for (Walker* w : m.walkers)
      if (w) w->model = nullptr;
  }
}

INSTANTIATE_TEST_SUITE_P(Seeds, FrameOrderModel, ::testing::Values(1u, 2u, 3u, 4u, 5u, 6u, 7u, 8u));

}  // namespace
}  // namespace eng
