/*
 * Checks tweens and sequences by stepping a World and comparing the animated values with numbers
 * worked out by hand. A tween is created by a DO function, shaped by chained setters and then
 * advanced by the world once a frame, at 60 frames per second. Adding it to a sequence hands it
 * over: from then on the sequence advances it and the world counts only the sequence. Killing,
 * pooling and destroying objects must end the tweens that belong to them, and a TweenPtr held by a
 * test may outlive the tween's activity and even the world.
 */
#include "engine/Tween.h"

#include <cmath>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "engine/Components.h"
#include "engine/GameObject.h"
#include "engine/Log.h"
#include "engine/Pool.h"
#include "engine/Templates.h"
#include "engine/World.h"

namespace eng {
namespace {

// Allows for the rounding that builds up when many frame times are added. Final values are mostly
// compared exactly, because a finished tween must land on its target.
constexpr float kTol = 1e-3f;

class TweenTest : public ::testing::Test {
 protected:
  World world;
  GameObject* Make(const std::string& name, GameObject* parent = nullptr) { return world.Create(name, parent); }
  void Frames(int n) { world.StepFrames(n); }
};

// --- Easing ---

struct EaseCase {
  Ease ease;
  float at03;  // reference value of the standard curve at t = 0.3
};

TEST(Easing, EveryCurveStartsAtZeroEndsAtOneAndMatchesTheStandardShape) {
  const std::vector<EaseCase> cases = {
      {Ease::Linear, 0.300000f},     {Ease::InSine, 0.108993f},      {Ease::OutSine, 0.453990f},
      {Ease::InOutSine, 0.206107f},  {Ease::InQuad, 0.090000f},      {Ease::OutQuad, 0.510000f},
      {Ease::InOutQuad, 0.180000f},  {Ease::InCubic, 0.027000f},     {Ease::OutCubic, 0.657000f},
      {Ease::InOutCubic, 0.108000f}, {Ease::InBack, -0.080200f},     {Ease::OutBack, 0.907132f},
      {Ease::InOutBack, -0.078833f}, {Ease::InElastic, -0.003906f},  {Ease::OutElastic, 0.875000f},
      {Ease::InOutElastic, 0.023939f}, {Ease::InBounce, 0.069375f},  {Ease::OutBounce, 0.680625f},
      {Ease::InOutBounce, 0.045000f},
  };
  // This relies on InOutBounce being the last value of the enum. A curve added behind it would not
  // be noticed here, so move this bound along with the enum.
  ASSERT_EQ(cases.size(), static_cast<std::size_t>(Ease::InOutBounce) + 1);  // every value of the enum
  for (const auto& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.ease));
    EXPECT_EQ(EaseValue(c.ease, 0.f), 0.f);
    EXPECT_EQ(EaseValue(c.ease, 1.f), 1.f);
    // Times outside 0 to 1 are clamped, even for curves that overshoot in between.
    EXPECT_EQ(EaseValue(c.ease, -0.5f), 0.f);
    EXPECT_EQ(EaseValue(c.ease, 2.f), 1.f);
    EXPECT_NEAR(EaseValue(c.ease, 0.3f), c.at03, 2e-4f);
  }
}

TEST_F(TweenTest, DefaultEaseIsOutQuad) {
  EXPECT_EQ(kDefaultEase, Ease::OutQuad);
  auto* go = Make("a");
  DOMoveX(go, 10, 1);
  Frames(30);
  // At half time OutQuad gives 1 - 0.5 * 0.5 = 0.75, so x is near 7.5; a linear default would give
  // 5.
  EXPECT_NEAR(go->position().x, 10 * EaseValue(Ease::OutQuad, 0.5f), 0.05f);
}

// --- Loops ---

struct LoopCase {
  int loops;
  LoopType type;
  float mid[3];  // x at 0.5 s, 1.5 s, 2.5 s (where the loops reach)
  float end;
};

