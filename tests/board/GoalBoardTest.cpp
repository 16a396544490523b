// The goal board at level start and the tutorial that follows it on the levels that have one.
#include "GoalTestUtil.h"
#include "board/MissionBoard.h"
#include "board/Tutorial.h"
#include "ui/PopupTutorial.h"

using namespace goaltest;

namespace {

constexpr int kBoardFrames = 210;  // 1 + 0.5 + 1.5 + 0.5 s at 60 frames a second

// Four entries but three goals: the fourth number of each is its amount, giving 5, 6, 0 and 7. The
// third is therefore an empty slot, which the goal board has to hide.
const std::vector<std::string> kThreeGoals = {"1_1_1_5_0", "1_1_1_6_1", "1_0_0_0_0", "1_1_1_7_2"};

TEST(GoalBoard, TapsAreAcceptedThreeAndAHalfSecondsAfterTheStart) {
  GoalGame game(1, true);
  LevelSketch sketch = BlueRow(2, 9, kThreeGoals);
  ASSERT_TRUE(game.g.h->LoadLevelText(sketch.Text(), "board.json", 40));  // no tutorial
  ASSERT_TRUE(game.g.h->Start());
  GameplayControl& gc = game.gc();
  EXPECT_EQ(GameManager::state(), GameState::ShowingMission);
  EXPECT_FALSE(gc.canClick());
  // A tap during the goal board does nothing.
  game.g.Step(60);
  game.g.Tap(0, 0);
  EXPECT_EQ(gc.MoveCount(), 9);
  // Brings the stepped frames to 207, three short of the end, where taps must still be off. The
  // six frames after that reach 213, so the opening is pinned to within three frames on either
  // side.
  game.g.Step(kBoardFrames - 60 - 3);
  EXPECT_FALSE(gc.canClick());
  EXPECT_EQ(GameManager::state(), GameState::ShowingMission);
  game.g.Step(6);
  EXPECT_TRUE(gc.canClick());
  EXPECT_EQ(GameManager::state(), GameState::Playing);
  EXPECT_FALSE(gc.missionBoard->gameObject->activeSelf());
  // The same tap that was ignored at frame 60 now costs a move, which shows that the board was the
  // reason and not the cell.
  game.g.Tap(0, 0);
  EXPECT_EQ(gc.MoveCount(), 8);
}

TEST(GoalBoard, ShowsTheLevelsGoalsCentred) {
  GoalGame game(1, true);
  ASSERT_TRUE(game.g.h->LoadLevelText(BlueRow(2, 9, kThreeGoals).Text(), "board.json", 40));
  ASSERT_TRUE(game.g.h->Start());
  // The list of shown goals belongs to the concrete class, so the board has to be cast before it
  // can be inspected.
  auto* board = dynamic_cast<StartNewGameMissionBoard*>(game.gc().missionBoard);
  ASSERT_NE(board, nullptr);
  ASSERT_NE(board->targetControl, nullptr);
  const auto& shown = board->targetControl->listTargets;
  ASSERT_EQ(shown.size(), 4u);
  const int amounts[] = {5, 6, 0, 7};
  for (int k = 0; k < 4; ++k) {
    EXPECT_EQ(shown[k]->gameObject->activeSelf(), amounts[k] != 0) << k;
    if (amounts[k]) {
      EXPECT_EQ(shown[k]->Amount(), amounts[k]);
    }
  }
  EXPECT_EQ(board->targetControl->container->localPosition.x, 60) << "one hidden slot shifts by 60";
  // Its displays are its own: the board's goals keep counting on the play screen.
  EXPECT_NE(shown[0], game.target(0));
  // The panel rests on screen between its two moves.
  game.g.Step(60 + 32);
  // Frame 92 lies just after the slide in, which ends at frame 90 (1 s of waiting and 0.5 s of
  // movement), and before the slide out starts at frame 180.
  EXPECT_NEAR(board->board->localPosition.y, 0, 1e-3);
  // Goes on to frame 242, past the end of the slide out at 210.
  game.g.Step(60 * 2 + 30);
  EXPECT_NEAR(board->board->localPosition.y, StartNewGameMissionBoard::kSlide, 1e-3);
}

TEST(GoalBoard, ATutorialLevelWaitsForItsPopupToClose) {
  GoalGame game(1, true);
  const TutorialDatabase db = TutorialDatabase::Load(game.g.h->world().resources());
  ASSERT_FALSE(db.listTutorials.empty());
  // The level number comes from the tutorial data itself, so the test keeps working when the
  // tutorials move to other levels.
  const int level = db.listTutorials.front().level;
  ASSERT_TRUE(game.g.h->LoadLevelText(BlueRow(2, 9, kThreeGoals).Text(), "tutorial.json", level));
  ASSERT_TRUE(game.g.h->Start());
  GameplayControl& gc = game.gc();
  game.g.Step(kBoardFrames + 3);
  EXPECT_EQ(GameManager::state(), GameState::Tutorial);
  EXPECT_FALSE(gc.canClick());
  ASSERT_EQ(game.popups->Count(PopupName::POPUP_TUTORIAL), 1);
  EXPECT_FLOAT_EQ(game.popups->opened.back().second, 0.5f);
  game.g.Tap(0, 0);
  EXPECT_EQ(gc.MoveCount(), 9);

  // The opener used here records the request, so the popup is created by hand to have something to
  // close.
  eng::GameObject* go = game.g.h->world().templates().Instantiate("PopupTutorial", nullptr);
  ASSERT_NE(go, nullptr);
  auto* popup = go->GetComponent<PopupTutorial>();
  ASSERT_NE(popup, nullptr);
  popup->Close();
  // No frame is stepped after Close: the state and the taps must change within the call.
  EXPECT_EQ(GameManager::state(), GameState::Playing);
  EXPECT_TRUE(gc.canClick());
  game.g.Tap(0, 0);
  EXPECT_EQ(gc.MoveCount(), 8);
}

TEST(GoalBoard, WithoutATutorialPopupTheLevelIsPlayed) {
  GoalGame game(1, true);
  // Has to happen before the level starts. With nobody to open the popup, waiting for it to close
  // would block the level for good, so play must begin at once.
  PopupOpener::Unregister(&game.g.h->world(), game.popups);  // a build without popups
  const int level = TutorialDatabase::Load(game.g.h->world().resources()).listTutorials.front().level;
  ASSERT_TRUE(game.g.h->LoadLevelText(BlueRow(2, 9, kThreeGoals).Text(), "tutorial.json", level));
  ASSERT_TRUE(game.g.h->Start());
  game.g.Step(kBoardFrames + 3);
  EXPECT_EQ(GameManager::state(), GameState::Playing);
  EXPECT_TRUE(game.gc().canClick());
}

TEST(GoalBoard, ALevelLeftDuringTheBoardDoesNotGetItsTapsBack) {
  GoalGame game(1, true);
  ASSERT_TRUE(game.g.h->LoadLevelText(BlueRow(2, 9, kThreeGoals).Text(), "board.json", 40));
  ASSERT_TRUE(game.g.h->Start());
  game.g.Step(60);
  GameManager::state() = GameState::Lose;  // left through the pause popup, say
  // Steps to frame 270, well past the moment when the goal board would start play. Its ending must
  // leave the lost state and the closed taps alone.
  game.g.Step(kBoardFrames);
  EXPECT_EQ(GameManager::state(), GameState::Lose);
  EXPECT_FALSE(game.gc().canClick());
}

// ---- Tutorial popup ----

std::vector<std::string> ClipsPlayed(PopupTutorial* popup, GoalGame& game, int frames) {
  std::vector<std::string> clips;
  for (int i = 0; i < frames; ++i) {
    game.g.Step();
    const eng::TrackEntry* e = popup->ani->GetCurrent(0);
    const std::string name = e ? e->animationName : "";
    if (clips.empty() || clips.back() != name) clips.push_back(name);
  }
  return clips;
}

TEST(TutorialPopup, CyclesThroughItsClipsUntilClosed) {
  GoalGame game;
  ASSERT_TRUE(game.g.Start(LevelSketch{}));
  eng::GameObject* go = game.g.h->world().templates().Instantiate("PopupTutorial", nullptr);
  auto* popup = go->GetComponent<PopupTutorial>();
  ASSERT_NE(popup, nullptr);
  ASSERT_NE(popup->ani, nullptr);
  go->SetActive(true);  // shown: level 1 has no tutorial of its own

  popup->Play(TutorialModule{1, "tutorial_rocket", 2, "text"});
  EXPECT_EQ(popup->tText->text, "text");
  ASSERT_TRUE(popup->ani->HasAnimation("animation-1"));
  const float cycle = popup->ani->ClipDuration("animation-1") + popup->ani->ClipDuration("animation-2");
  // Two and a half cycles reach into the third round, which makes at least five clips. A short
  // first clip can bring a sixth, so only the first five are compared.
  const auto clips = ClipsPlayed(popup, game, static_cast<int>(cycle * 2.5f * 60));
  const std::vector<std::string> expected = {"animation-1", "animation-2", "animation-1", "animation-2", "animation-1"};
  ASSERT_GE(clips.size(), expected.size());
  EXPECT_EQ(std::vector<std::string>(clips.begin(), clips.begin() + 5), expected);

  popup->Play(TutorialModule{1, "tutorial_combo", 1, ""});
  // Three clip lengths are watched, so the clip has to be kept going twice. A stop that left the
  // track empty, or a change to a numbered clip, would add an entry.
  const auto one = ClipsPlayed(popup, game, static_cast<int>(popup->ani->ClipDuration("animation") * 3 * 60));
  EXPECT_EQ(one, std::vector<std::string>{"animation"}) << "a single clip repeats";

  // Closed, it stands still; opened again it cycles from the first clip, one clip at a time:
  // each opening follows the clips once, not once more per earlier opening (two openings, as an
  // odd number of leftover followers would step through the clips in the right order).
  for (int opening = 0; opening < 2; ++opening) {
    SCOPED_TRACE("opened again, time " + std::to_string(opening + 1));
    go->SetActive(false);
    // The clip's own time is compared across 60 frames, which catches an animation that runs on
    // while hidden even if its name stays the same.
    const float stopped = popup->ani->GetCurrent(0)->time;
    game.g.Step(60);
    EXPECT_EQ(popup->ani->GetCurrent(0)->time, stopped);
    go->SetActive(true);
    popup->Play(TutorialModule{1, "tutorial_rocket", 2, "again"});
    const auto again = ClipsPlayed(popup, game, static_cast<int>(cycle * 2.5f * 60));
    ASSERT_GE(again.size(), expected.size());
    EXPECT_EQ(std::vector<std::string>(again.begin(), again.begin() + 5), expected);
  }
}

TEST(TutorialPopup, EveryAuthoredTutorialHasItsClips) {
  GoalGame game;
  const TutorialDatabase db = TutorialDatabase::Load(game.g.h->world().resources());
  ASSERT_GE(db.listTutorials.size(), 3u);
  eng::GameObject* go = game.g.h->world().templates().Instantiate("PopupTutorial", nullptr);
  auto* popup = go->GetComponent<PopupTutorial>();
  ASSERT_NE(popup, nullptr);
  for (const TutorialModule& t : db.listTutorials) {
    // Play comes before the clip checks because it puts this tutorial's animation on the shared
    // popup; otherwise they would ask the previous one.
    popup->Play(t);
    for (int i = 1; i <= t.animCount; ++i)
      EXPECT_TRUE(popup->ani->HasAnimation(TutorialClip(i, t.animCount))) << t.animData << " clip " << i;
    EXPECT_FALSE(t.text.empty()) << t.level;
  }
}

struct DbCase {
  const char* name;
  const char* text;
  // Whether the parser must accept the text as a whole.
  bool valid;
};

class TutorialFile : public ::testing::TestWithParam<DbCase> {};

TEST_P(TutorialFile, IsTakenWholeOrRefused) {
  const DbCase& c = GetParam();
  eng::SetLogLevel(eng::LogLevel::Error);
  auto db = TutorialDatabase::Parse(c.text);
  EXPECT_EQ(db.has_value(), c.valid) << c.name;
  if (db && c.valid) {
    // Looks for the level in the raw text, spacing included, so a valid case with level 4 has to
    // write it exactly as "level": 4. The empty list checks the opposite: Find must then answer
    // null.
    EXPECT_EQ(db->Find(4) != nullptr, std::string(c.text).find("\"level\": 4") != std::string::npos);
  }
}

// The refused texts cover wrong structure, wrong types, a level of 0, clip counts of 0 and 500,
// and a path in place of an animation name. In the last one the second entry lacks its animation,
// and the good first entry must not be kept.
const DbCase kDbCases[] = {
    {"valid", R"({"listTutorials": [{"level": 4, "animData": "tutorial_bomb", "animCount": 2, "text": "hi"}]})", true},
    {"empty list", R"({"listTutorials": []})", true},
    {"not json", "{listTutorials", false},
    {"no list", R"({"tutorials": []})", false},
    {"level 0", R"({"listTutorials": [{"level": 0, "animData": "a", "animCount": 1}]})", false},
    {"level as text", R"({"listTutorials": [{"level": "4", "animData": "a", "animCount": 1}]})", false},
    {"a path for the animation", R"({"listTutorials": [{"level": 4, "animData": "../../secret", "animCount": 1}]})", false},
    {"no clips", R"({"listTutorials": [{"level": 4, "animData": "a", "animCount": 0}]})", false},
    {"too many clips", R"({"listTutorials": [{"level": 4, "animData": "a", "animCount": 500}]})", false},
    {"one bad entry spoils the file",
     R"({"listTutorials": [{"level": 4, "animData": "a", "animCount": 1}, {"level": 5, "animCount": 1}]})", false},
};
// No name function is passed: these case names contain spaces, which test names may not, so the
// cases are numbered and the name appears in the failure text instead.
INSTANTIATE_TEST_SUITE_P(Goals, TutorialFile, ::testing::ValuesIn(kDbCases));

// A lone clip has no number; with several, the number starts at 1 and follows a dash.
TEST(TutorialClipNames, FollowTheCount) {
  EXPECT_EQ(TutorialClip(1, 1), "animation");
  EXPECT_EQ(TutorialClip(1, 3), "animation-1");
  EXPECT_EQ(TutorialClip(3, 3), "animation-3");
}

}  // namespace
