// The object tree, transforms, behaviour hooks and their order, activation, destruction.
#include <algorithm>
#include <cmath>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/Audio.h"
#include "engine/Clock.h"
#include "engine/Components.h"
#include "engine/Draw.h"
#include "engine/FramePacer.h"
#include "engine/Input.h"
#include "engine/Tween.h"
#include "engine/World.h"
#include "engine_probe.h"

namespace eng {
namespace {

using test::MakeProbe;
using test::Probe;
using Log = std::vector<std::string>;

void ExpectNear(Vec3 a, Vec3 b) {
  EXPECT_NEAR(a.x, b.x, 1e-4f);
  EXPECT_NEAR(a.y, b.y, 1e-4f);
  EXPECT_NEAR(a.z, b.z, 1e-4f);
}

TEST(GameObjectTree, FindPathsAndSiblings) {
  World world;
  GameObject* a = world.Create("a");
  GameObject* b = world.Create("b", a);
  GameObject* c = world.Create("c", b);
  GameObject* d = world.Create("d", a);
  EXPECT_EQ(a->parent(), world.root());
  EXPECT_EQ(world.Find("a/b/c"), c);
  EXPECT_EQ(a->Find("b/c"), c);
  EXPECT_EQ(a->Find("c"), nullptr);
  EXPECT_EQ(a->FindDeep("c"), c);
  EXPECT_EQ(world.Find("a/x"), nullptr);
  EXPECT_EQ(d->SiblingIndex(), 1);
  b->SetAsLastSibling();
  EXPECT_EQ(b->SiblingIndex(), 1);
  EXPECT_EQ(a->children(), (std::vector<GameObject*>{d, b}));
  a->SetParent(c);  // below its own child: refused
  EXPECT_EQ(a->parent(), world.root());
}

TEST(GameObjectTree, WorldTransformComposesParentsAndReparentingKeepsWorldPlacement) {
  World world;
  GameObject* p = world.Create("p");
  p->localPosition = {2, 1, 0};
  p->localScale = {2, 2, 1};
  p->localRotation = 90;
  GameObject* c = world.Create("c", p);
  c->localPosition = {1, 0, 0};
  ExpectNear(c->position(), {2, 3, 0});  // (1,0) scaled to (2,0), turned to (0,2), moved by (2,1)
  EXPECT_NEAR(c->rotation(), 90, 1e-4f);
  ExpectNear(c->lossyScale(), {2, 2, 1});
  ExpectNear(p->InverseTransformPoint(c->position()), c->localPosition);

  c->SetPosition({-1, -1, 0});
  ExpectNear(c->position(), {-1, -1, 0});

  GameObject* q = world.Create("q");
  q->localPosition = {5, 5, 0};
  c->SetParent(q, true);
  ExpectNear(c->position(), {-1, -1, 0});
  EXPECT_NEAR(c->rotation(), 90, 1e-4f);
  ExpectNear(c->lossyScale(), {2, 2, 1});
  c->SetParent(p, false);
  ExpectNear(c->localPosition, {-6, -6, 0});
}

TEST(BehaviourHooks, AwakeAndOnEnableAtCreationStartBeforeFirstUpdateUpdatesInCreationOrder) {
  Log log;  // outlives the world: OnDestroy hooks write to it at teardown
  World world;
  Probe* a = MakeProbe(world, "a", &log);
  Probe* b = MakeProbe(world, "b", &log);
  EXPECT_EQ(log, (Log{"a:Awake", "a:OnEnable", "b:Awake", "b:OnEnable"}));
  log.clear();
  // An object created during an Update starts in the next frame.
  a->onUpdate = [&] {
    if (world.frameCount() == 1) MakeProbe(world, "c", &log);
  };
  world.StepFrames(2);
  EXPECT_EQ(log, (Log{"a:Start", "b:Start", "a:Update", "c:Awake", "c:OnEnable", "b:Update",  // frame 1
                      "c:Start", "a:Update", "b:Update", "c:Update"}));                       // frame 2
  (void)b;
}

TEST(BehaviourHooks, EnableAndDisableFollowActiveInHierarchy) {
  Log log;  // outlives the world: OnDestroy hooks write to it at teardown
  World world;
  GameObject* parent = world.Create("parent");
  Probe* child = MakeProbe(world, "child", &log, parent);
  log.clear();
  parent->SetActive(false);
  EXPECT_FALSE(child->gameObject->activeInHierarchy());
  EXPECT_TRUE(child->gameObject->activeSelf());
  child->gameObject->SetActive(false);  // already inactive in the tree: no hook
  parent->SetActive(true);              // the child stays inactive itself
  child->gameObject->SetActive(true);
  world.Step();
  EXPECT_EQ(log, (Log{"child:OnDisable", "child:OnEnable", "child:Start", "child:Update"}));

  log.clear();
  GameObject* inactiveHolder = world.Create("holder");
  inactiveHolder->SetActive(false);
  child->gameObject->SetParent(inactiveHolder);
  child->gameObject->SetParent(parent);
  EXPECT_EQ(log, (Log{"child:OnDisable", "child:OnEnable"}));
}

TEST(BehaviourHooks, InactiveAndDisabledBehavioursDoNotUpdate) {
  Log log;  // outlives the world: OnDestroy hooks write to it at teardown
  World world;
  Probe* a = MakeProbe(world, "a", &log);
  Probe* b = MakeProbe(world, "b", &log);
  a->enabled = false;
  b->gameObject->SetActive(false);
  log.clear();
  world.StepFrames(2);
  EXPECT_TRUE(log.empty());
  a->enabled = true;
  world.Step();
  EXPECT_EQ(log, (Log{"a:Start", "a:Update"}));
}

TEST(BehaviourHooks, AnObjectCreatedInactiveAwakesAtOnceAndEnablesWhenShown) {
  Log log;  // outlives the world: OnDestroy hooks write to it at teardown
  World world;
  GameObject* hidden = world.Create("hidden");
  hidden->SetActive(false);
  MakeProbe(world, "p", &log, hidden);
  EXPECT_EQ(log, (Log{"p:Awake"}));
  hidden->SetActive(true);
  EXPECT_EQ(log, (Log{"p:Awake", "p:OnEnable"}));
}

TEST(BehaviourHooks, FocusReachesActiveBehaviours) {
  Log log;  // outlives the world: OnDestroy hooks write to it at teardown
  World world;
  MakeProbe(world, "a", &log);
  Probe* b = MakeProbe(world, "b", &log);
  b->gameObject->SetActive(false);
  log.clear();
  world.NotifyFocus(false);
  world.NotifyFocus(true);
  EXPECT_EQ(log, (Log{"a:Blur", "a:Focus"}));
}

// --- Destroy ---

TEST(Destroy, DuringUpdateTheObjectStopsAtOnceAndIsFreedAtTheEndOfTheFrame) {
  Log log;  // outlives the world: OnDestroy hooks write to it at teardown
  World world;
  Probe* a = MakeProbe(world, "a", &log);
  Probe* b = MakeProbe(world, "b", &log);
  Probe* c = MakeProbe(world, "c", &log, b->gameObject);
  world.Step();
  log.clear();
  a->onUpdate = [&] {
    world.Destroy(b->gameObject);  // b comes later in this frame's order: it must not update
    world.Destroy(b->gameObject);  // twice is fine
    world.Destroy(c->gameObject);  // already going with its parent
    EXPECT_NE(world.Find("b"), nullptr);  // still there until the frame ends
    world.Destroy(a->gameObject);  // itself, while its Update runs
  };
  world.Step();
  EXPECT_EQ(log, (Log{"a:Update", "b:OnDisable", "c:OnDisable", "a:OnDisable", "b:OnDestroy", "c:OnDestroy",
                      "a:OnDestroy"}));
  EXPECT_EQ(world.Find("a"), nullptr);
  EXPECT_EQ(world.Find("b"), nullptr);
  world.StepFrames(2);
}

TEST(Destroy, StopsRoutinesDelayedCallsAndTweensOfTheWholeSubtree) {
  World world;
  Probe* top = MakeProbe(world, "top", nullptr);
  Probe* below = MakeProbe(world, "below", nullptr, top->gameObject);
  int ticks = 0;
  auto loop = [&]() -> Routine {
    for (;;) {
      co_await NextFrame();
      ++ticks;
    }
  };
  below->StartCoroutine(loop());
  below->Invoke("Later", 0.05f, [&] { ++ticks; });
  bool tweenDone = false;
  DOMove(below->gameObject, {3, 0, 0}, 0.1f)->OnComplete([&] { tweenDone = true; });
  world.Destroy(top->gameObject);
  EXPECT_EQ(world.RoutineCount(), 0);
  EXPECT_EQ(world.DelayedCallCount(), 0);
  EXPECT_EQ(world.tweens().Count(), 0);
  world.StepFrames(10);
  EXPECT_EQ(ticks, 0);
  EXPECT_FALSE(tweenDone);
}

TEST(Destroy, OnDestroyMayDestroyOtherObjects) {
  Log log;  // outlives the world: OnDestroy hooks write to it at teardown
  World world;
  Probe* a = MakeProbe(world, "a", &log);
  Probe* b = MakeProbe(world, "b", &log);
  struct Chain : Probe {
    GameObject* next = nullptr;
    void OnDestroy() override {
      Probe::OnDestroy();
      if (next) world().Destroy(next);
    }
  };
  auto* chain = a->gameObject->AddComponent<Chain>();
  chain->log = &log;
  chain->tag = "chain";
  chain->next = b->gameObject;
  log.clear();
  world.Destroy(a->gameObject);
  world.Step();
  EXPECT_EQ(world.Find("a"), nullptr);
  EXPECT_EQ(world.Find("b"), nullptr);
  EXPECT_EQ(log, (Log{"a:OnDisable", "chain:OnDisable", "b:Start", "b:Update", "a:OnDestroy", "chain:OnDestroy",
                      "b:OnDisable", "b:OnDestroy"}));
}

TEST(WorldLife, TheWorldIsCurrentOnItsThreadAndRestoresThePreviousOne) {
  World outer;
  EXPECT_EQ(World::current(), &outer);
  {
    World inner;
    EXPECT_EQ(World::current(), &inner);
    EXPECT_EQ(&GameRandom(), &inner.random());
  }
  EXPECT_EQ(World::current(), &outer);
  EXPECT_EQ(&GameRandom(), &outer.random());
}

TEST(WorldLife, ATemporaryDataFolderIsMadeAndRemoved) {
  std::filesystem::path dir;
  {
    World world;
    dir = world.dataDir();
    EXPECT_TRUE(std::filesystem::is_directory(dir));
  }
  EXPECT_FALSE(std::filesystem::exists(dir));
}

TEST(WorldLife, TeardownCallsOnDestroyOfLiveBehavioursWithEverythingStillThere) {
  Log log;
  {
    World world;
    struct Looker : Behaviour {
      Log* log = nullptr;
      GameObject* other = nullptr;
      void OnDestroy() override { log->push_back("saw " + other->name); }
    };
    GameObject* other = world.Create("other");
    auto* l = world.Create("l")->AddComponent<Looker>();
    l->log = &log;
    l->other = other;
  }
  EXPECT_EQ(log, (Log{"saw other"}));
}

TEST(Clock, HeadlessFramesAreExactAndAWindowFrameIsCapped) {
  GameClock c;
  for (int i = 0; i < 60; ++i) c.Advance(GameClock::kFixedStep);
  EXPECT_NEAR(c.time, 1.0, 1e-9);
  EXPECT_EQ(c.frameCount, 60u);
  c.Advance(2.0);  // a stall: one frame never jumps more than the cap
  EXPECT_FLOAT_EQ(c.deltaTime, static_cast<float>(GameClock::kMaxStep));
  c.timeScale = 0;
  c.Advance(0.05);
  EXPECT_EQ(c.deltaTime, 0);
  EXPECT_FLOAT_EQ(c.unscaledDeltaTime, 0.05f);
  c.Advance(-1);
  EXPECT_EQ(c.unscaledDeltaTime, 0);
}

TEST(Clock, TheWallClockCanBeSetAndMoved) {
  WallClock w;
  EXPECT_FALSE(w.isFixed());
  EXPECT_GT(w.Now(), 1.6e9);
  w.Set(1000);
  w.Move(60);
  EXPECT_EQ(w.Now(), 1060);
  w.UseReal();
  EXPECT_GT(w.Now(), 1.6e9);
  WallClock moved;
  const double before = moved.Now();
  moved.Move(3600);
  EXPECT_TRUE(moved.isFixed());
  EXPECT_NEAR(moved.Now() - before, 3600, 5);
}

TEST(Clock, StepSecondsStepsWholeHeadlessFrames) {
  World world;
  world.StepSeconds(0.5);
  EXPECT_EQ(world.frameCount(), 30u);
  world.StepSeconds(0.01);
  EXPECT_EQ(world.frameCount(), 31u);
}

}  // namespace
}  // namespace eng