TEST_F(TweenTest, LoopsPlayTheirCountAndEndOnTheRightSide) {
  // An even number of yoyo loops ends back at the start and an odd number ends on the target.
  // Restart loops end on the target whatever their count. A single yoyo loop has no way back, so
  // it behaves like a plain tween.
  const std::vector<LoopCase> cases = {
      {2, LoopType::Yoyo, {5, 5, 0}, 0},
      {3, LoopType::Yoyo, {5, 5, 5}, 10},
      {4, LoopType::Yoyo, {5, 5, 5}, 0},
      {2, LoopType::Restart, {5, 5, 10}, 10},
      {1, LoopType::Yoyo, {5, 10, 10}, 10},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.loops);
    auto* go = Make("loop");
    int completed = 0;
    auto t = DOMoveX(go, 10, 1)->SetEase(Ease::Linear)->SetLoops(c.loops, c.type)->OnComplete([&] { ++completed; });
    Frames(30);
    EXPECT_NEAR(go->position().x, c.mid[0], kTol);
    Frames(60);
    // A tween with fewer loops is already over at this time, so its value is left to the check of
    // the end position.
    if (c.loops >= 2) {
      EXPECT_NEAR(go->position().x, c.mid[1], kTol);
    }
    Frames(60);
    if (c.loops >= 3) {
      EXPECT_NEAR(go->position().x, c.mid[2], kTol);
    }
    // Together with the 150 frames above this outlasts each case, so the counter would also catch
    // a completion that is reported twice.
    Frames(60 * c.loops);
    EXPECT_EQ(go->position().x, c.end);
    EXPECT_FALSE(t->IsActive());
    EXPECT_EQ(completed, 1);
  }
}

TEST_F(TweenTest, YoyoGoesBackThroughTheSameValues) {
  auto* go = Make("a");
  DOMoveX(go, 10, 1)->SetEase(Ease::InQuad)->SetLoops(2, LoopType::Yoyo);
  Frames(15);  // 0.25 s forward
  const float forward = go->position().x;
  // 105 frames are 1.75 s, so the way back has 0.25 s left and is at the same point of the curve
  // as 0.25 s forward: 10 * 0.25 * 0.25 = 0.625.
  Frames(90);  // 1.75 s: 0.25 s before the end of the way back
  EXPECT_NEAR(go->position().x, forward, kTol);
  EXPECT_NEAR(forward, 10 * 0.0625f, kTol);
}

TEST_F(TweenTest, EndlessLoopNeverCompletes) {
  auto* go = Make("a");
  bool completed = false;
  auto t = DOLocalMoveY(go, 1, 0.5f)->SetLoops(-1, LoopType::Yoyo)->OnComplete([&] { completed = true; });
  // 600 frames are 10 s, or twenty passes of half a second.
  Frames(600);
  EXPECT_TRUE(t->IsActive());
  EXPECT_TRUE(world.tweens().IsTweening(go));
  EXPECT_FALSE(completed);
}

// --- Sequences ---

TEST_F(TweenTest, SequenceRunsStepsJoinedInsertedAndCallbacksOnTime) {
  auto* a = Make("a");
  auto* b = Make("b");
  std::vector<std::pair<std::string, std::uint64_t>> events;
  auto at = [&](std::string what) { events.emplace_back(std::move(what), world.frameCount()); };
  auto s = Sequence(a);
  s->Append(DOMoveX(a, 1, 1)->SetEase(Ease::Linear));
  // Join starts together with the step appended before it, at 0, and being shorter it does not
  // move the end of the sequence.
  s->Join(DOMoveY(a, 2, 0.5f)->SetEase(Ease::Linear));
  s->AppendCallback([&] { at("first"); });
  // Insert takes a time from the start of the sequence, so this step runs from 0.25 to 0.75 beside
  // the first move. The total stays 1 + 0.5 = 1.5 s, because only the move and the interval reach
  // the end.
  s->Insert(0.25f, DOScale(b, 2, 0.5f)->SetEase(Ease::Linear));
  s->AppendInterval(0.5f);
  s->AppendCallback([&] { at("second"); });
  s->OnComplete([&] { at("done"); });
  EXPECT_FLOAT_EQ(s->Duration(), 1.5f);
  EXPECT_EQ(world.tweens().Count(), 1);  // the members belong to the sequence

  const auto start = world.frameCount();
  Frames(30);  // 0.5 s
  EXPECT_NEAR(a->position().x, 0.5f, kTol);
  EXPECT_NEAR(a->position().y, 2, kTol);
  // The scale is 0.25 s into its 0.5 s, halfway between 1 and 2.
  EXPECT_NEAR(b->localScale.x, 1.5f, kTol);
  EXPECT_TRUE(events.empty());
  Frames(15);  // 0.75 s: the inserted step is over
  EXPECT_NEAR(b->localScale.x, 2, kTol);
  Frames(60);
  ASSERT_EQ(events.size(), 3u);
  EXPECT_EQ(events[0].first, "first");
  EXPECT_NEAR(static_cast<double>(events[0].second - start), 60, 1);
  EXPECT_EQ(events[1].first, "second");
  EXPECT_NEAR(static_cast<double>(events[1].second - start), 90, 1);
  EXPECT_EQ(events[2].first, "done");
  // The last callback sits at the very end of the sequence, so it runs in the same frame as the
  // completion and before it.
  EXPECT_EQ(events[2].second, events[1].second);
  EXPECT_EQ(a->position().x, 1);
  EXPECT_FALSE(s->IsActive());
}

