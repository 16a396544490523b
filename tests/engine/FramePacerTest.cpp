// The window loop's pace: frames while the picture changes, a sleep until the next timer once it
// is still; and what the world counts as the next change.
#include "engine/FramePacer.h"

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/Components.h"
#include "engine/Routine.h"
#include "engine/Skeleton.h"
#include "engine/Tween.h"
#include "engine/World.h"

namespace eng {
namespace {

constexpr double kInf = std::numeric_limits<double>::infinity();

TEST(FramePacer, FramesWhileThePictureChangesAndASleepToTheNextTimerOnceStill) {
  struct Case {
    const char* what;
    int stillBefore;  // still frames before this one
    bool changed, held;
    double next, spent;
    double wait;
    bool asleep;
  };
  const double frame = FramePacer::kFrame;
  const std::vector<Case> cases = {
      {"a changed frame: the rest of 1/60 s", 0, true, false, kInf, 0.004, frame - 0.004, false},
      {"a changed frame that took longer than a frame: no wait", 0, true, false, kInf, 0.03, 0, false},
      {"the pointer held: frames go on", 20, false, true, kInf, 0, frame, false},
      {"still, something moving unseen: frames for a while", 3, false, false, 0, 0, frame, false},
      {"still, something moving unseen for long: the slow pace", 12, false, false, 0, 0.01,
       FramePacer::kSlowFrame - 0.01, false},
      {"still, a timer in 0.4 s: asleep until then", 0, false, false, 0.4, 0.002, 0.4, true},
      {"still, a timer sooner than a frame: a frame", 0, false, false, 0.004, 0.002, frame - 0.002, true},
      {"still, nothing scheduled: the longest sleep", 50, false, false, kInf, 0.01, FramePacer::kLongestSleep, true},
      {"still, a timer far off: the longest sleep", 0, false, false, 30, 0, FramePacer::kLongestSleep, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    FramePacer pacer;
    for (int i = 0; i < c.stillBefore; ++i) pacer.Next(false, false, 0, 0);
    const FramePacer::Pace pace = pacer.Next(c.changed, c.held, c.next, c.spent);
    EXPECT_NEAR(pace.wait, c.wait, 1e-9);
    EXPECT_EQ(pace.asleep, c.asleep);
    // The clock may run over the whole sleep (and the frame), never lose it.
    EXPECT_GE(pace.maxStep, pace.wait + c.spent);
    if (!c.asleep) {
      EXPECT_EQ(pace.maxStep, GameClock::kMaxStep);
    }
  }
}

TEST(FramePacer, AnyChangeEndsTheStillRun) {
  FramePacer pacer;
  for (int i = 0; i < 15; ++i) pacer.Next(false, false, 0, 0);
  EXPECT_EQ(pacer.stillFrames(), 15);
  EXPECT_NEAR(pacer.Next(true, false, 0, 0).wait, FramePacer::kFrame, 1e-9);
  EXPECT_EQ(pacer.stillFrames(), 0);
}

TEST(GameClock, AFrameAdvancesAtMostItsLimit) {
  GameClock c;
  c.Advance(0.5);
  EXPECT_DOUBLE_EQ(c.time, GameClock::kMaxStep);  // a stall does not jump the motion ahead
  c.Advance(0.5, 0.8);
  EXPECT_DOUBLE_EQ(c.time, GameClock::kMaxStep + 0.5);  // a loop that slept on purpose keeps its time
  c.timeScale = 0.5f;
  c.Advance(2, 1);
  EXPECT_DOUBLE_EQ(c.unscaledTime, GameClock::kMaxStep + 1.5);
  EXPECT_DOUBLE_EQ(c.time, GameClock::kMaxStep + 1.0);
}

class Holder : public Behaviour {};

Routine WaitSeconds(double s) { co_await WaitForSeconds(static_cast<float>(s)); }
Routine WaitReal(double s) { co_await WaitForSecondsRealtime(static_cast<float>(s)); }
Routine WaitFrame() { co_await NextFrame(); }

// What a world has scheduled, seen from the loop: how long nothing can change by itself.
TEST(WorldNextChange, IsTheNearestTimerOrZeroWhileAnythingMoves) {
  struct Case {
    const char* what;
    std::function<void(World&, Behaviour&)> make;
    double next;
  };
  const std::vector<Case> cases = {
      {"nothing scheduled", [](World&, Behaviour&) {}, kInf},
      {"a delayed call", [](World&, Behaviour& b) { b.Invoke("later", 0.5f, [] {}); }, 0.5},
      {"a delayed call at half speed",
       [](World& w, Behaviour& b) {
         b.Invoke("later", 0.5f, [] {});
         w.clock.timeScale = 0.5f;
       },
       1.0},
      {"a delayed call with the game stopped",
       [](World& w, Behaviour& b) {
         b.Invoke("later", 0.5f, [] {});
         w.clock.timeScale = 0;
       },
       kInf},
      {"a timed wait and a later call",
       [](World&, Behaviour& b) {
         b.StartCoroutine(WaitSeconds(2));
         b.Invoke("later", 3, [] {});
       },
       2},
      {"a real-time wait with the game stopped",
       [](World& w, Behaviour& b) {
         b.StartCoroutine(WaitReal(0.3));
         w.clock.timeScale = 0;
       },
       0.3},
      {"a routine waiting for the next frame", [](World&, Behaviour& b) { b.StartCoroutine(WaitFrame()); }, 0},
      {"a running tween", [](World&, Behaviour& b) { DOMoveX(b.gameObject, 3, 1); }, 0},
      {"a tween in its delay", [](World&, Behaviour& b) { DOMoveX(b.gameObject, 3, 1)->SetDelay(0.25f); }, 0.25},
      {"a paused tween and a call",
       [](World&, Behaviour& b) {
         DOMoveX(b.gameObject, 3, 1)->Pause();
         b.Invoke("later", 0.7f, [] {});
       },
       0.7},
      {"a behaviour not started yet", [](World& w, Behaviour&) { w.Create("new")->AddComponent<Holder>(); }, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    World w;
    auto* b = w.Create("holder")->AddComponent<Holder>();
    w.Step();  // started
    c.make(w, *b);
    const double next = w.SecondsToNextChange();
    if (std::isinf(c.next)) {
      EXPECT_TRUE(std::isinf(next)) << next;
    } else {
      EXPECT_NEAR(next, c.next, 1e-4);
    }
  }
}

TEST(WorldNextChange, FollowsTheClockAndIsZeroOnceDue) {
  World w;
  auto* b = w.Create("holder")->AddComponent<Holder>();
  w.Step();
  int ran = 0;
  b->Invoke("later", 0.5f, [&] { ++ran; });
  w.Step(0.3, 1);
  EXPECT_NEAR(w.SecondsToNextChange(), 0.2, 1e-4);
  // A loop that sleeps that long and steps over the whole sleep finds it due at once.
  w.Step(0.2, 1);
  EXPECT_EQ(ran, 1);
  EXPECT_TRUE(std::isinf(w.SecondsToNextChange()));
}

TEST(TweenPause, APausedTweenHoldsItsValueAndGoesOnFromThere) {
  World w;
  GameObject* go = w.Create("mover");
  bool done = false;
  TweenPtr t = DOMoveX(go, 1, 1)->SetEase(Ease::Linear)->OnComplete([&] { done = true; });
  w.StepFrames(30);
  const float half = go->position().x;
  EXPECT_NEAR(half, 0.5f, 0.02f);
  t->Pause();
  EXPECT_TRUE(t->IsPaused());
  w.StepFrames(120);
  EXPECT_EQ(go->position().x, half);
  EXPECT_FALSE(done);
  t->Play();
  w.StepFrames(1);
  EXPECT_NEAR(go->position().x, half + 1.0f / 60, 1e-3);  // on from where it stood, not a jump
  w.StepFrames(30);  // the rest of its second (a frame more for the sum of float steps)
  EXPECT_TRUE(done);
  EXPECT_FLOAT_EQ(go->position().x, 1);
}

TEST(TweenPause, PausingAnObjectsTweensLeavesTheOthersRunning) {
  World w;
  GameObject* held = w.Create("held");
  GameObject* child = w.Create("child", held);
  GameObject* other = w.Create("other");
  DOMoveX(held, 1, 1);
  DOMoveY(child, 1, 1)->SetDelay(0.5f);
  DOMoveX(other, 1, 1);
  EXPECT_EQ(w.tweens().SetPausedOwned(held, true), 2);
  w.StepFrames(70);
  EXPECT_EQ(held->position().x, 0);
  EXPECT_EQ(child->localPosition.y, 0);
  EXPECT_FLOAT_EQ(other->position().x, 1);
  EXPECT_TRUE(std::isinf(w.SecondsToNextChange()));
  w.tweens().SetPausedOwned(held, false);
  EXPECT_EQ(w.SecondsToNextChange(), 0);
  w.StepFrames(60);
  EXPECT_FLOAT_EQ(held->position().x, 1);
  EXPECT_GT(child->localPosition.y, 0);  // its delay was held too: it is under way, not done
  EXPECT_LT(child->localPosition.y, 1);
}

TEST(WorldNextChange, AClipMovesFrameByFrameUnlessItsTimeStands) {
  World w;
  GameObject* go = w.Create("figure");
  auto* sk = go->AddComponent<SkeletonAnimation>();
  w.Step();
  EXPECT_TRUE(std::isinf(w.SecondsToNextChange()));
  sk->SetAnimation(0, "idle", true);  // an unknown clip still ends on a later frame
  EXPECT_EQ(w.SecondsToNextChange(), 0);
  sk->timeScale = 0;
  EXPECT_TRUE(std::isinf(w.SecondsToNextChange()));
  sk->timeScale = 1;
  go->SetActive(false);
  EXPECT_TRUE(std::isinf(w.SecondsToNextChange()));
}

}  // namespace
}  // namespace eng