namespace eng {
namespace {

// A window stand-in: counts what the loop asks of it and closes after a few frames.
class FakeWindow : public Platform {
 public:
  struct Counts {
    int polls = 0, draws = 0, presents = 0, spriteLoads = 0, soundLoads = 0;
    std::size_t lastItems = 0;
  };
  Counts* counts;
  int closeAfter;
  double now = 0;
  FakeWindow(Counts* c, int closeAfterPolls) : counts(c), closeAfter(closeAfterPolls) {}

  struct R : Renderer {
    Counts* c;
    explicit R(Counts* cc) : c(cc) {}
    void LoadSprites(const std::string&) override { ++c->spriteLoads; }
    void Draw(const std::vector<DrawItem>& items, const Camera&) override {
      ++c->draws;
      c->lastItems = items.size();
    }
  } renderer_{counts};
  struct A : Audio {
    Counts* c;
    explicit A(Counts* cc) : c(cc) {}
    void LoadFolder(const std::string&) override { ++c->soundLoads; }
  } audio_{counts};

  bool headless() const override { return false; }
  bool PollEvents(Input& input) override {
    ++counts->polls;
    now += 0.02;  // each frame takes 20 ms of "real" time
    if (counts->polls == 2) input.PointerDown({1, 1});
    return counts->polls <= closeAfter;
  }
  int TakeFocusChange() override { return counts->polls == 3 ? -1 : 0; }
  Renderer& renderer() override { return renderer_; }
  Audio& audio() override { return audio_; }
  void Present() override { ++counts->presents; }
  double RealSeconds() const override { return now; }
};

TEST(WorldRun, TheWindowLoopPollsStepsByRealTimeDrawsAndStopsWhenClosed) {
  FakeWindow::Counts counts;
  std::vector<std::string> log;
  WorldOptions o;
  o.platform = std::make_unique<FakeWindow>(&counts, 4);
  World world(std::move(o));
  test::Probe* p = test::MakeProbe(world, "p", &log);
  bool sawPress = false;
  p->onUpdate = [&] { sawPress = sawPress || world.input().GetMouseButtonDown(); };
  world.Create("sprite")->AddComponent<SpriteRenderer>()->sprite = "x";
  world.Run();
  EXPECT_EQ(counts.spriteLoads, 1);
  EXPECT_EQ(counts.soundLoads, 1);
  EXPECT_EQ(counts.polls, 5);  // the fifth poll reports the window closed
  EXPECT_EQ(counts.draws, 4);
  EXPECT_EQ(counts.presents, 4);
  EXPECT_EQ(counts.lastItems, 1u);
  EXPECT_EQ(world.frameCount(), 4u);
  EXPECT_NEAR(world.time(), 4 * 0.02, 1e-6);
  EXPECT_TRUE(sawPress);
  EXPECT_TRUE(world.quitRequested);
  EXPECT_NE(std::find(log.begin(), log.end(), "p:Blur"), log.end());
}

// A window whose picture changes on the frames asked for; it records how long the loop waits
// after each frame, and the waits pass as real time.
struct PacedWindow : Platform {
  std::vector<bool> changes;   // per frame; past the end: unchanged
  int holdPointerFrom = -1;    // frame from which the pointer is held down
  std::vector<double> waits;   // per frame: the wait asked for (0: none)
  double now = 0;
  int frame = -1;