TEST_F(TweenTest, SequenceStepsCaptureTheirStartWhenTheyBegin) {
  auto* a = Make("a");
  auto s = Sequence(a);
  // The interval is put in front, so the moves run from 0.5 to 1.5 and from 1.5 to 2.5. The second
  // one must start from 5, where the first has left the object; a start captured when it was added
  // would be 0, and it would not move at all.
  s->PrependInterval(0.5f);
  s->Append(DOMoveX(a, 5, 1)->SetEase(Ease::Linear));
  s->Append(DOMoveX(a, 0, 1)->SetEase(Ease::Linear));
  Frames(30);
  EXPECT_NEAR(a->position().x, 0, kTol);
  Frames(60);  // 1.5 s: the first move just ended
  EXPECT_NEAR(a->position().x, 5, 0.01f);
  Frames(30);  // halfway back from 5
  EXPECT_NEAR(a->position().x, 2.5f, 0.01f);
  Frames(40);
  EXPECT_EQ(a->position().x, 0);
}

TEST_F(TweenTest, RestartLoopedSequenceReplaysFromItsStart) {
  auto* a = Make("a");
  int firsts = 0;
  auto s = Sequence(a);
  s->AppendCallback([&] { ++firsts; });
  s->Append(DOMoveX(a, 4, 1)->SetEase(Ease::Linear));
  s->SetLoops(3, LoopType::Restart);
  // 1.5 s is halfway through the second play. The move has gone back to its first start, so x is 2
  // and not 4, and the callback at time 0 has run once for each play.
  Frames(90);  // halfway through the second play
  EXPECT_NEAR(a->position().x, 2, 0.01f);
  EXPECT_EQ(firsts, 2);
  Frames(100);
  EXPECT_EQ(firsts, 3);
  EXPECT_EQ(a->position().x, 4);
  EXPECT_FALSE(s->IsActive());
}

TEST_F(TweenTest, YoyoSequencePlaysItsStepsBackwards) {
  auto* a = Make("a");
  auto s = Sequence(a);
  s->Append(DOMoveX(a, 2, 1)->SetEase(Ease::Linear));
  s->Append(DOMoveY(a, 2, 1)->SetEase(Ease::Linear));
  // The sequence is 2 s long, so the way back runs from 2 s to 4 s and undoes the steps in
  // reverse: first y, then x.
  s->SetLoops(2, LoopType::Yoyo);
  Frames(90);  // forward, halfway through the second step
  EXPECT_NEAR(a->position().x, 2, 0.01f);
  EXPECT_NEAR(a->position().y, 1, 0.01f);
  Frames(60);  // 2.5 s: back through the second step
  EXPECT_NEAR(a->position().x, 2, 0.01f);
  EXPECT_NEAR(a->position().y, 1, 0.01f);
  Frames(60);  // 3.5 s: back through the first step
  EXPECT_NEAR(a->position().x, 1, 0.01f);
  EXPECT_NEAR(a->position().y, 0, 0.01f);
  Frames(40);
  EXPECT_EQ(a->position(), (Vec3{0, 0, 0}));
  EXPECT_FALSE(s->IsActive());
}

