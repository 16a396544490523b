// A sequence keeps its steps' order from frame to frame: steps added while it plays (from its own
// callbacks) must still play in start-time order, and a callback that ends the sequence in the
// middle of a frame's walk must leave every step at its end.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/GameObject.h"
#include "engine/Tween.h"
#include "engine/World.h"

namespace eng {
namespace {

TEST(SequenceOrder, AStepInsertedWhilePlayingRunsInStartOrderBesideTheOthers) {
  World world;
  GameObject* go = world.Create("a");
  std::vector<std::pair<std::uint64_t, char>> log;  // frame, step
  auto s = Sequence(go);
  TweenSequence* raw = s.get();  // the callback belongs to the sequence: no owning capture
  auto note = [&log, &world](char step) { return [&log, &world, step] { log.emplace_back(world.frameCount(), step); }; };
  // Added at 0, before the late step at 0.2, yet only once the sequence runs.
  s->AppendCallback([raw, go, note] { raw->Insert(0.05f, DODelay(go, 0.3f)->OnUpdate(note('b'))); });
  s->AppendInterval(0.2f);
  s->Append(DODelay(go, 0.2f)->OnUpdate(note('a')));
  world.StepFrames(40);
  int together = 0;
  for (std::size_t i = 1; i < log.size(); ++i) {
    if (log[i].first != log[i - 1].first) continue;
    ++together;
    EXPECT_EQ(log[i - 1].second, 'b') << "frame " << log[i].first << ": the step starting at 0.05 goes first";
    EXPECT_EQ(log[i].second, 'a') << "frame " << log[i].first;
  }
  EXPECT_GT(together, 5);  // both steps ran side by side for a while
  EXPECT_FALSE(s->IsActive());
}

TEST(SequenceOrder, ACallbackThatCompletesItsSequenceEndsEveryStepOnce) {
  World world;
  GameObject* go = world.Create("a");
  int ends = 0, completions = 0;
  auto s = Sequence(go);
  TweenSequence* raw = s.get();
  s->Append(DOLocalMoveX(go, 2, 0.1f)->OnComplete([&ends] { ++ends; }));
  s->AppendCallback([raw] { raw->Complete(); });  // a nested walk of the same sequence
  s->Append(DOLocalMoveY(go, 3, 0.1f)->OnComplete([&ends] { ++ends; }));
  s->Join(DOLocalRotate(go, 90, 0.2f)->OnComplete([&ends] { ++ends; }));
  s->OnComplete([&completions] { ++completions; });
  world.StepFrames(30);
  EXPECT_EQ(go->localPosition.x, 2);
  EXPECT_EQ(go->localPosition.y, 3);
  EXPECT_EQ(go->localRotation, 90);
  EXPECT_EQ(ends, 3);
  EXPECT_EQ(completions, 1);
  EXPECT_FALSE(s->IsActive());
}

// A looping sequence replays the same order each loop, also after steps were added between loops.
TEST(SequenceOrder, ALoopingSequenceReplaysItsStepsInOrderEveryLoop) {
  World world;
  GameObject* go = world.Create("a");
  std::string log;
  auto s = Sequence(go);
  s->AppendCallback([&log] { log += '1'; });
  s->AppendInterval(0.05f);
  s->AppendCallback([&log] { log += '2'; });
  s->Insert(0.02f, DODelay(go, 0.01f)->OnComplete([&log] { log += 'x'; }));
  s->AppendInterval(0.05f);
  s->SetLoops(3, LoopType::Restart);
  world.StepFrames(40);
  EXPECT_EQ(log, "1x21x21x2");
}

}  // namespace
}  // namespace eng