  struct R : Renderer {
    PacedWindow* w;
    explicit R(PacedWindow* pw) : w(pw) {}
    bool LastFrameChanged() const override {
      const auto f = static_cast<std::size_t>(w->frame);
      return f < w->changes.size() && w->changes[f];
    }
  } renderer_{this};
  Audio audio_;

  bool headless() const override { return false; }
  bool PollEvents(Input& input) override {
    ++frame;
    waits.push_back(0);
    now += 0.002;  // a frame's own work
    if (frame == holdPointerFrom) input.PointerDown({1, 1});
    return true;
  }
  Renderer& renderer() override { return renderer_; }
  Audio& audio() override { return audio_; }
  void WaitForEvents(double seconds) override {
    waits.back() = seconds;
    now += seconds;
  }
  double RealSeconds() const override { return now; }
};

TEST(WorldRun, AStillPictureSleepsUntilItsNextTimerWithoutLosingGameTime) {
  constexpr double kWork = 0.002;  // each frame's own work in PacedWindow
  constexpr double kFrame = GameClock::kFixedStep - kWork;
  constexpr double kSlow = FramePacer::kSlowFrame - kWork;
  constexpr double kLongest = FramePacer::kLongestSleep;  // from the frame's step
  struct Case {
    const char* what;
    std::vector<bool> changes;
    int holdPointerFrom;
    // What the world has going on: nothing, a motion that never shows, or a timer.
    std::function<void(World&, Behaviour&, int&)> setUp;
    std::vector<double> waits;  // the first waits; the last one repeats to frame 40
  };
  auto nothing = [](World&, Behaviour&, int&) {};
  // A tween of an object that draws nothing: it moves every frame, the picture stays.
  auto unseenMotion = [](World& w, Behaviour&, int&) {
    DOMoveX(w.Create("unseen"), 100, 1000)->SetEase(Ease::Linear);
  };
  auto timerIn03 = [](World&, Behaviour& b, int& ran) { b.Invoke("later", 0.3f, [&ran] { ++ran; }); };
  const std::vector<Case> cases = {
      {"changing every frame", std::vector<bool>(40, true), -1, nothing, {kFrame}},
      {"still, nothing scheduled: the longest sleep", {}, -1, nothing, {kLongest}},
      {"changing, then still with nothing scheduled", std::vector<bool>(5, true), -1, nothing,
       {kFrame, kFrame, kFrame, kFrame, kFrame, kLongest}},
      {"still, something moving unseen: frames, then the slow pace", {}, -1, unseenMotion,
       {kFrame, kFrame, kFrame, kFrame, kFrame, kFrame, kFrame, kFrame, kFrame, kSlow}},
      {"still, a timer in 0.3 s: asleep until it is due, then the longest sleep", {}, -1, timerIn03,
       {0.3 - kWork, kLongest}},  // from the frame's step, 2 ms in
      {"still, the pointer held from frame 3", {}, 3, nothing, {kLongest, kLongest, kLongest, kFrame}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    auto platform = std::make_unique<PacedWindow>();
    platform->changes = c.changes;
    platform->holdPointerFrom = c.holdPointerFrom;
    PacedWindow* window = platform.get();
    WorldOptions o;
    o.platform = std::move(platform);
    World world(std::move(o));
    auto* holder = world.Create("holder")->AddComponent<Behaviour>();
    int ran = 0;
    c.setUp(world, *holder, ran);
    world.Run(40);
    ASSERT_EQ(window->waits.size(), 40u);
    for (std::size_t f = 0; f < window->waits.size(); ++f) {
      SCOPED_TRACE(f);
      EXPECT_NEAR(window->waits[f], c.waits[std::min(f, c.waits.size() - 1)], 1e-6);  // 0.3f
    }
    // Every second of real time is a second of game time, however long the loop slept.
    EXPECT_NEAR(world.time(), window->now - window->waits.back(), 1e-6);
    if (c.setUp.target_type() == typeid(timerIn03)) {
      EXPECT_EQ(ran, 1);  // due on the frame it woke for
    }
  }
}

TEST(WorldRun, WhatATimerStartsAfterASleepBeginsWithOneFramesStep) {
  auto platform = std::make_unique<PacedWindow>();
  PacedWindow* window = platform.get();
  WorldOptions o;
  o.platform = std::move(platform);
  World world(std::move(o));
  auto* holder = world.Create("holder")->AddComponent<Behaviour>();
  GameObject* mover = world.Create("mover");
  double ranAt = -1;
  holder->Invoke("later", 0.5f, [&] {
    ranAt = world.time();
    DOMoveX(mover, 1, 1)->SetEase(Ease::Linear);
  });
  world.Run(2);
  ASSERT_EQ(window->waits.size(), 2u);
  EXPECT_NEAR(window->waits[0], 0.5 - 0.002, 1e-6);  // asleep until the call is due
  EXPECT_GE(ranAt, 0.5);
  EXPECT_LT(ranAt, 0.5 + 2 * GameClock::kFixedStep);  // on time,
  // and the move it started went one frame's way, not the whole sleep's.
  EXPECT_GT(mover->position().x, 0);
  EXPECT_LT(mover->position().x, 2 * GameClock::kFixedStep);
  EXPECT_NEAR(world.time(), window->now - window->waits.back(), 1e-6);
}

TEST(WorldRun, HeadlessRunStepsFixedFrames) {
  World world;
  world.Run(12);
  EXPECT_EQ(world.frameCount(), 12u);
  EXPECT_NEAR(world.time(), 12 * GameClock::kFixedStep, 1e-9);
}

}  // namespace
}  // namespace eng