TEST_F(TweenTest, OvershootingSequenceEaseStillEndsOnEveryTarget) {
  auto* a = Make("a");
  auto s = Sequence(a);
  s->Append(DOMoveX(a, 1, 0.5f)->SetEase(Ease::Linear));
  s->Append(DOMoveY(a, 1, 0.5f)->SetEase(Ease::Linear));
  s->SetEase(Ease::OutElastic);  // runs past the end and comes back, more than once
  bool reachedEnd = false;
  // Starts above any value expected of y, so the minimum is taken only from frames after the end
  // was first reached.
  float lowestLateY = 2;
  for (int i = 0; i < 70; ++i) {
    Frames(1);
    // This runs before the flag is set, so the frame that first reaches 1 is not counted as a
    // return. The exact comparison below works because a step whose end is passed is put exactly
    // on its target.
    if (reachedEnd) lowestLateY = std::min(lowestLateY, a->position().y);
    if (a->position().y == 1) reachedEnd = true;
  }
  EXPECT_TRUE(reachedEnd);
  EXPECT_LT(lowestLateY, 1);  // it did come back into the second step
  EXPECT_EQ(a->position(), (Vec3{1, 1, 0}));
}

TEST_F(TweenTest, SequenceInsideASequence) {
  auto* a = Make("a");
  int innerDone = 0;
  auto inner = Sequence(a);
  inner->Append(DOMoveX(a, 1, 0.5f)->SetEase(Ease::Linear));
  inner->AppendCallback([&] { ++innerDone; });
  auto outer = Sequence(a);
  outer->AppendInterval(0.5f);
  // The inner sequence becomes one step of the outer one, from 0.5 to 1.0, and is no longer
  // counted by itself. At frame 45 it is halfway through, and its callback runs when the outer
  // time passes 1.0.
  outer->Append(inner);
  outer->Append(DOMoveY(a, 1, 0.5f)->SetEase(Ease::Linear));
  EXPECT_FLOAT_EQ(outer->Duration(), 1.5f);
  EXPECT_EQ(world.tweens().Count(), 1);
  Frames(45);
  EXPECT_NEAR(a->position().x, 0.5f, 0.01f);
  EXPECT_EQ(innerDone, 0);
  Frames(30);
  EXPECT_EQ(innerDone, 1);
  EXPECT_NEAR(a->position().y, 0.5f, 0.01f);
  Frames(20);
  EXPECT_EQ(a->position(), (Vec3{1, 1, 0}));
}

// --- Kill ---

TEST_F(TweenTest, KillWithAndWithoutCompleting) {
  struct Case {
    bool complete;
    bool inDelay;
  };
  for (Case c : {Case{false, false}, Case{true, false}, Case{false, true}, Case{true, true}}) {
    SCOPED_TRACE(testing::Message() << c.complete << c.inDelay);
    auto* go = Make("k");
    int started = 0, completed = 0;
    // With the delay, the 20 frames below end while the tween is still waiting; without it they
    // end while it is moving. The kill is tried in both states.
    auto t = DOMove(go, {3, 4, 0}, 1)->SetDelay(c.inDelay ? 1.f : 0.f)->OnStart([&] { ++started; })->OnComplete([&] {
      ++completed;
    });
    Frames(20);
    const Vec3 before = go->position();
    t->Kill(c.complete);
    EXPECT_FALSE(t->IsActive());
    if (c.complete) {
      EXPECT_EQ(go->position(), (Vec3{3, 4, 0}));
      EXPECT_EQ(completed, 1);
      // Completing a tween that is still in its delay has to run OnStart as well, so callers can
      // rely on a start before each completion.
      EXPECT_EQ(started, 1);
    } else {
      EXPECT_EQ(go->position(), before);
      EXPECT_EQ(completed, 0);
    }
    t->Kill(true);  // a second kill does nothing
    Frames(90);
    EXPECT_EQ(completed, c.complete ? 1 : 0);
    EXPECT_EQ(go->position(), c.complete ? Vec3(3, 4, 0) : before);
  }
}

TEST_F(TweenTest, KillByTargetTouchesOnlyThatTarget) {
  auto* a = Make("a");
  auto* b = Make("b");
  auto* sprite = a->AddComponent<SpriteRenderer>();
  DOMoveX(a, 1, 1);
  DOFade(sprite, 0, 1);
  DOMoveX(b, 1, 1);
  Frames(1);
  // The target decides what is killed. The fade is aimed at the renderer component, so killing by
  // the object leaves it running although both belong together. The true argument completes the
  // move, which puts x on 1 at once.
  EXPECT_EQ(DOKill(a, true), 1);  // the transform only, not the renderer
  EXPECT_EQ(a->position().x, 1);
  EXPECT_TRUE(world.tweens().IsTweening(sprite));
  EXPECT_TRUE(world.tweens().IsTweening(b));
  // A null target matches nothing; it is not a way to kill everything.
  EXPECT_EQ(world.tweens().Kill(nullptr), 0);
  world.tweens().KillAll();
  EXPECT_EQ(world.tweens().Count(), 0);
}

