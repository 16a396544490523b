// Moves, score and stars, and the end of a level: the win with its moves bonus and popups, the
// loss with its once-per-level continue offer, and a level that ends once.
#include "GoalTestUtil.h"

#include "engine/Pool.h"

using namespace goaltest;

namespace {

const std::vector<std::string> kNoGoals = {"1_0_0_0_0", "1_0_0_0_0", "1_0_0_0_0", "1_0_0_0_0"};

// Only the first of the four entries asks for anything: BlueGoal(2) gives "1_1_1_2_0" there, while
// the others carry an amount of 0. Clearing the blocks that BlueRow lays counts towards this goal.
std::vector<std::string> BlueGoal(int amount) {
  return {"1_1_1_" + std::to_string(amount) + "_0", "1_0_0_0_0", "1_0_0_0_0", "1_0_0_0_0"};
}

// ---- Moves ----

struct MoveCase {
  // Both values go through SetMoveCount, but `from` is applied before the test starts recording,
  // so only the change to `to` is judged.
  int from, to;
  bool decrease;  // OnMoveCountDecrease runs
  bool warning;   // the moves-left warning shows
};

class Moves : public ::testing::TestWithParam<MoveCase> {};

TEST_P(Moves, DecreaseEventAndWarnings) {
  const MoveCase& c = GetParam();
  GoalGame game;
  ASSERT_TRUE(game.g.Start(LevelSketch{}));
  GameplayControl& gc = game.gc();
  gc.SetMoveCount(c.from);
  ASSERT_NE(gc.tMoveRest, nullptr);
  // Setting `from` can show the warning by itself, as in the case 10 to 10. Hiding it here makes
  // sure that a visible warning comes from the second call.
  gc.tMoveRest->gameObject->SetActive(false);
  int decreases = 0;
  // Attached after the first SetMoveCount, so a drop from the level's own starting moves to `from`
  // is not counted.
  gc.OnMoveCountDecrease.Add([&] { ++decreases; });
  gc.SetMoveCount(c.to);
  EXPECT_EQ(decreases, c.decrease ? 1 : 0);
  EXPECT_EQ(gc.tMoveRest->gameObject->activeSelf(), c.warning);
  if (c.warning) {
    EXPECT_EQ(gc.tMoveRest->text, std::to_string(c.to));
  }
  EXPECT_EQ(gc.MoveCount(), c.to);
  ASSERT_NE(gc.tMoveCount, nullptr);
  EXPECT_EQ(gc.tMoveCount->text, std::to_string(c.to));
}

// The event belongs to a drop of exactly one: 11 to 10 raises it, while 12 to 10, 0 to 5 and 10 to
// 10 do not. The warning depends only on the value reached, 10 or 5, whether the count fell, rose
// or stayed the same.
INSTANTIATE_TEST_SUITE_P(Goals, Moves,
                         ::testing::Values(MoveCase{11, 10, true, true}, MoveCase{6, 5, true, true},
                                           MoveCase{12, 10, false, true}, MoveCase{0, 5, false, true},
                                           MoveCase{9, 8, true, false}, MoveCase{5, 4, true, false},
                                           MoveCase{5, 3, false, false}, MoveCase{10, 10, false, true}));

TEST(Moves, TheWarningHidesItselfAgain) {
  GoalGame game;
  LevelSketch sketch;
  sketch.moves = 10;  // a level that starts with 10 moves shows the warning too
  ASSERT_TRUE(game.g.Start(sketch));
  GameplayControl& gc = game.gc();
  ASSERT_TRUE(gc.tMoveRest->gameObject->activeSelf());
  EXPECT_EQ(gc.tMoveRest->text, "10");
  // The tests count 60 frames to a second, so this is three seconds, by which time the warning
  // must have gone without any further move.
  game.g.Step(60 * 3);
  EXPECT_FALSE(gc.tMoveRest->gameObject->activeSelf());
}

// ---- Score and stars ----

TEST(Score, StarsFollowTheThresholdsAndOnlyGrow) {
  GoalGame game;
  ASSERT_TRUE(game.g.h->LoadLevelText(WithStars(LevelSketch{}, {10, 20, 30}).Text(), "stars.json", 1));
  ASSERT_TRUE(game.g.h->Start());
  GameplayControl& gc = game.gc();
  ASSERT_EQ(gc.listScorebarStars.size(), 3u);
  struct Step {
    int score, star;
    std::vector<bool> shown;
  };
  // The order of the rows matters: the last two expect 3 stars only because the row with 30 ran
  // before them. A score equal to a threshold already earns its star.
  const Step steps[] = {{9, 0, {false, false, false}}, {10, 1, {true, false, false}}, {25, 2, {true, true, false}},
                        {30, 3, {true, true, true}},   {12, 3, {true, false, false}}, {0, 3, {false, false, false}}};
  for (const Step& s : steps) {
    gc.SetScore(s.score);
    EXPECT_EQ(gc.Star, s.star) << "score " << s.score;
    for (int k = 0; k < 3; ++k) EXPECT_EQ(gc.listScorebarStars[k]->activeSelf(), s.shown[k]) << s.score << " marker " << k;
  }
}

TEST(Score, TheBarFillsWithTheShownScoreOverHalfASecond) {
  GoalGame game;
  ASSERT_TRUE(game.g.h->LoadLevelText(WithStars(LevelSketch{}, {10, 20, 40}).Text(), "bar.json", 1));
  ASSERT_TRUE(game.g.h->Start());
  GameplayControl& gc = game.gc();
  ASSERT_NE(gc.iScorebar, nullptr);
  gc.SetScore(20);
  EXPECT_EQ(gc.Score(), 20);
  // Fifteen frames are a quarter of a second, about halfway, so the shown score must lie strictly
  // between 0 and 20 although Score() is already 20.
  game.g.Step(15);
  EXPECT_GT(gc.scoreTemp, 0);
  EXPECT_LT(gc.scoreTemp, 20);
  // The last threshold is the full length of the bar, so the settled score of 20 fills 20 / 40 =
  // 0.5 of it.
  EXPECT_NEAR(gc.iScorebar->fillAmount, gc.scoreTemp / 40.f, 1e-4);
  // With the first 15 this makes 35 frames, a little more than the half second (30 frames) that
  // the count needs.
  game.g.Step(20);
  EXPECT_EQ(gc.scoreTemp, 20);
  EXPECT_NEAR(gc.iScorebar->fillAmount, 0.5f, 1e-4);
  // The star markers 1 and 2 sit along the bar in proportion to their thresholds.
  const float s = gc.startStarsBar->localPosition.x;
  // The third marker's parent stands at the end of the bar and startStarsBar at its start. A
  // threshold of 10 out of 40 therefore lies a quarter of the way between them.
  const float e = gc.listScorebarStars[2]->parent()->localPosition.x;
  EXPECT_NEAR(gc.listScorebarStars[0]->parent()->localPosition.x, s + (e - s) * 10 / 40, 1e-4);
  EXPECT_NEAR(gc.listScorebarStars[1]->parent()->localPosition.x, s + (e - s) * 20 / 40, 1e-4);
  // Going back to 0 is not animated: the shown score and the bar are checked without a single Step
  // in between.
  gc.SetScore(0);
  EXPECT_EQ(gc.scoreTemp, 0);
  EXPECT_EQ(gc.iScorebar->fillAmount, 0);
}

// ---- Win ----

TEST(Win, TenPointsPerMoveLeftOneStepAFrame) {
  GoalGame game;
  ASSERT_TRUE(game.g.h->LoadLevelText(WithStars(BlueRow(2, 8, BlueGoal(2)), {10, 50, 90}).Text(), "win.json", 1));
  ASSERT_TRUE(game.g.h->Start());
  GameplayControl& gc = game.gc();
  game.g.Tap(0, 0);
  ASSERT_EQ(gc.MoveCount(), 7);
  ASSERT_TRUE(game.StepUntil([&] { return gc.winStarted; }, 200));
  EXPECT_EQ(GameManager::state(), GameState::Win);
  EXPECT_FALSE(gc.canClick());
  const int before = gc.Score();
  // The first bonus step may fall in the same frame that sets winStarted, so both 2 and 12 are
  // accepted here.
  EXPECT_TRUE(before == 2 || before == 2 + 10) << "two cleared blocks, at most the first bonus step: " << before;
  // Six steps are certain from either start: 2 rises to 62, or 12 rises to 72. The three extra
  // frames below finish the seventh step in the first case and must add nothing in the second.
  for (int i = 0; i < 6; ++i) {
    const int s = gc.Score();
    game.g.Step();
    EXPECT_EQ(gc.Score(), s + 10) << "step " << i;
  }
  game.g.Step(3);
  EXPECT_EQ(gc.Score(), 2 + 70);
  EXPECT_EQ(gc.MoveCount(), 7) << "the moves left are not consumed";
  ASSERT_TRUE(game.StepUntil([&] { return game.popups->Count(PopupName::POPUP_WIN) == 1; }, 60 * 12));
  ASSERT_EQ(game.analytics.completes.size(), 1u);
  // Analytics receives the moves that were left, not 0, because the bonus only reads the count.
  EXPECT_EQ(game.analytics.completes[0].second, 7);
  EXPECT_EQ(gc.Star, 2);
  // The sequence cleared the board and the pool; every cell lets go of its block.
  for (Cell* c : gc.listAllCells) EXPECT_EQ(c->block, nullptr);
  EXPECT_EQ(game.g.h->world().pool().SpawnedCount(), 0);
  // Two more seconds give a repeated popup or a second completion event time to appear.
  game.g.Step(120);
  EXPECT_EQ(game.popups->Count(PopupName::POPUP_WIN), 1) << "the win popup opens once";
  EXPECT_EQ(game.analytics.completes.size(), 1u);
  EXPECT_TRUE(game.analytics.fails.empty());
}

// CheckWin keeps answering true during the sequence, and further calls to Win must be ignored. The
// score proves it: 4 moves left give 2 + 40, and a second run would add the bonus again.
TEST(Win, TheSequenceRunsOnceWhateverCallsIt) {
  GoalGame game;
  ASSERT_TRUE(game.g.Start(BlueRow(2, 5, BlueGoal(2))));
  GameplayControl& gc = game.gc();
  game.g.Tap(0, 0);
  ASSERT_TRUE(game.StepUntil([&] { return gc.winStarted; }, 200));
  for (int i = 0; i < 3; ++i) {
    EXPECT_TRUE(gc.CheckWin());
    gc.Win();
  }
  ASSERT_TRUE(game.StepUntil([&] { return game.popups->Count(PopupName::POPUP_WIN) > 0; }, 60 * 12));
  game.g.Step(60);
  EXPECT_EQ(game.analytics.completes.size(), 1u);
  EXPECT_EQ(game.popups->Count(PopupName::POPUP_WIN), 1);
  EXPECT_EQ(gc.Score(), 2 + 40);
}

TEST(Win, TheFireworksAndBannerComeBeforeThePopupAndTheInterstitialBeforeThat) {
  GoalGame game;
  ScriptedAds ads;
  // ScriptedAds reports an interstitial as ready and keeps its close callback, so the test decides
  // when the advert ends.
  AdsService::Register(&game.g.h->world(), &ads);
  ASSERT_TRUE(game.g.Start(BlueRow(2, 1, BlueGoal(2))));
  GameplayControl& gc = game.gc();
  // This tap uses the only move, so no moves bonus comes between the win and the fireworks.
  game.g.Tap(0, 0);
  ASSERT_TRUE(game.StepUntil([&] { return gc.winStarted; }, 200));
  ASSERT_FALSE(gc.listFireworks.empty());
  ASSERT_NE(gc.winAnimation, nullptr);
  ASSERT_TRUE(game.StepUntil([&] { return gc.listFireworks[0]->activeSelf(); }, 60 * 5));
  EXPECT_NEAR(gc.iWinBackground->color.a, 1, 1e-4) << "the backdrop faded in first";
  EXPECT_EQ(gc.GamePlayTopCanvas->sortingOrder, 1002);
  ASSERT_TRUE(game.StepUntil([&] { return gc.winAnimation->gameObject->activeSelf(); }, 60 * 4));
  ASSERT_NE(gc.winAnimation->GetCurrent(0), nullptr);
  EXPECT_EQ(gc.winAnimation->GetCurrent(0)->animationName, "win-animation");
  // By the time the interstitial is requested, the fireworks and the banner must already be
  // switched off.
  ASSERT_TRUE(game.StepUntil([&] { return ads.interstitials == 1; }, 60 * 5));
  EXPECT_FALSE(gc.listFireworks[0]->activeSelf());
  EXPECT_FALSE(gc.winAnimation->gameObject->activeSelf());
  EXPECT_EQ(game.popups->Count(PopupName::POPUP_WIN), 0) << "the popup waits for the interstitial";
  // This runs the stored callback, and the popup is checked without a Step, so it has to be
  // requested from inside that callback.
  ads.CloseInterstitial();
  EXPECT_EQ(game.popups->Count(PopupName::POPUP_WIN), 1);
  // `ads` is a local declared after `game` and is destroyed first, so the world must drop its
  // pointer to it here.
  AdsService::Unregister(&game.g.h->world(), &ads);
}

// The first level ends at 2 + 8 * 10 = 82, above all three thresholds. The second has no moves
// left after the tap and ends at 2, which meets only its first threshold, so a Star kept from the
// first level would show up.
TEST(Win, StarsAreCountedAfreshForEachLevel) {
  GoalGame game;
  ASSERT_TRUE(game.g.h->LoadLevelText(WithStars(BlueRow(2, 9, BlueGoal(2)), {5, 20, 40}).Text(), "three.json", 1));
  ASSERT_TRUE(game.g.h->Start());
  game.g.Tap(0, 0);
  ASSERT_TRUE(game.StepUntil([&] { return game.popups->Count(PopupName::POPUP_WIN) == 1; }, 60 * 15));
  EXPECT_EQ(game.gc().Star, 3);
  // The next level is won at its first threshold only.
  ASSERT_TRUE(game.g.h->LoadLevelText(WithStars(BlueRow(2, 1, BlueGoal(2)), {2, 50, 90}).Text(), "one.json", 2));
  ASSERT_TRUE(game.g.h->Start());
  EXPECT_EQ(game.gc().Star, 0);
  game.g.Tap(0, 0);
  // The recorder lives as long as the game, so the popup of the second level brings the count to
  // 2.
  ASSERT_TRUE(game.StepUntil([&] { return game.popups->Count(PopupName::POPUP_WIN) == 2; }, 60 * 15));
  EXPECT_EQ(game.gc().Star, 1);
}

TEST(Win, NoLossWhenTheLastMoveReservesEveryGoal) {
  GoalGame game;
  ASSERT_TRUE(game.g.Start(BlueRow(2, 1, BlueGoal(2))));
  GameplayControl& gc = game.gc();
  game.g.Tap(0, 0);
  ASSERT_EQ(gc.MoveCount(), 0);
  // The board settles with no moves left while the icons are still flying.
  ASSERT_TRUE(game.StepUntil([&] { return GameManager::state() == GameState::Win; }, 120));
  EXPECT_FALSE(gc.winStarted) << "the win itself waits for the last icon";
  // The shown amount is still above 0 although every unit is reserved. That gap is the time in
  // which a loss could wrongly start.
  EXPECT_GT(gc.Targets()[0]->Amount(), 0);
  // Both ways into a loss are tried while the icons fly, and neither may count as a loss call.
  gc.CheckLose();
  gc.ForceLose();
  ASSERT_TRUE(game.StepUntil([&] { return gc.winStarted; }, 200));
  EXPECT_EQ(gc.loseCalls, 0);
  ASSERT_TRUE(game.StepUntil([&] { return game.popups->Count(PopupName::POPUP_WIN) == 1; }, 60 * 12));
  EXPECT_EQ(game.popups->Count(PopupName::POPUP_CONTINUE), 0);
  EXPECT_EQ(game.popups->Count(PopupName::POPUP_LOSE), 0);
}

TEST(Win, AReservedUnitThatNeverArrivesDoesNotHoldTheLevel) {
  GoalGame game;
  ASSERT_TRUE(game.g.Start(BlueRow(2, 3, BlueGoal(3))));
  GameplayControl& gc = game.gc();
  game.g.Settle();
  // Something reserved the last unit of the goal and never sent its icon.
  Target* t = game.target(0);
  // Only the reservation drops to 0. Amount stays at 3 with no icon on its way, so waiting for a
  // landing alone would never end the level.
  t->realTimeAmount = 0;
  gc.SetMoveCount(0);
  gc.OnAllBlockMoveCompleted();  // the settling step with no moves left: every goal is reserved
  ASSERT_EQ(GameManager::state(), GameState::Win);
  ASSERT_TRUE(game.StepUntil([&] { return gc.winStarted; }, 60 * 5));
  // The goal is brought down to 0 even though no icon landed.
  EXPECT_LE(t->Amount(), 0);
  EXPECT_EQ(gc.loseCalls, 0);
}

TEST(Win, AMetGoalWhoseWinNeverStartedIsWon) {
  GoalGame game;
  ASSERT_TRUE(game.g.Start(BlueRow(2, 9, BlueGoal(3))));
  GameplayControl& gc = game.gc();
  game.g.Settle();
  // The count falls to 0 past the display's own check (nothing asks for the win).
  Target* t = game.target(0);
  t->Clear();
  // Clear leaves the display without a goal, so the kind is put back. HasGoal then answers true
  // with a count of 0, which is a met goal.
  t->blockType = BlockType::NORMAL;
  ASSERT_TRUE(t->HasGoal());
  EXPECT_FALSE(gc.winStarted);
  ASSERT_TRUE(game.StepUntil([&] { return gc.winStarted; }, 60 * 5)) << "the watch starts the win";
  EXPECT_EQ(gc.loseCalls, 0);
}

TEST(Win, TheLastIconLandingDuringAPauseWinsWhenPlayResumes) {
  GoalGame game;
  ASSERT_TRUE(game.g.Start(BlueRow(2, 9, BlueGoal(2))));
  GameplayControl& gc = game.gc();
  game.g.Tap(0, 0);
  // Five frames are enough to send the icons out but far too few for them to land, which takes at
  // least 1.3 seconds.
  game.g.Step(5);
  GameManager::state() = GameState::Pause;
  ASSERT_TRUE(game.StepUntil([&] { return game.target(0)->Amount() == 0; }, 200));
  // The goal is already met here, so two more seconds show that it is the pause that holds the win
  // back.
  game.g.Step(60 * 2);
  EXPECT_FALSE(gc.winStarted) << "no win sequence under the pause popup";
  GameManager::state() = GameState::Playing;
  ASSERT_TRUE(game.StepUntil([&] { return gc.winStarted; }, 60 * 4));
}

// ---- Loss ----

TEST(Lose, OutOfMovesOffersTheContinueOnceThenEndsTheLevel) {
  GoalGame game;
  ASSERT_TRUE(game.g.Start(BlueRow(2, 1, BlueGoal(30))));
  GameplayControl& gc = game.gc();
  game.g.Tap(0, 0);
  ASSERT_TRUE(game.StepUntil([&] { return game.popups->Count(PopupName::POPUP_CONTINUE) == 1; }, 60 * 10));
  EXPECT_EQ(GameManager::state(), GameState::MoreMove);
  EXPECT_FALSE(gc.canShowContinuePopupUp);
  EXPECT_FALSE(gc.canClick()) << "taps are off while the offer is open";
  EXPECT_TRUE(game.analytics.fails.empty()) << "the offer is not a failed level";
  // Later sweeps and checks do not start the loss again.
  gc.CheckLose();
  gc.MoveDown(0);
  gc.SetCanClick();
  game.g.Settle();
  EXPECT_EQ(gc.loseCalls, 1);
  EXPECT_FALSE(gc.canClick());

  // The offer is taken: 8 more moves and the level is played again.
  gc.SetMoveCount(8);
  GameManager::state() = GameState::Playing;
  ASSERT_TRUE(game.StepUntil([&] { return game.g.h->AcceptsTaps(); }, 60 * 8))
      << "taps come back: canClick " << gc.canClick() << " quiet " << gc.IsBoardQuiet();
  for (int i = 0; i < 8 && gc.MoveCount() > 0; ++i) {
    // Leaving Playing also ends the wait, because a level that has ended accepts no taps and the
    // wait would otherwise run out and fail.
    ASSERT_TRUE(game.StepUntil([&] { return game.g.h->AcceptsTaps() || GameManager::state() != GameState::Playing; }, 60 * 20));
    if (GameManager::state() != GameState::Playing) break;
    auto m = game.g.h->GreedyMove();
    ASSERT_TRUE(m.has_value());
    game.g.Tap(m->x, m->y);
  }
  ASSERT_TRUE(game.StepUntil([&] { return game.popups->Count(PopupName::POPUP_LOSE) == 1; }, 60 * 20));
  EXPECT_EQ(GameManager::state(), GameState::Lose);
  EXPECT_EQ(game.popups->Count(PopupName::POPUP_CONTINUE), 1) << "offered once per level";
  ASSERT_EQ(game.analytics.fails.size(), 1u);
  EXPECT_EQ(game.analytics.fails[0], LevelFailType::Out_Of_Move);
  EXPECT_FALSE(gc.winStarted);
}

// The filled board has no group to tap. With the shuffle count already at its maximum,
// CheckHaveMatch can only end the level, although 12 moves are left.
TEST(Lose, NoMoveAfterTheLastShuffleEndsTheLevelWithMovesLeft) {
  GoalGame game;
  LevelSketch sketch = LevelSketch::Filled();
  sketch.moves = 12;
  sketch.targets = BlueGoal(5);
  ASSERT_TRUE(game.g.Start(sketch));
  GameplayControl& gc = game.gc();
  gc.shuffleBoardCount = gc.shuffleBoardMax;
  gc.CheckHaveMatch();
  ASSERT_TRUE(game.StepUntil([&] { return game.popups->Count(PopupName::POPUP_LOSE) == 1; }, 60 * 5));
  EXPECT_EQ(GameManager::state(), GameState::Lose);
  EXPECT_FALSE(gc.canClick());
  EXPECT_EQ(game.popups->Count(PopupName::POPUP_CONTINUE), 0) << "no offer after the shuffles";
  ASSERT_EQ(game.analytics.fails.size(), 1u);
  EXPECT_EQ(game.analytics.fails[0], LevelFailType::No_More_Match);
  // No later check starts it again, and no shuffle gives the taps back.
  gc.CheckHaveMatch();
  gc.SetCanClick();
  // Running out of moves is a separate way to lose, so it is tried on the level that is already
  // lost.
  gc.SetMoveCount(0);
  gc.OnAllBlockMoveCompleted();
  game.g.Step(60 * 3);
  EXPECT_EQ(gc.loseCalls, 1);
  EXPECT_EQ(game.analytics.fails.size(), 1u);
  EXPECT_FALSE(gc.canClick());
}

TEST(Lose, ATimeBombLosesOnlyWhilePlayingAndNeverDuringAWin) {
  GoalGame game;
  ASSERT_TRUE(game.g.Start(BlueRow(2, 9, BlueGoal(2))));
  GameplayControl& gc = game.gc();
  GameManager::state() = GameState::Pause;
  gc.ForceLose();
  EXPECT_EQ(gc.loseCalls, 0) << "outside Playing";
  GameManager::state() = GameState::Playing;
  game.g.Tap(0, 0);
  game.g.Step(2);
  ASSERT_LE(game.target(0)->realTimeAmount, 0);
  gc.ForceLose();  // the goals are all reserved: the win is on its way
  // Lose is called directly as well, so the refusal cannot rest on the checks in ForceLose alone.
  gc.Lose(false);
  EXPECT_EQ(gc.loseCalls, 0);
  ASSERT_TRUE(game.StepUntil([&] { return gc.winStarted; }, 200));
  gc.Lose(false);
  EXPECT_EQ(gc.loseCalls, 0);
  EXPECT_EQ(GameManager::state(), GameState::Win);
}

TEST(Lose, NoWinWhileTheLevelIsBeingLost) {
  GoalGame game;
  ASSERT_TRUE(game.g.Start(BlueRow(2, 9, BlueGoal(4))));
  GameplayControl& gc = game.gc();
  gc.ForceLose();
  ASSERT_EQ(GameManager::state(), GameState::MoreMove);
  // Icons of the last clears still land while the offer is open.
  Target* t = game.target(0);
  // A fully reserved goal would turn the state to Win during play. In MoreMove, neither the two
  // checks nor a direct call to Win may do so.
  t->realTimeAmount = 0;
  EXPECT_FALSE(gc.CheckWin());
  EXPECT_FALSE(gc.CheckWinRealtime());
  gc.Win();
  EXPECT_FALSE(gc.winStarted);
  EXPECT_EQ(GameManager::state(), GameState::MoreMove);
}

}  // namespace
