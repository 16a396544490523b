// Routines: ordering, waits, child routines, stopping (also from inside), deactivation.
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/Routine.h"
#include "engine/World.h"
#include "engine_probe.h"

namespace eng {
namespace {

using test::MakeProbe;
using test::Probe;

// Gives each test a world with one probe to own routines. The member order matters: owner is
// created in world, so world comes first, and log is declared before world so that it outlives the
// routines that write to it.
class RoutineTest : public ::testing::Test {
 protected:
  std::vector<std::string> log;
  World world;
  Probe* owner = MakeProbe(world, "owner", nullptr);

  // The frame number each time the routine passes a mark.
  Routine Marks(std::vector<std::uint64_t>* frames, float wait, int times) {
    // With times = 1 there is one mark before the wait and one after it, so their difference is
    // the length of the wait in frames.
    for (int i = 0; i < times; ++i) {
      frames->push_back(world.frameCount());
      co_await WaitForSeconds(wait);
    }
    frames->push_back(world.frameCount());
  }
  // The tag is taken by value because the routine's frame must own it after the caller's temporary
  // is gone. A wait also follows the last entry, so the routine ends one frame after logging it.
  Routine Tagged(std::string tag, int steps) {
    for (int i = 0; i < steps; ++i) {
      log.push_back(tag + std::to_string(i));
      co_await NextFrame();
    }
  }
};

TEST_F(RoutineTest, StartRunsUpToTheFirstWaitAtOnce) {
  std::vector<std::uint64_t> frames;
  owner->StartCoroutine(Marks(&frames, 1, 1));
  // No frame has been stepped, so the single mark was made inside StartCoroutine itself.
  ASSERT_EQ(frames.size(), 1u);
  EXPECT_EQ(frames[0], 0u);
}

struct WaitCase {
  float seconds;
  std::uint64_t framesLater;  // headless frames of 1/60 s until the routine goes on
};

TEST_F(RoutineTest, TimedWaitsEndOnTheFirstFrameAtOrPastTheirTimeAndNeverInTheSameFrame) {
  // At 1/60 s per frame, 0.02 s is 1.2 frames and ends on the second, while 0.1 s is 6 frames.
  // Zero and negative waits still cost one frame.
  const std::vector<WaitCase> cases = {
      {0.0f, 1}, {-1.0f, 1}, {0.001f, 1}, {1 / 60.0f, 1}, {0.02f, 2}, {0.1f, 6}, {0.2f, 12}, {0.5f, 30}, {1.5f, 90},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.seconds);
    world.StepFrames(3);  // start mid-run, not at time 0
    std::vector<std::uint64_t> frames;
    owner->StartCoroutine(Marks(&frames, c.seconds, 1));
    const std::uint64_t start = world.frameCount();
    // Two spare frames bound the loop, so a routine that resumes late or not at all fails the
    // checks below and does not hang the test.
    for (std::uint64_t i = 0; i < c.framesLater + 2 && frames.size() < 2; ++i) world.Step();
    ASSERT_EQ(frames.size(), 2u);
    EXPECT_EQ(frames[1] - start, c.framesLater);
  }
}

TEST_F(RoutineTest, AWaitOfZeroStartedInsideAFrameResumesInTheNextFrame) {
  std::vector<std::uint64_t> frames;
  owner->onUpdate = [&] {
    // The condition holds in a single frame, so only one routine is started; its three waits then
    // give four marks, in frames 2 to 5.
    if (world.frameCount() == 2) owner->StartCoroutine(Marks(&frames, 0, 3));
  };
  world.StepFrames(8);
  EXPECT_EQ(frames, (std::vector<std::uint64_t>{2, 3, 4, 5}));
}

TEST_F(RoutineTest, RoutinesResumeInTheOrderTheyWereStarted) {
  owner->StartCoroutine(Tagged("a", 3));
  owner->StartCoroutine(Tagged("b", 3));
  Probe* other = MakeProbe(world, "other", nullptr);
  // This routine has a different owner, yet it takes its turn after a and b: the order is kept for
  // the whole world, not per object.
  other->StartCoroutine(Tagged("c", 3));
  world.StepFrames(3);
  EXPECT_EQ(log, (std::vector<std::string>{"a0", "b0", "c0", "a1", "b1", "c1", "a2", "b2", "c2"}));
  EXPECT_EQ(world.RoutineCount(), 0);
}

TEST_F(RoutineTest, WaitUntilAndWaitWhileTestOncePerFrameAfterTheirOwn) {
  bool open = true;
  int passedUntil = -1, passedWhile = -1;
  // A coroutine lambda reaches its captures through the lambda object, so it is kept in a named
  // local that lives as long as the routine runs. Calling a temporary one would leave the captures
  // dangling after the first wait.
  auto until = [&]() -> Routine {
    co_await WaitUntil([&] { return open; });
    passedUntil = static_cast<int>(world.frameCount());
  };
  auto whileClosed = [&]() -> Routine {
    co_await WaitWhile([&] { return !open; });
    passedWhile = static_cast<int>(world.frameCount());
  };
  owner->StartCoroutine(until());  // already true, still waits for the next frame
  world.Step();
  EXPECT_EQ(passedUntil, 1);
  open = false;
  owner->StartCoroutine(whileClosed());
  world.StepFrames(3);
  EXPECT_EQ(passedWhile, -1);
  open = true;
  world.Step();
  // The routine started in frame 1 and stayed closed through frame 4; the condition is true in
  // time for the test in frame 5.
  EXPECT_EQ(passedWhile, 5);
}

TEST_F(RoutineTest, TimeScaleStretchesGameWaitsButNotRealTimeWaits) {
  // At half speed each frame adds 1/120 s of game time, so 0.1 s takes 12 frames, while the
  // real-time wait still takes 6.
  world.clock.timeScale = 0.5f;
  std::vector<std::uint64_t> game, real;
  auto realWait = [&]() -> Routine {
    real.push_back(world.frameCount());
    co_await WaitForSecondsRealtime(0.1f);
    real.push_back(world.frameCount());
  };
  owner->StartCoroutine(Marks(&game, 0.1f, 1));
  owner->StartCoroutine(realWait());
  world.StepFrames(13);
  ASSERT_EQ(game.size(), 2u);
  ASSERT_EQ(real.size(), 2u);
  EXPECT_EQ(game[1] - game[0], 12u);
  EXPECT_EQ(real[1] - real[0], 6u);
}

// --- Child routines ---

TEST_F(RoutineTest, OuterRoutineGoesOnInTheFrameItsChildEnds) {
  auto child = [&]() -> Routine {
    log.push_back("child start " + std::to_string(world.frameCount()));
    co_await WaitForSeconds(0.05f);  // 3 frames
    log.push_back("child end " + std::to_string(world.frameCount()));
  };
  auto outer = [&]() -> Routine {
    log.push_back("outer start " + std::to_string(world.frameCount()));
    // Awaiting the child runs it at once up to its first wait, which is why both start entries
    // carry frame 0.
    co_await child();
    log.push_back("outer after " + std::to_string(world.frameCount()));
  };
  owner->StartCoroutine(outer());
  world.StepFrames(5);
  EXPECT_EQ(log, (std::vector<std::string>{"outer start 0", "child start 0", "child end 3", "outer after 3"}));
}

TEST_F(RoutineTest, AChildThatNeverWaitsLetsTheOuterGoOnAtOnce) {
  auto child = [&]() -> Routine {
    log.push_back("child");
    // Without a co_await in the body, this statement is what makes the lambda a coroutine.
    co_return;
  };
  auto outer = [&]() -> Routine {
    co_await child();
    co_await child();
    log.push_back("outer done");
  };
  owner->StartCoroutine(outer());
  // All of this happened inside StartCoroutine, as the test steps no frame.
  EXPECT_EQ(log, (std::vector<std::string>{"child", "child", "outer done"}));
  EXPECT_EQ(world.RoutineCount(), 0);
}

TEST_F(RoutineTest, NestedChildrenEndInnerFirst) {
  auto leaf = [&](int frames) -> Routine {
    for (int i = 0; i < frames; ++i) co_await NextFrame();
    log.push_back("leaf " + std::to_string(world.frameCount()));
  };
  auto middle = [&]() -> Routine {
    co_await leaf(2);
    log.push_back("middle " + std::to_string(world.frameCount()));
    co_await leaf(1);
  };
  auto top = [&]() -> Routine {
    co_await middle();
    log.push_back("top " + std::to_string(world.frameCount()));
  };
  owner->StartCoroutine(top());
  world.StepFrames(4);
  // leaf(2) ends in frame 2 and middle goes on in that frame, starting leaf(1), which ends in
  // frame 3. Middle then has nothing left to do, so top also finishes in frame 3.
  EXPECT_EQ(log, (std::vector<std::string>{"leaf 2", "middle 2", "leaf 3", "top 3"}));
}

TEST_F(RoutineTest, StoppingTheOuterRoutineStopsItsChildAndReleasesBothFrames) {
  // The use count serves as a count of live frames: each routine holds a copy as its parameter,
  // and the copy goes away only when the frame is destroyed.
  auto token = std::make_shared<int>(0);
  bool childResumed = false;
  auto child = [&](std::shared_ptr<int> held) -> Routine {
    co_await WaitForSeconds(1);
    childResumed = true;
    (void)held;
  };
  auto outer = [&](std::shared_ptr<int> held) -> Routine {
    co_await child(held);
    log.push_back("outer after");
  };
  RoutineHandle h = owner->StartCoroutine(outer(token));
  // The outer routine and the child it awaits count separately. The token likewise has three
  // holders: this local and the two frames.
  EXPECT_EQ(world.RoutineCount(), 2);
  EXPECT_EQ(token.use_count(), 3);
  owner->StopCoroutine(h);
  EXPECT_FALSE(h);
  EXPECT_EQ(world.RoutineCount(), 0);
  EXPECT_EQ(token.use_count(), 1);  // both frames destroyed, their locals released
  // The child's wait of one second would end after 60 frames, so a child still alive would show up
  // within 80.
  world.StepFrames(80);
  EXPECT_FALSE(childResumed);
  EXPECT_TRUE(log.empty());
}

// --- Stopping ---

TEST_F(RoutineTest, StopByHandleEndsOnlyThatRoutineAndIsSafeTwice) {
  RoutineHandle a = owner->StartCoroutine(Tagged("a", 5));
  RoutineHandle b = owner->StartCoroutine(Tagged("b", 5));
  world.Step();
  // StopCoroutine clears the handle passed to it, so a copy is needed to refer to the stopped
  // routine afterwards.
  RoutineHandle copy = a;
  owner->StopCoroutine(a);
  world.StopRoutine(copy);  // already stopped
  EXPECT_FALSE(world.IsRoutineRunning(copy));
  EXPECT_TRUE(world.IsRoutineRunning(b));
  world.StepFrames(2);
  // Routine a logged a1 in the one frame before the stop; b goes on to b3 in the third frame.
  EXPECT_EQ(log, (std::vector<std::string>{"a0", "b0", "a1", "b1", "b2", "b3"}));
}

struct SelfStopCase {
  const char* name;
  std::function<void(World&, Probe*, RoutineHandle&)> stop;
};

TEST_F(RoutineTest, ARoutineThatStopsItselfOrItsOwnerWhileRunningIsDestroyedSafely) {
  const std::vector<SelfStopCase> cases = {
      {"StopCoroutine of its own handle", [](World&, Probe* p, RoutineHandle& h) { p->StopCoroutine(h); }},
      {"StopAllCoroutines of its owner", [](World&, Probe* p, RoutineHandle&) { p->StopAllCoroutines(); }},
      {"deactivating its object", [](World&, Probe* p, RoutineHandle&) { p->gameObject->SetActive(false); }},
      {"destroying its object", [](World& w, Probe* p, RoutineHandle&) { w.Destroy(p->gameObject); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case needs its own object, because two of them deactivate or destroy it.
    Probe* p = MakeProbe(world, c.name, nullptr);
    auto token = std::make_shared<int>(0);
    // Captured by reference, as its value is known only once StartCoroutine returns. The routine
    // waits a frame before using it, so by then it has been assigned.
    RoutineHandle handle;
    int after = 0;
    auto body = [&](std::shared_ptr<int> held) -> Routine {
      co_await NextFrame();
      c.stop(world, p, handle);
      ++after;  // the rest of this step still runs, up to the next wait
      co_await NextFrame();
      ++after;  // never
      (void)held;
    };
    handle = p->StartCoroutine(body(token));
    world.StepFrames(3);
    EXPECT_EQ(after, 1);
    // Only the local token is left, so the frame was destroyed even though it was running when the
    // stop was requested.
    EXPECT_EQ(token.use_count(), 1);
    EXPECT_EQ(world.RoutineCount(), 0);
  }
}

TEST_F(RoutineTest, AWaitTestThatStopsItsOwnRoutineIsSafe) {
  auto token = std::make_shared<int>(0);
  int after = 0;
  auto body = [&](std::shared_ptr<int> held) -> Routine {
    // The test holds its own copy of the token, so the final count of 1 shows that this closure
    // was released along with the routine's frame.
    auto test = [this, held] {
      owner->StopAllCoroutines();  // frees the frame holding this very test, once it has returned
      return true;
    };
    co_await WaitUntil(test);
    ++after;
  };
  owner->StartCoroutine(body(token));
  world.StepFrames(3);
  // The test returned true, but a stopped routine does not go on past its wait.
  EXPECT_EQ(after, 0);
  EXPECT_EQ(token.use_count(), 1);
  EXPECT_EQ(world.RoutineCount(), 0);
}

TEST_F(RoutineTest, ARoutineCanStopOneThatComesLaterInTheSameFrame) {
  // Filled in after the killer has started; the killer's first wait gives the assignment below
  // time to happen.
  RoutineHandle victim;
  auto killer = [&]() -> Routine {
    co_await NextFrame();
    world.StopRoutine(victim);
    log.push_back("killer");
  };
  owner->StartCoroutine(killer());
  victim = owner->StartCoroutine(Tagged("v", 4));
  world.StepFrames(3);
  // The victim was started second, so its turn in frame 1 comes after the killer's; v0 is the
  // entry it made on starting.
  EXPECT_EQ(log, (std::vector<std::string>{"v0", "killer"}));
}

TEST_F(RoutineTest, DeactivationStopsTheRoutinesOfTheObjectAndItsChildrenOnly) {
  GameObject* parent = world.Create("parent");
  Probe* child = MakeProbe(world, "child", nullptr, parent);
  Probe* other = MakeProbe(world, "other", nullptr);
  child->StartCoroutine(Tagged("c", 10));
  other->StartCoroutine(Tagged("o", 10));
  world.Step();
  // The routine belongs to the child, whose own state is not touched; deactivating the parent is
  // enough to end it.
  parent->SetActive(false);
  world.StepFrames(2);
  parent->SetActive(true);  // routines do not come back
  world.Step();
  // Frame 1 gives c1 and o1, the two frames while inactive give o2 and o3, and the frame after
  // reactivation gives o4 with no further c.
  EXPECT_EQ(log, (std::vector<std::string>{"c0", "o0", "c1", "o1", "o2", "o3", "o4"}));
  EXPECT_EQ(world.RoutineCount(), 1);
}

TEST_F(RoutineTest, StartingARoutineOnAnInactiveObjectDoesNothing) {
  owner->gameObject->SetActive(false);
  RoutineHandle h = owner->StartCoroutine(Tagged("x", 2));
  EXPECT_FALSE(h);
  world.StepFrames(3);
  // The body did not even run up to its first wait, which would have logged x0.
  EXPECT_TRUE(log.empty());
}

TEST_F(RoutineTest, WorldLevelRoutinesHaveNoOwnerAndRunUntilStopped) {
  RoutineHandle h = world.StartRoutine(Tagged("w", 100), nullptr);
  world.StepFrames(2);
  world.StopRoutine(h);
  world.StepFrames(2);
  // w0 is logged on starting, w1 and w2 in the two frames before the stop.
  EXPECT_EQ(log, (std::vector<std::string>{"w0", "w1", "w2"}));
}

TEST(RoutineTeardown, AWorldDestroyedWithRoutinesWaitingReleasesTheirFrames) {
  auto token = std::make_shared<int>(0);
  {
    World world;
    Probe* p = MakeProbe(world, "p", nullptr);
    // The lambda captures nothing, since it is destroyed before the world that still holds the
    // routines; each frame gets its own copy of the token as a parameter.
    auto body = [](std::shared_ptr<int> held) -> Routine {
      co_await WaitForSeconds(10);
      (void)held;
    };
    p->StartCoroutine(body(token));
    world.StartRoutine(body(token), nullptr);
    EXPECT_EQ(token.use_count(), 3);
  }
  // The inner scope has ended, and the world with it, so the count is back to the local token
  // alone.
  EXPECT_EQ(token.use_count(), 1);
}

}  // namespace
}  // namespace eng