TEST_F(TweenTest, CompletingASequenceEndsEveryStepAndRunsEveryCallback) {
  auto* a = Make("a");
  int calls = 0;
  auto s = Sequence(a);
  s->Append(DOMoveX(a, 3, 1));
  s->AppendCallback([&] { ++calls; });
  s->Append(DOMoveY(a, 2, 1)->OnComplete([&] { ++calls; }));
  s->OnComplete([&] { ++calls; });
  Frames(10);
  // Only 10 of 120 frames have passed, so the second move has not started. Complete must still put
  // it on its target and run its own OnComplete, which makes three calls with the callback and the
  // sequence's completion.
  s->Complete();
  EXPECT_EQ(a->position(), (Vec3{3, 2, 0}));
  EXPECT_EQ(calls, 3);
}

TEST_F(TweenTest, CallbacksMayStartAndKillTweens) {
  auto* a = Make("a");
  auto* b = Make("b");
  auto other = DOMoveX(b, 10, 5);
  TweenPtr next;
  std::uint64_t nextStartFrame = 0, completeFrame = 0;
  // All of this runs while the world is walking through its tweens: one tween is killed, another
  // is looked for and a new one is added. The walk must survive changes to the list it is going
  // through.
  DOMoveX(a, 1, 0.1f)->OnComplete([&] {
    completeFrame = world.frameCount();
    other->Kill();
    DOKill(a);  // nothing left on a: must not disturb the step
    next = DOMoveY(a, 1, 0.1f)->OnStart([&] { nextStartFrame = world.frameCount(); });
  });
  Frames(30);
  ASSERT_TRUE(next);
  EXPECT_FALSE(other->IsActive());
  EXPECT_EQ(nextStartFrame, completeFrame + 1);  // added while stepping: starts next frame
  EXPECT_EQ(a->position().y, 1);
}

// --- Delay, capture, speed ---

TEST_F(TweenTest, DelayedTweenStartsFromTheValueWhenItsDelayEnds) {
  auto* go = Make("a");
  std::uint64_t startFrame = 0;
  const auto first = world.frameCount();
  DOMoveX(go, 5, 1)->SetEase(Ease::Linear);
  // Both tweens move x, one after the other. By the end of the delay the first has reached 5, so
  // the second has to start from there; had it captured 0 at creation, x would stay at 0. At 1.5 s
  // it is halfway back, at 2.5.
  DOMoveX(go, 0, 1)->SetEase(Ease::Linear)->SetDelay(1)->OnStart([&] { startFrame = world.frameCount(); });
  Frames(59);
  EXPECT_EQ(startFrame, 0u);
  Frames(31);  // 1.5 s
  EXPECT_NEAR(static_cast<double>(startFrame - first), 60, 1);
  EXPECT_NEAR(go->position().x, 2.5f, 0.01f);
  Frames(40);
  EXPECT_EQ(go->position().x, 0);
}

TEST_F(TweenTest, SpeedBasedTweenTakesDistanceOverSpeed) {
  auto* go = Make("a");
  go->SetPosition({2, 0, 0});
  // With SetSpeedBased the last argument is a speed and no longer a duration, and the length
  // follows from the distance: 12 - 2 = 10.
  auto t = DOMoveX(go, 12, 5)->SetSpeedBased()->SetEase(Ease::Linear);
  EXPECT_FLOAT_EQ(t->Duration(), 2);  // 10 units at 5 per second
  Frames(60);
  EXPECT_NEAR(go->position().x, 7, 0.01f);
  // Only 5 units are left by now, but the duration must not shrink: it is not measured again while
  // the tween runs.
  EXPECT_FLOAT_EQ(t->Duration(), 2);
  Frames(61);
  EXPECT_EQ(go->position().x, 12);
  EXPECT_FALSE(t->IsActive());

  // In a sequence the length is measured when the step is added.
  auto s = Sequence(go);
  // From 12 to 10 at 1 unit per second is 2 s, and the interval makes 3. The sequence needs the
  // length at this point to place the steps that follow.
  s->Append(DOMoveX(go, 10, 1)->SetSpeedBased()->SetEase(Ease::Linear));
  s->AppendInterval(1);
  EXPECT_FLOAT_EQ(s->Duration(), 3);
}

