// The pause popup in the whole game scene: it opens only while taps are allowed, gives taps back
// only to a board that is not busy, and a level whose moves ran out during the pause still ends.
#include <gtest/gtest.h>

#include "GameHarness.h"
#include "LevelSketch.h"
#include "board/Cell.h"
#include "core/LevelData.h"
#include "engine/Input.h"

namespace {

// The game from a fresh start with `sketch` as level 1, played from its level popup.
struct PausedGame {
  GameHarness g;

  bool Start(const test::LevelSketch& sketch) {
    g.world.Step();
    auto record = ParseLevelData(sketch.Text(), "Level_1.json");
    if (!record) return false;
    GameManager::levelDataDict()[1] = std::move(*record);
    return g.ReachLevelPopup() && g.StartLevel();
  }
  GameplayControl& gc() { return *g.scene.gameplay; }
  bool PressPause() { return ClickButton(g.scene.playWindow, "PauseButton"); }
  bool PauseShown() { return g.StepUntil([&] { return PopupManager::IsOpen(PopupName::POPUP_PAUSE); }, 1); }
  void Tap(int x, int y) { gc().GetCell(x, y)->OnMouseDown(); }
};

// A board of five colours without a move, a blue group of 3 at the bottom left, and a goal the
// level cannot reach.
test::LevelSketch LastMoveBoard() {
  test::LevelSketch s = test::LevelSketch::Filled();
  s.Put({{0, 0, "0"}, {1, 0, "0"}, {2, 0, "0"}});
  s.moves = 1;
  s.targets = {"1_0_1_40_0", "1_0_1_0_0", "1_0_1_0_0", "1_0_1_0_0"};
  return s;
}

enum class ResumeBy { ContinueButton, BackKey };

}  // namespace

TEST(PauseFlow, MovesRunOutDuringThePauseAndTheLevelEndsWhenPlayResumes) {
  for (ResumeBy by : {ResumeBy::ContinueButton, ResumeBy::BackKey}) {
    SCOPED_TRACE(by == ResumeBy::BackKey ? "back key" : "continue button");
    PausedGame p;
    ASSERT_TRUE(p.Start(LastMoveBoard()));
    p.Tap(0, 0);
    ASSERT_EQ(p.gc().MoveCount(), 0);
    // The last move's blocks still fall when the player pauses.
    ASSERT_TRUE(p.PressPause());
    ASSERT_TRUE(p.PauseShown());
    // The board settles under the popup; its loss check is refused while paused.
    ASSERT_TRUE(p.g.StepUntil([&] { return p.gc().IsBoardQuiet(); }, 10));
    p.g.world.StepSeconds(1);
    EXPECT_EQ(GameManager::state(), GameState::Pause);
    if (by == ResumeBy::ContinueButton) {
      ASSERT_TRUE(p.g.Click(PopupName::POPUP_PAUSE, "Board/bContinue"));
    } else {
      p.g.world.input().KeyDown(eng::Key::Escape);
      p.g.world.Step();
      p.g.world.input().KeyUp(eng::Key::Escape);
    }
    // The level ends as any level out of moves does: the continue offer.
    EXPECT_TRUE(p.g.StepUntil([&] { return PopupManager::IsOpen(PopupName::POPUP_CONTINUE); }, 10));
    EXPECT_EQ(GameManager::state(), GameState::MoreMove);
  }
}

TEST(PauseFlow, TheButtonIsRefusedWhileASkillSweepHoldsTheTaps) {
  PausedGame p;
  // A rainbow beside a row rocket: the rainbow turns the blue blocks into rockets and fires them
  // one by one, with taps off.
  test::LevelSketch s = test::LevelSketch::Filled();
  s.Put({{4, 4, "W"}, {5, 4, "H"}, {0, 0, "0"}, {8, 8, "0"}, {0, 8, "0"}});
  s.targets = {"1_0_1_40_0", "1_0_1_0_0", "1_0_1_0_0", "1_0_1_0_0"};
  ASSERT_TRUE(p.Start(s));
  p.Tap(4, 4);
  ASSERT_TRUE(p.g.StepUntil([&] { return p.gc().runningSkillSweeps > 0; }, 5));
  ASSERT_FALSE(p.gc().canClick());
  ASSERT_TRUE(p.PressPause());
  p.g.world.StepFrames(10);
  EXPECT_FALSE(PopupManager::IsOpen(PopupName::POPUP_PAUSE));
  EXPECT_EQ(GameManager::state(), GameState::Playing);
  // The sweep ends and gives the taps back itself.
  ASSERT_TRUE(p.g.StepUntil([&] { return p.gc().runningSkillSweeps == 0; }, 20));
  EXPECT_TRUE(p.g.StepUntil([&] { return p.gc().canClick(); }, 1));
}

TEST(PauseFlow, ContinueDuringAShuffleLeavesTheTapsToTheShuffle) {
  PausedGame p;
  test::LevelSketch s = test::LevelSketch::Filled();  // no move: play begins with a shuffle
  s.targets = {"1_0_1_40_0", "1_0_1_0_0", "1_0_1_0_0", "1_0_1_0_0"};
  ASSERT_TRUE(p.Start(s));
  // The shuffle is due; taps are still allowed, so the pause opens.
  ASSERT_TRUE(p.g.StepUntil([&] { return p.gc().IsInvoking("ShuffleBoard"); }, 5));
  ASSERT_TRUE(p.gc().canClick());
  ASSERT_TRUE(p.PressPause());
  ASSERT_TRUE(p.PauseShown());
  // The shuffle starts under the popup and Continue is pressed while it runs.
  ASSERT_TRUE(p.g.StepUntil([&] { return !p.gc().IsInvoking("ShuffleBoard"); }, 2));
  ASSERT_TRUE(p.g.Click(PopupName::POPUP_PAUSE, "Board/bContinue"));
  EXPECT_EQ(GameManager::state(), GameState::Playing);
  EXPECT_FALSE(p.gc().canClick());
  // Taps come back with the shuffle's own end, never before it.
  const bool back = p.g.StepUntil(
      [&] {
        if (!p.gc().canClick()) return false;
        EXPECT_FALSE(p.gc().IsInvoking("SetCanClick")) << "taps back while the shuffled blocks still settle";
        return true;
      },
      5);
  EXPECT_TRUE(back);
}
