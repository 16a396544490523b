// The per-game store of a World and the one-instance-per-game base.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "engine/GameLocals.h"
#include "engine/World.h"

namespace {

// A plain type with no engine base: the store can build one itself through Get, or merely hold the
// address of one that a test owns.
struct Counter {
  int value = 0;
};

// Says in a shared list when it goes.
struct Tracked {
  // Borrowed, so the list must outlive this object. While it is null the destructor writes
  // nothing.
  std::vector<std::string>* log = nullptr;
  std::string name;
  void Watch(std::vector<std::string>& into, std::string as) {
    log = &into;
    name = std::move(as);
  }
  ~Tracked() {
    if (log) log->push_back(name);
  }
};
// Two types rather than two objects, because the store keeps one object per type. Their different
// log names then show the order in which a world drops them.
struct TrackedA : Tracked {};
struct TrackedB : Tracked {};

// A behaviour that reads the game's state from its destructor, as subscribers do when they leave.
class LeavesLate : public eng::Behaviour {
 public:
  std::vector<std::string>* log = nullptr;
  // Asks with Find, not Get, so that a missing state is reported as missing instead of being built
  // anew while the world is being torn down.
  ~LeavesLate() override {
    const eng::World* w = eng::World::current();
    const bool seen = w && w->locals().Find<TrackedA>();
    if (!log) return;
    // One literal per branch: GCC 12 misjudges the copy of a chosen literal's length.
    if (seen) log->emplace_back("behaviour saw the state");
    else log->emplace_back("behaviour saw nothing");
  }
};

// Leaves the rule at its default, which the table in RulesForASecondInstance runs as NewestWins.
struct Newest : eng::GameInstance<Newest> {};
struct First : eng::GameInstance<First, eng::InstanceRule::FirstStays> {};

class Manager : public eng::Behaviour, public eng::GameInstance<Manager> {
 public:
  const eng::World* awakeIn = nullptr;
  // Awake is where the world is sampled, because the caller may have another world current before
  // and after the component is added.
  void Awake() override { awakeIn = eng::World::current(); }
};

TEST(GameLocals, EachWorldBuildsItsOwnOnFirstUse) {
  eng::World a, b;
  // Find only looks and gives null for a type not yet built, while Get builds it. That is why this
  // check has to come before the first Get.
  EXPECT_EQ(a.locals().Find<Counter>(), nullptr);
  a.locals().Get<Counter>().value = 3;
  EXPECT_EQ(&a.locals().Get<Counter>(), a.locals().Find<Counter>()) << "built once";
  EXPECT_EQ(a.locals().Get<Counter>().value, 3);
  EXPECT_EQ(b.locals().Find<Counter>(), nullptr);
  EXPECT_EQ(b.locals().Get<Counter>().value, 0);
  EXPECT_NE(&a.locals().Get<Counter>(), &b.locals().Get<Counter>());
}

TEST(GameLocals, GoNewestFirstAfterTheObjectsOfTheirWorld) {
  // Declared outside the block that holds the world, because destructors still write to it while
  // the world goes.
  std::vector<std::string> log;
  {
    eng::World w;
    w.locals().Get<TrackedA>().Watch(log, "A");
    w.locals().Get<TrackedB>().Watch(log, "B");
    w.Create("Subscriber")->AddComponent<LeavesLate>()->log = &log;
  }
  // The subscriber goes first and still finds TrackedA. Then the store empties in reverse order of
  // building: B was built second and goes first.
  EXPECT_EQ(log, (std::vector<std::string>{"behaviour saw the state", "B", "A"}));
}

TEST(GameLocals, InstancePointersAreSetAndClearedByTheirOwner) {
  eng::World w;
  Counter one, two;
  w.locals().SetInstance<Counter>(&one);
  w.locals().ClearInstance<Counter>(&two);  // not the one set: nothing happens
  EXPECT_EQ(w.locals().Instance<Counter>(), &one);
  w.locals().SetInstance<Counter>(&two);
  // A late clear by the former owner must not wipe out its successor: the slot holds two, so
  // clearing one changes nothing.
  w.locals().ClearInstance<Counter>(&one);
  EXPECT_EQ(w.locals().Instance<Counter>(), &two);
  w.locals().ClearInstance<Counter>(&two);
  EXPECT_EQ(w.locals().Instance<Counter>(), nullptr);
  EXPECT_EQ(w.locals().Find<Counter>(), nullptr) << "an instance pointer owns nothing";
}

// Two objects built in one game, then destroyed oldest first: which one is the instance.
template <class T>
std::vector<int> InstanceAfterEachStep() {
  // Turns the instance into a number: 0 for none, 1 for a, 2 for b, -1 for a stranger. The null
  // test must come first, since callers pass null for an object that is absent, and a null
  // instance would otherwise match it and give 1.
  auto who = [](const T* a, const T* b) {
    const T* now = T::instance();
    return !now ? 0 : now == a ? 1 : now == b ? 2 : -1;
  };
  std::vector<int> seen;
  auto a = std::make_unique<T>();
  seen.push_back(who(a.get(), nullptr));
  auto b = std::make_unique<T>();
  seen.push_back(who(a.get(), b.get()));
  const T* bRaw = b.get();
  // The step where the rules part most clearly. Under NewestWins b already holds the slot and
  // keeps it, giving 2. Under FirstStays a's departure empties the slot and b does not move up,
  // giving 0.
  a.reset();
  seen.push_back(who(nullptr, bRaw));
  b.reset();
  seen.push_back(who(nullptr, nullptr));
  return seen;
}

TEST(GameInstance, RulesForASecondInstance) {
  struct Case {
    const char* rule;
    std::vector<int> (*run)();
    std::vector<int> expect;  // 1: the first object, 2: the second, 0: none
  };
  const Case cases[] = {
      {"NewestWins", &InstanceAfterEachStep<Newest>, {1, 2, 2, 0}},
      {"FirstStays", &InstanceAfterEachStep<First>, {1, 1, 0, 0}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.rule);
    // Must exist before run, since objects register with the world that is current while they are
    // built.
    eng::World w;
    EXPECT_EQ(c.run(), c.expect);
  }
}

TEST(GameInstance, BelongsToTheWorldCurrentWhenBuilt) {
  eng::World a;
  auto inA = std::make_unique<Newest>();
  {
    eng::World b;  // the newest world is current
    EXPECT_EQ(Newest::instance(), nullptr);
    auto inB = std::make_unique<Newest>();
    EXPECT_EQ(Newest::instance(), inB.get());
    EXPECT_EQ(Newest::instanceIn(a), inA.get());
    // Switching the current world alone changes what instance() answers; both objects stay
    // registered where they were built.
    a.MakeCurrent();
    EXPECT_EQ(Newest::instance(), inA.get());
  }
  EXPECT_EQ(Newest::instance(), inA.get());
}

TEST(GameInstance, AComponentIsTheInstanceOfItsOwnWorld) {
  eng::World a, b;
  // Needed because b, built last, would otherwise be current, and the test could not tell the
  // component's own world from the caller's.
  a.MakeCurrent();
  Manager* m = b.Create("Manager")->AddComponent<Manager>();
  EXPECT_EQ(Manager::instanceIn(b), m);
  EXPECT_EQ(Manager::instanceIn(a), nullptr);
  EXPECT_EQ(m->awakeIn, &b) << "built and awoken in its own world";
  EXPECT_EQ(eng::World::current(), &a) << "the caller's world is current again";
}

TEST(GameInstance, OneThatOutlivesItsWorldOrHasNoneHoldsNothing) {
  // Declared before the block so that it is destroyed after the world it registered with.
  std::unique_ptr<Newest> survivor;
  {
    eng::World w;
    survivor = std::make_unique<Newest>();
    EXPECT_EQ(Newest::instance(), survivor.get());
  }
  EXPECT_EQ(eng::World::current(), nullptr);
  EXPECT_EQ(Newest::instance(), nullptr);
  survivor.reset();  // its world is gone: nothing to clear, nothing touched
  auto orphan = std::make_unique<Newest>();  // no world runs here
  // A world that starts later does not adopt an object built while there was none.
  eng::World later;
  EXPECT_EQ(Newest::instance(), nullptr);
}

}  // namespace