TEST_F(TweenTest, UnscaledTweenRunsWhileTheGameIsPaused) {
  auto* a = Make("a");
  auto* b = Make("b");
  DOMoveX(a, 1, 0.5f);
  // SetUpdate(true) makes the tween ignore the clock's time scale, so it finishes although the
  // scale is zero.
  DOMoveX(b, 1, 0.5f)->SetUpdate(true);
  world.clock.timeScale = 0;
  Frames(40);
  EXPECT_EQ(a->position().x, 0);
  EXPECT_EQ(b->position().x, 1);
}

// --- Value kinds ---

TEST_F(TweenTest, EveryValueKindEndsExactlyOnItsTarget) {
  auto* parent = Make("parent");
  // The parent is moved, scaled and turned so that world and local values differ. A tween that
  // mixed up the two spaces would miss its target.
  parent->localPosition = {1, 1, 0};
  parent->localScale = {2, 2, 1};
  parent->localRotation = 30;
  auto* go = Make("child", parent);
  auto* sprite = go->AddComponent<SpriteRenderer>();
  auto* image = go->AddComponent<Image>();
  auto* text = go->AddComponent<TextRenderer>();
  float number = -1;

  DOMove(go, {5, 6, 0}, 0.3f);
  DOScale(go, 0.5f, 0.2f);
  DORotate(go, 90, 0.4f);
  DOFade(sprite, 0.25f, 0.2f);
  DOColor(image, Color{0.2f, 0.4f, 0.6f, 0.8f}, 0.2f);
  DOFillAmount(image, 0.3f, 0.5f);
  DOFade(text, 0, 0.1f);
  DOFloat(go, 10, 20, 0.3f, [&](float v) { number = v; });
  // 9 frames are half of the 0.3 s, so the number must lie strictly between its two ends.
  Frames(9);
  EXPECT_GT(number, 10);
  EXPECT_LT(number, 20);
  Frames(31);
  // World values pass through the parent's transform and pick up rounding, so they are compared
  // with a tolerance. Fields that a tween writes directly must match exactly.
  EXPECT_NEAR(go->position().x, 5, 1e-4f);
  EXPECT_NEAR(go->position().y, 6, 1e-4f);
  EXPECT_EQ(go->localScale, (Vec3{0.5f, 0.5f, 0.5f}));
  EXPECT_NEAR(go->rotation(), 90, 1e-3f);
  // 90 in the world less the parent's 30.
  EXPECT_NEAR(go->localRotation, 60, 1e-3f);
  EXPECT_EQ(sprite->color, (Color{1, 1, 1, 0.25f}));
  EXPECT_EQ(image->color, (Color{0.2f, 0.4f, 0.6f, 0.8f}));
  EXPECT_EQ(image->fillAmount, 0.3f);
  EXPECT_EQ(text->color.a, 0);
  EXPECT_EQ(number, 20);
}

TEST_F(TweenTest, LocalMovesFollowTheParentSpace) {
  auto* parent = Make("parent");
  parent->localPosition = {10, 0, 0};
  auto* go = Make("child", parent);
  DOLocalMove(go, {1, 2, 0}, 0.1f);
  Frames(10);
  EXPECT_EQ(go->localPosition, (Vec3{1, 2, 0}));
  EXPECT_NEAR(go->position().x, 11, 1e-4f);
  // Two tweens drive different axes of one object in the same frames, one in local and one in
  // world space. Each may change only its own axis, or they would overwrite each other.
  DOLocalMoveX(go, -1, 0.1f);
  DOMoveY(go, 0, 0.1f);
  Frames(10);
  EXPECT_NEAR(go->localPosition.x, -1, 1e-5f);
  EXPECT_NEAR(go->position().y, 0, 1e-5f);
}

TEST_F(TweenTest, BadRequestsDoNothingAndLog) {
  std::vector<std::string> warnings;
  SetLogSink([&](LogLevel level, const std::string& line) {
    if (level == LogLevel::Warning) warnings.push_back(line);
  });
  // A refused request returns an inactive tween and not null, so the chained setters still work;
  // its completion must not run.
  auto t = DOMove(nullptr, {1, 1, 0}, 1)->SetEase(Ease::Linear)->OnComplete([] { FAIL(); });
  EXPECT_FALSE(t->IsActive());
  DOFade(static_cast<SpriteRenderer*>(nullptr), 0, 1);
  DOFloat(nullptr, 0, 1, 1, nullptr);
  auto* go = Make("a");
  auto s = Sequence(go);
  s->Append(nullptr);
  auto running = DOMoveX(go, 1, 1);
  s->Append(running);
  s->Append(running);  // already in a sequence
  SetLogSink(nullptr);
  // One warning each for the three requests without an object, the null step and the step added
  // twice. The refused second Append leaves the first in place, so the move still plays below.
  EXPECT_EQ(warnings.size(), 5u);
  Frames(70);
  EXPECT_EQ(go->position().x, 1);
}

