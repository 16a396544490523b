// Checked references: which events end a life, Refs held by routines, delayed calls and tween
// callbacks, and agreement with a count of spawns.
#include "engine/Ref.h"

#include <functional>
#include <string>
#include <type_traits>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "engine/GameObject.h"
#include "engine/Pool.h"
#include "engine/Templates.h"
#include "engine/Tween.h"
#include "engine/World.h"

namespace eng {
namespace {

static_assert(std::is_trivially_copyable_v<Ref<GameObject>>, "a Ref is copied by value, never allocates");
// Keeps a Ref small enough to pass by value and to capture in callbacks: at most 24 bytes with
// 8-byte pointers.
static_assert(sizeof(Ref<GameObject>) <= 3 * sizeof(void*));

// Counts its spawns, as a pooled piece that remembers (piece, count) does.
class Piece : public Behaviour {
 public:
  std::uint32_t spawns = 0;
  // Rises on each spawn and not on a return to the pool, so a copy that is reused shows a higher
  // count than the one remembered from its earlier life.
  void OnSpawned() override { ++spawns; }
};

class RefTest : public ::testing::Test {
 protected:
  // Googletest makes a new fixture for each test, so every test starts with its own world and an
  // empty pool. The child named icon gives each copy a second object, to check that a child's life
  // ends with its root's.
  void SetUp() override {
    RegisterComponent<Piece>("RefTestPiece");
    ASSERT_TRUE(world.templates().Add("Piece", nlohmann::json::parse(R"({
      "name": "Piece", "components": [{"type": "RefTestPiece"}],
      "children": [{"name": "icon"}]
    })")));
  }
  // Gives back the copy returned last when the pool holds one, which several tests rely on to get
  // the same address in a new life.
  GameObject* Spawn() { return world.pool().Spawn("Piece", {0, 0, 0}); }

  World world;
};

// What happens to a spawned copy after Refs to it, to its behaviour and to its child were taken.
struct FateCase {
  const char* name;
  // Runs between taking the Refs and checking them. It may free the object, so nothing after it
  // may dereference the raw pointer.
  std::function<void(World&, GameObject*)> act;
  bool alive;  // the Refs still answer the copy, its behaviour and its child
};

TEST_F(RefTest, ALifeEndsOnReturnReSpawnAndDestroyOnly) {
  const std::vector<FateCase> cases = {
      {"frames pass", [](World& w, GameObject*) { w.StepFrames(3); }, true},
      {"deactivated and activated again",
       [](World& w, GameObject* go) {
         go->SetActive(false);
         w.Step();
         go->SetActive(true);
       },
       true},
      {"moved under another object", [](World& w, GameObject* go) { go->SetParent(w.Create("holder")); }, true},
      {"returned to the pool", [](World& w, GameObject* go) { w.pool().Despawn(go); }, false},
      {"returned and spawned again as the same copy",
       [](World& w, GameObject* go) {
         w.pool().Despawn(go);
         // Without the same address the case would prove little, as a Ref could tell the lives
         // apart by pointer alone. A failed ASSERT here leaves only the lambda, and the checks
         // after it still run.
         ASSERT_EQ(w.pool().Spawn("Piece", {1, 0, 0}), go) << "the pool reuses its last copy";
       },
       false},
      {"destroyed, in the same frame", [](World& w, GameObject* go) { w.Destroy(go); }, false},
      {"destroyed and freed",
       [](World& w, GameObject* go) {
         // The case before stops at Destroy and shows that Refs let go at once. This one steps a
         // frame too, so that they are also asked after the memory is released.
         w.Destroy(go);
         w.Step();
       },
       false},
      {"its parent destroyed and freed",
       [](World& w, GameObject* go) {
         GameObject* parent = w.Create("parent");
         go->SetParent(parent);
         w.Destroy(parent);
         w.Step();
       },
       false},
      {"every pool cleared",
       [](World& w, GameObject*) {
         // The copy is still out when the pools are cleared, so clearing ends the life of spawned
         // copies as well as of those lying idle.
         w.pool().ClearAll();
         w.Step();
       },
       false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    GameObject* go = Spawn();
    ASSERT_NE(go, nullptr);
    const Ref<GameObject> object(go);
    const Ref<Piece> piece(go->GetComponent<Piece>());
    const Ref<GameObject> icon(go->Find("icon"));
    ASSERT_TRUE(object && piece && icon);
    // Taken before the act, because afterwards go may be freed and can no longer be asked for its
    // component or child.
    Piece* const rawPiece = go->GetComponent<Piece>();
    GameObject* const rawIcon = go->Find("icon");

    c.act(world, go);

    // Compares addresses only, so it is valid even where go has been freed.
    EXPECT_EQ(object.Get(), c.alive ? go : nullptr);
    EXPECT_EQ(piece.Get(), c.alive ? rawPiece : nullptr);
    EXPECT_EQ(icon.Get(), c.alive ? rawIcon : nullptr);
    EXPECT_EQ(object.gone(), !c.alive);
    // Removes this case's copy, whether out or returned, so that the next case does not begin with
    // a reused one.
    world.pool().ClearAll();
    world.Step();
  }
}

TEST_F(RefTest, EmptyAndEqualRefs) {
  GameObject* go = Spawn();
  const Ref<GameObject> a(go), b(go);
  EXPECT_EQ(a, b) << "same life of the same object";
  // A different object, as opposed to a different life of the same one, which is compared further
  // down.
  EXPECT_NE(a, Ref<GameObject>(world.Create("other")));

  const Ref<GameObject> empty, fromNull(nullptr);
  EXPECT_EQ(empty, fromNull);
  EXPECT_TRUE(empty.empty());
  EXPECT_FALSE(empty.gone()) << "an empty Ref never referred to anything";
  EXPECT_EQ(empty.Get(), nullptr);

  world.pool().Despawn(go);
  // Asserts the reuse first: a and next then share an address, and only the life can make them
  // unequal.
  ASSERT_EQ(Spawn(), go);
  const Ref<GameObject> next(go);
  EXPECT_NE(a, next) << "a new life of the same copy is another reference";
  EXPECT_TRUE(a.gone());
  EXPECT_EQ(next.Get(), go);

  Ref<GameObject> reset = next;
  reset.Reset();
  EXPECT_TRUE(reset.empty());
  EXPECT_EQ(next.Get(), go) << "copies are independent";
}

TEST_F(RefTest, AComponentOnNoObjectIsNeverAlive) {
  // Built on the stack and never added to an object, so there is no life for a Ref to follow. The
  // Ref is gone rather than empty: it was given a pointer, but Get answers null.
  Piece loose;
  const Ref<Piece> r(&loose);
  EXPECT_EQ(r.Get(), nullptr);
  EXPECT_TRUE(r.gone());
  EXPECT_NE(r, Ref<Piece>()) << "still tells itself apart from an empty Ref";
}

TEST_F(RefTest, ARecycledCellKeepsOldRefsGone) {
  GameObject* first = world.Create("first");
  // Kept only to compare its address after the object is freed; it is not read through.
  const LifeCell* cell = first->lifeCell();
  const Ref<GameObject> old(first);
  world.Destroy(first);
  world.Step();
  GameObject* second = world.Create("second");
  ASSERT_EQ(second->lifeCell(), cell) << "the freed cell is the next one handed out";
  // The old Ref and the new object now share one cell, so the cell's address cannot be what
  // decides. The Ref has to tell the life it was taken in from the one that uses the cell now.
  EXPECT_EQ(old.Get(), nullptr);
  EXPECT_EQ(Ref<GameObject>(second).Get(), second);
}

// A Ref to a pooled target kept across 0.1 s by a holder on another object (or by the world).
enum class Holder { Routine, DelayedCall, WorldDelayedCall, TweenCallback };
enum class Fate { Kept, Returned, ReturnedAndSpawnedAgain, Destroyed };

// Adds nothing of its own; it is there because StartCoroutine and DelayedCall are called on a
// behaviour.
class Keeper : public Behaviour {};

// The Ref is taken by value so that the coroutine frame holds its own copy across the wait; a
// reference parameter could dangle by the time the routine resumes. The two pointers lead to the
// caller's locals, which must last until the routine ends.
Routine ReadLater(Ref<GameObject> target, GameObject** seen, bool* done) {
  co_await WaitForSeconds(0.1f);
  *seen = target.Get();
  *done = true;
}

TEST_F(RefTest, RefsKeptByRoutinesCallsAndTweenCallbacksSeeTheEndOfTheLife) {
  const std::vector<std::pair<Holder, const char*>> holders = {{Holder::Routine, "routine"},
                                                               {Holder::DelayedCall, "delayed call"},
                                                               {Holder::WorldDelayedCall, "world delayed call"},
                                                               {Holder::TweenCallback, "tween callback"}};
  const std::vector<std::pair<Fate, const char*>> fates = {{Fate::Kept, "kept"},
                                                           {Fate::Returned, "returned"},
                                                           {Fate::ReturnedAndSpawnedAgain, "spawned again"},
                                                           {Fate::Destroyed, "destroyed"}};
  // Runs all 4 x 4 = 16 pairs of holder and fate, each with a new keeper and a new target.
  for (const auto& [holder, holderName] : holders)
    for (const auto& [fate, fateName] : fates) {
      SCOPED_TRACE(std::string(holderName) + ", target " + fateName);
      Keeper* keeper = world.Create("keeper")->AddComponent<Keeper>();
      GameObject* target = Spawn();
      const Ref<GameObject> ref(target);
      GameObject* seen = nullptr;
      bool done = false;
      // Copies the Ref but refers to seen and done, so it has to run before this round of the loop
      // ends.
      auto read = [ref, &seen, &done] {
        seen = ref.Get();
        done = true;
      };
      switch (holder) {
        case Holder::Routine: keeper->StartCoroutine(ReadLater(ref, &seen, &done)); break;
        case Holder::DelayedCall: keeper->DelayedCall(0.1f, read); break;
        // Null in place of an owner: this call belongs to the world and not to the keeper.
        case Holder::WorldDelayedCall: world.DelayedCall(nullptr, 0.1f, read); break;
        case Holder::TweenCallback: DODelay(keeper->gameObject, 0.1f)->OnComplete(read); break;
      }
      // The fate must strike after the holder has started waiting and before its 0.1 s are over.
      // Were the callback to run earlier, it would see the target alive whatever the fate.
      world.Step();
      switch (fate) {
        case Fate::Kept: break;
        case Fate::Returned: world.pool().Despawn(target); break;
        case Fate::ReturnedAndSpawnedAgain:
          world.pool().Despawn(target);
          ASSERT_EQ(Spawn(), target);
          break;
        case Fate::Destroyed: world.Destroy(target); break;
      }
      // Twice the wait, so the callback is due well within this time.
      world.StepSeconds(0.2);
      // Tells a callback that saw null from one that did not run, since seen starts out null as
      // well.
      ASSERT_TRUE(done);
      EXPECT_EQ(seen, fate == Fate::Kept ? target : nullptr);
      // Ends this round's keeper and copies, and the step lets the destruction finish before the
      // next round spawns.
      world.Destroy(keeper->gameObject);
      world.pool().ClearAll();
      world.Step();
    }
}

// A remembered (piece, spawn count) is alive while the count is unchanged and the piece is out of
// the pool. A Ref of a spawned piece gives the same answer at every step of its lives.
TEST_F(RefTest, AgreesWithASpawnCountWhileOutOfThePool) {
  struct Remembered {
    Ref<Piece> ref;
    // Read directly by check, so the copies may be returned to the pool during this test but not
    // destroyed.
    Piece* piece;
    std::uint32_t count;
  };
  std::vector<Remembered> kept;
  auto remember = [&](GameObject* go) {
    Piece* p = go->GetComponent<Piece>();
    kept.push_back({Ref<Piece>(p), p, p->spawns});
  };
  auto check = [&](const char* when) {
    SCOPED_TRACE(when);
    for (std::size_t i = 0; i < kept.size(); ++i) {
      const Remembered& r = kept[i];
      // The count alone is not enough: a returned piece keeps its count until the next spawn, so
      // it would still pass as alive.
      const bool byCount = r.piece->spawns == r.count && r.piece->gameObject->isSpawned();
      // Both sides carry the same isSpawned condition, so nothing is claimed about what a Ref
      // answers while its piece lies in the pool.
      const bool byRef = r.ref.Get() != nullptr && r.piece->gameObject->isSpawned();
      EXPECT_EQ(byRef, byCount) << "remembered #" << i;
    }
  };
  GameObject* a = Spawn();
  GameObject* b = Spawn();
  remember(a);
  remember(b);
  check("both out");
  world.pool().Despawn(a);
  // This entry has the same count as the first one, because returning does not raise it. When a is
  // spawned again the count moves on, so the Ref taken in the pool must be dead too, just like the
  // one from the earlier life.
  remember(a);  // taken while it lies in the pool
  check("a returned");
  ASSERT_EQ(Spawn(), a);
  remember(a);
  check("a out again");
  // The order matters: the pool hands out its last returned copy first, so returning b and then a
  // makes the next two spawns give a and then b.
  world.pool().Despawn(b);
  world.pool().Despawn(a);
  check("both returned");
  ASSERT_EQ(Spawn(), a);
  ASSERT_EQ(Spawn(), b);
  check("both out again");
  remember(b);
  // Frames passing must not change any answer, either for the live entries or for the dead ones.
  world.StepFrames(2);
  check("frames later");
}

}  // namespace
}  // namespace eng
