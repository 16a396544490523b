// Delayed calls by name: replacement, cancellation, order, owners.
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/World.h"
#include "engine_probe.h"

namespace eng {
namespace {

using test::MakeProbe;
using test::Probe;

// One scenario: steps applied at given frames, and the calls expected to have run, with frames.
struct InvokeCase {
  // Passed to SCOPED_TRACE, so a failed expectation names the scenario rather than just a line in
  // the shared loop.
  const char* name;
  // Called once before any frame, with (world, a, b, note): schedule and cancel.
  std::function<void(World&, Probe*, Probe*, std::function<std::function<void()>(std::string)>)> setup;
  // The order counts as well as the frames, because the whole vector is compared. A step is 1/60
  // s, so a delay of 0.1 s gives frame 6 and 0.2 s gives frame 12.
  std::vector<std::string> expected;  // "what@frame"
};

TEST(DelayedCalls, ReplacementAndCancellation) {
  const std::vector<InvokeCase> cases = {
      {"a named call runs once when due",
       [](World&, Probe* a, Probe*, auto note) { a->Invoke("Flush", 0.1f, note("flush")); },
       {"flush@6"}},
      {"the same name on the same owner replaces the earlier call",
       [](World&, Probe* a, Probe*, auto note) {
         a->Invoke("Flush", 0.1f, note("first"));
         a->Invoke("Flush", 0.2f, note("second"));
       },
       {"second@12"}},
      {"a replacement may come earlier than the call it replaces",
       [](World&, Probe* a, Probe*, auto note) {
         a->Invoke("Hint", 1.0f, note("late"));
         // The earlier call would be due at frame 60. The loop steps 70 frames, so it would still
         // show up as "late@60" if the replacement had left it in place.
         a->Invoke("Hint", 0.05f, note("early"));
       },
       {"early@3"}},
      {"the same name on another owner is another call",
       [](World&, Probe* a, Probe* b, auto note) {
         a->Invoke("Flush", 0.1f, note("a"));
         b->Invoke("Flush", 0.1f, note("b"));
       },
       {"a@6", "b@6"}},
      {"other names of the same owner stay",
       [](World&, Probe* a, Probe*, auto note) {
         a->Invoke("Quiet", 0.2f, note("quiet"));
         a->Invoke("Hint", 0.1f, note("hint"));
       },
       {"hint@6", "quiet@12"}},
      {"cancel by name removes only that name",
       [](World&, Probe* a, Probe*, auto note) {
         a->Invoke("Quiet", 0.2f, note("quiet"));
         a->Invoke("Hint", 0.1f, note("hint"));
         a->DelayedCall(0.1f, note("plain"));
         // Cancelling comes after all three are scheduled, so the named and the plain call due at
         // frame 6 prove that they were left alone.
         a->CancelInvoke("Quiet");
       },
       {"hint@6", "plain@6"}},
      {"cancel all of an owner removes named and plain calls of that owner only",
       [](World&, Probe* a, Probe* b, auto note) {
         a->Invoke("Quiet", 0.2f, note("quiet"));
         a->DelayedCall(0.1f, note("plain"));
         b->Invoke("Quiet", 0.2f, note("b quiet"));
         a->CancelInvoke();
       },
       {"b quiet@12"}},
      {"plain delayed calls stack and never replace",
       [](World&, Probe* a, Probe*, auto note) {
         a->DelayedCall(0.1f, note("one"));
         a->DelayedCall(0.1f, note("two"));
         a->DelayedCall(0.05f, note("three"));
       },
       {"three@3", "one@6", "two@6"}},
      {"due calls run by due time, then by scheduling order",
       [](World& w, Probe* a, Probe* b, auto note) {
         b->Invoke("X", 0.1f, note("b x"));
         a->Invoke("Y", 0.1f, note("a y"));
         // 0.09 s is 5.4 frames, so this call also waits for frame 6. It is scheduled last but
         // runs first, because its due time is earlier than the 0.1 s of the other two.
         w.DelayedCall(nullptr, 0.09f, note("world"));
       },
       {"world@6", "b x@6", "a y@6"}},
      {"a call of 0 s runs in the next frame",
       [](World&, Probe* a, Probe*, auto note) { a->Invoke("Now", 0, note("now")); },
       {"now@1"}},
      {"world-level calls have no owner and replace by name among themselves",
       [](World& w, Probe* a, Probe*, auto note) {
         w.Invoke(nullptr, "Save", 0.1f, note("w1"));
         w.Invoke(nullptr, "Save", 0.1f, note("w2"));
         a->Invoke("Save", 0.1f, note("a"));
         // Neither the world's "Save" nor the one of a matches this owner and name, so both must
         // survive the cancel.
         w.CancelInvoke(a, "Other");
       },
       {"w2@6", "a@6"}},
      {"deactivating the owner cancels its calls; reactivating does not bring them back",
       [](World&, Probe* a, Probe*, auto note) {
         a->Invoke("Quiet", 0.1f, note("quiet"));
         a->gameObject->SetActive(false);
         // Reactivated before any frame is stepped, so a call that was merely paused would still
         // run at frame 6 and break the empty expectation.
         a->gameObject->SetActive(true);
       },
       {}},
      {"scheduling on an inactive owner does nothing",
       [](World&, Probe* a, Probe*, auto note) {
         a->gameObject->SetActive(false);
         a->Invoke("Quiet", 0.1f, note("quiet"));
         a->gameObject->SetActive(true);
       },
       {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    World world;
    std::vector<std::string> ran;
    Probe* a = MakeProbe(world, "a", nullptr);
    Probe* b = MakeProbe(world, "b", nullptr);
    // The returned closure keeps its own copy of the text but refers to ran and world, which live
    // for one turn of the loop. The frame number is read when the call runs, not when it is
    // scheduled.
    auto note = [&](std::string what) -> std::function<void()> {
      return [&ran, &world, what] { ran.push_back(what + "@" + std::to_string(world.frameCount())); };
    };
    c.setup(world, a, b, note);
    world.StepFrames(70);
    EXPECT_EQ(ran, c.expected);
    // A replaced or cancelled call must leave no entry behind, even where the list of calls that
    // ran looks right.
    EXPECT_EQ(world.DelayedCallCount(), 0);
  }
}

// Googletest builds a new fixture for each test, so the world starts at frame 0 and ran starts
// empty.
class DelayedCallTest : public ::testing::Test {
 protected:
  World world;
  std::vector<std::string> ran;
  // This initialiser uses world, so world has to stay declared above it: members are initialised
  // in the order of declaration.
  Probe* a = MakeProbe(world, "a", nullptr);
  std::function<void()> Note(std::string what) {
    return [this, what] { ran.push_back(what + "@" + std::to_string(world.frameCount())); };
  }
};

TEST_F(DelayedCallTest, IsInvokingFollowsScheduleRunAndCancel) {
  EXPECT_FALSE(a->IsInvoking("Quiet"));
  a->Invoke("Quiet", 0.1f, Note("q"));
  EXPECT_TRUE(a->IsInvoking("Quiet"));
  EXPECT_FALSE(a->IsInvoking("Hint"));
  // Six frames are exactly the 0.1 s delay, so the call has just run and its name must be free
  // again.
  world.StepFrames(6);
  EXPECT_FALSE(a->IsInvoking("Quiet"));
  a->Invoke("Quiet", 0.1f, Note("q"));
  a->CancelInvoke("Quiet");
  EXPECT_FALSE(a->IsInvoking("Quiet"));
}

TEST_F(DelayedCallTest, ACallThatReschedulesItsOwnNameRunsAgainLater) {
  // The quiet timer pattern: each run restarts the timer.
  int runs = 0;
  // Held in a named std::function because the lambda has to refer to itself to schedule the next
  // run. It is captured by reference, so it must outlive the frames stepped below.
  std::function<void()> tick = [&] {
    ran.push_back("tick@" + std::to_string(world.frameCount()));
    // Runs 1 and 2 schedule another call 3 frames on and run 3 does not, giving frames 3, 6 and 9.
    // The name is reused while its own call is still running, and the end of that call must not
    // remove the new one.
    if (++runs < 3) a->Invoke("Tick", 0.05f, tick);
  };
  a->Invoke("Tick", 0.05f, tick);
  world.StepFrames(20);
  EXPECT_EQ(ran, (std::vector<std::string>{"tick@3", "tick@6", "tick@9"}));
}

TEST_F(DelayedCallTest, ACallCancellingAnotherDueInTheSameFrameStopsIt) {
  Probe* b = MakeProbe(world, "b", nullptr);
  // All three calls are due at frame 6 and this one was scheduled first, so it runs first. Its
  // cancels must reach calls already due in the frame being processed, on another owner as well as
  // on its own.
  a->Invoke("First", 0.1f, [&] {
    ran.push_back("first");
    b->CancelInvoke("Second");
    a->CancelInvoke("Third");
  });
  b->Invoke("Second", 0.1f, Note("second"));
  a->Invoke("Third", 0.1f, Note("third"));
  world.StepFrames(10);
  EXPECT_EQ(ran, (std::vector<std::string>{"first"}));
}

TEST_F(DelayedCallTest, ACallThatDestroysItsOwnerCancelsTheOwnersOtherDueCalls) {
  a->DelayedCall(0.1f, [&] {
    ran.push_back("destroy");
    // The owner goes away while one of its calls is running. The "after" call is due in the same
    // frame, next in order, and must be dropped.
    world.Destroy(a->gameObject);
  });
  a->DelayedCall(0.1f, Note("after"));
  world.StepFrames(10);
  EXPECT_EQ(ran, (std::vector<std::string>{"destroy"}));
  EXPECT_EQ(world.Find("a"), nullptr);
}

TEST_F(DelayedCallTest, CallsScheduledInsideAnUpdateUseThatFramesTime) {
  a->onUpdate = [&] {
    // Scheduled during frame 4, the 6 frames of delay end at frame 10. Counting from the time of
    // the frame before would give 9.
    if (world.frameCount() == 4) a->Invoke("Later", 0.1f, Note("later"));
  };
  world.StepFrames(12);
  EXPECT_EQ(ran, (std::vector<std::string>{"later@10"}));
}

}  // namespace
}  // namespace eng