// --- Shake, punch, jump ---

std::vector<Vec3> ShakeTrace(std::uint64_t seed) {
  WorldOptions options;
  // The seed is the only thing that differs between two traces, so equal seeds must give equal
  // shakes.
  options.seed = seed;
  World w(std::move(options));
  auto* go = w.Create("shaker");
  go->localPosition = {1, 2, 0};
  DOShakePosition(go, 0.5f, 0.3f, 10, 90, true);
  std::vector<Vec3> trace;
  // The shake lasts 30 frames, so the last entries of the trace are taken after it has ended.
  for (int i = 0; i < 40; ++i) {
    w.Step();
    trace.push_back(go->localPosition);
  }
  return trace;
}

TEST(Shake, EndsWhereItStartedAndRepeatsForASeed) {
  const auto a = ShakeTrace(7);
  const auto b = ShakeTrace(7);
  const auto c = ShakeTrace(8);
  EXPECT_EQ(a, b);
  EXPECT_NE(a, c);
  // An exact comparison: the shake must restore the base position and leave no remainder behind.
  EXPECT_EQ(a.back(), (Vec3{1, 2, 0}));
  float widest = 0;
  for (auto& p : a) widest = std::max(widest, Distance(p, Vec3{1, 2, 0}));
  EXPECT_GT(widest, 0.05f);
  // The strength of 0.3 limits the distance from the base, not each axis by itself; the small
  // extra is for rounding.
  EXPECT_LE(widest, 0.3f + 1e-4f);
}

TEST_F(TweenTest, PunchReturnsToItsBaseAndJumpArcsToItsTarget) {
  auto* go = Make("a");
  go->localScale = {2, 2, 2};
  DOPunchScale(go, {0.5f, 0.5f, 0}, 0.5f, 6, 1);
  float biggest = 0;
  for (int i = 0; i < 35; ++i) {
    Frames(1);
    biggest = std::max(biggest, go->localScale.x);
  }
  // The first swing takes the scale to the base plus the full punch, 2 + 0.5.
  EXPECT_NEAR(biggest, 2.5f, 0.05f);
  EXPECT_EQ(go->localScale, (Vec3{2, 2, 2}));

  auto* j = Make("j");
  DOJump(j, {4, 0, 0}, 1.5f, 2, 1);
  // Two jumps in 1 s take 0.5 s each, so the top of the first comes after 0.25 s, or 15 frames.
  // The sideways movement is even, which gives x = 4 * 0.25 = 1.
  Frames(15);  // top of the first arc
  EXPECT_NEAR(j->position().y, 1.5f, 0.01f);
  EXPECT_NEAR(j->position().x, 1, 0.01f);
  Frames(15);  // between the arcs
  EXPECT_NEAR(j->position().y, 0, 0.01f);
  Frames(35);
  EXPECT_EQ(j->position(), (Vec3{4, 0, 0}));
}

TEST_F(TweenTest, DelayTweenOnlyWaits) {
  int done = 0;
  // A delay needs no owner, unlike the moves above, which refuse a null object.
  DODelay(nullptr, 0.5f)->OnComplete([&] { ++done; });
  Frames(29);
  EXPECT_EQ(done, 0);
  Frames(2);
  EXPECT_EQ(done, 1);
}

// --- Owners ---

TEST_F(TweenTest, KillOwnedReachesChildrenAndSequenceMembers) {
  auto* holder = Make("holder");
  auto* child = Make("child", holder);
  auto* other = Make("other");
  auto own = DOMoveX(holder, 1, 1);
  auto below = DOFade(child->AddComponent<SpriteRenderer>(), 0, 1);
  auto s = Sequence(other);
  s->Append(DOMoveX(child, 3, 1));
  s->Join(DOMoveY(other, 3, 1)->SetEase(Ease::Linear));
  Frames(10);
  const float childX = child->position().x;
  // The three are the holder's own move, the fade on the child's renderer and the child's move
  // inside the sequence. The sequence itself and its y move belong to the other object and are not
  // counted.
  EXPECT_EQ(world.tweens().KillOwned(holder), 3);
  EXPECT_FALSE(own->IsActive());
  EXPECT_FALSE(below->IsActive());
  EXPECT_TRUE(s->IsActive());  // the sequence plays on without the killed member
  Frames(60);
  EXPECT_EQ(child->position().x, childX);
  EXPECT_EQ(other->position().y, 3);
}

TEST_F(TweenTest, DestroyedOwnerLosesItsTweens) {
  auto* go = Make("doomed");
  auto* child = Make("child", go);
  auto t = DOMoveX(child, 5, 1);
  // The sequence has no owner, so destroying the object does not end it; it is the one tween still
  // counted below. Its only step does belong to the destroyed child.
  auto s = Sequence(nullptr);
  s->Append(DOScale(child, 3, 2));
  Frames(5);
  world.Destroy(go);
  Frames(3);  // freed at the end of the frame; stepping on must not touch it
  EXPECT_FALSE(t->IsActive());
  EXPECT_EQ(world.tweens().Count(), 1);
  s->Complete();  // the destroyed member is skipped
  EXPECT_FALSE(s->IsActive());
}

TEST_F(TweenTest, DespawnKillsTheTweensOfThePooledObject) {
  ASSERT_TRUE(world.templates().Add("TweenProbe", nlohmann::json::parse(R"({
    "name": "TweenProbe", "components": [{"type": "SpriteRenderer", "sprite": "x"}],
    "children": [{"name": "icon"}]})")));
  GameObject* go = world.pool().Spawn("TweenProbe", {0, 0, 0});
  ASSERT_NE(go, nullptr);
  ASSERT_NE(go->Find("icon"), nullptr);
  bool completed = false;
  DOMoveX(go, 5, 1)->OnComplete([&] { completed = true; });
  DOScale(go->Find("icon"), 2, 1);
  DOFade(go->GetComponent<SpriteRenderer>(), 0, 1);
  Frames(5);
  // Despawn has to reach the tweens on the object, on its child and on its component, so none of
  // them can move a copy that is handed out again.
  world.pool().Despawn(go);
  EXPECT_EQ(world.tweens().Count(), 0);
  GameObject* again = world.pool().Spawn("TweenProbe", {0, 0, 0});
  Frames(90);
  EXPECT_FALSE(completed);
  // The pool need not hand out the same object, and the position says something about old tweens
  // only when it does.
  if (again == go) {
    EXPECT_EQ(go->position().x, 0);
  }
}

TEST_F(TweenTest, ATweenStartedWhileTheCopyLiesInThePoolDiesWhenItComesOut) {
  ASSERT_TRUE(world.templates().Add("Resting", nlohmann::json::parse(R"({"name": "Resting"})")));
  GameObject* go = world.pool().Spawn("Resting", {0, 0, 0});
  world.pool().Despawn(go);
  bool completed = false;
  DOMoveX(go, 5, 1)->OnComplete([&] { completed = true; });  // owned by the resting copy
  Frames(2);
  EXPECT_EQ(world.tweens().Count(), 1) << "it plays while the copy rests";
  // The test makes sense only if the same copy comes back, so another object stops it here.
  ASSERT_EQ(world.pool().Spawn("Resting", {0, 0, 0}), go);
  // Read after the spawn, which is the moment the old tween must end. If it were still running,
  // the 90 frames below would carry x on towards 5.
  const float x = go->position().x;
  Frames(90);
  EXPECT_EQ(world.tweens().Count(), 0);
  EXPECT_FALSE(completed);
  EXPECT_EQ(go->position().x, x) << "the new life is not moved by the old one's tween";
}

TEST(TweenWorld, WorldGoingAwayWithLiveTweensIsSafe) {
  // Declared outside the block so that the pointer outlives the world and the object it was
  // moving.
  TweenPtr kept;
  {
    World w;
    auto* go = w.Create("a");
    kept = DOMoveX(go, 1, 5);
    w.Step();
  }
  EXPECT_FALSE(kept->IsActive());
  // Asking for completion is the harder case, since it would normally write the target value to
  // the object and run callbacks.
  kept->Kill(true);  // the object is gone: nothing may be touched
}

}  // namespace
}  // namespace eng
