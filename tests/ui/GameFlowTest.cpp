// The screens end to end, headless: start -> home -> map -> level popup -> play -> win or lose ->
// map with the next level open; the level popup's Play, the win record and the map's buttons.
#include <gtest/gtest.h>

#include <sstream>

#include "GameHarness.h"
#include "LevelSketch.h"
#include "engine/Input.h"
#include "core/LevelData.h"
#include "engine/PrefStore.h"
#include "services/AnalyticsTransport.h"
#include "ui/GameFlow.h"
#include "ui/LevelButton.h"
#include "ui/PopupLevel.h"
#include "ui/PopupWin.h"
#include "ui/SelectLevelControl.h"

namespace {

TEST(GameFlow, NewPlayerWinsLevelOneAndTheMapOpensLevelTwo) {
  GameHarness g;
  g.world.Step();
  EXPECT_EQ(GameManager::state(), GameState::Home);
  ASSERT_TRUE(g.StepUntil([&] { return g.WindowShown(GameWindow::GW_HOME); }, 1));
  // The loading bar fills in 1 s after 0.5 s, then the map fades in.
  ASSERT_TRUE(g.StepUntil([&] { return g.WindowShown(GameWindow::GW_SELECT_LEVEL); }, 4));
  EXPECT_EQ(GameManager::state(), GameState::Map);
  // A first start gets level 1's popup by itself.
  ASSERT_TRUE(g.StepUntil([&] { return g.PopupReady(PopupName::POPUP_LEVEL, "Board/bPlay"); }, 4));
  EXPECT_EQ(GameManager::CurrentLevel(), 1);
  ASSERT_TRUE(g.StartLevel());
  EXPECT_TRUE(g.WindowShown(GameWindow::GW_PLAY));
  EXPECT_EQ(GameManager::HeartCount(), 4);

  g.CompleteGoals();
  ASSERT_EQ(GameManager::state(), GameState::Win);
  // Progress is stored the moment the win is decided, before any popup.
  g.world.Step();
  EXPECT_EQ(GameManager::dataSave().levelMax, 2);
  ASSERT_TRUE(g.StepUntil([&] { return g.PopupReady(PopupName::POPUP_WIN, "Board/bContinue"); }, 30));
  EXPECT_EQ(GameManager::HeartCount(), 5);  // the life comes back, once
  EXPECT_EQ(GameManager::dataSave().levelMax, 2);

  ASSERT_TRUE(g.Click(PopupName::POPUP_WIN, "Board/bContinue"));
  ASSERT_TRUE(g.StepUntil([&] { return g.WindowShown(GameWindow::GW_SELECT_LEVEL); }, 4));
  LevelButton* two = SelectLevelControl::instance()->FindButton(2);
  ASSERT_NE(two, nullptr);
  EXPECT_FALSE(two->showsLocked());
  EXPECT_TRUE(SelectLevelControl::instance()->FindButton(3)->showsLocked());
  // The avatar walks to level 2 and its popup opens.
  ASSERT_TRUE(g.StepUntil([&] { return PopupManager::IsOpen(PopupName::POPUP_LEVEL); }, 6));
  EXPECT_EQ(GameManager::CurrentLevel(), 2);
  eng::Vec3 avatar = SelectLevelControl::instance()->avatar->position();
  EXPECT_NEAR(avatar.x, two->gameObject->position().x - 1.5f, 1e-3);
  EXPECT_NEAR(avatar.y, two->gameObject->position().y, 1e-3);
}

TEST(GameFlow, TheHeadlessFlowCommandReachesEveryStep) {
  std::ostringstream out;
  EXPECT_EQ(RunHeadlessFlow(out, 3), 0) << out.str();
  EXPECT_NE(out.str().find("flow: ok (levelMax 2, lives 5"), std::string::npos) << out.str();
  EXPECT_EQ(out.str().find("FAIL"), std::string::npos) << out.str();
}

TEST(GameFlow, TheHeadlessFlowWinsLevelOneWithTapsAndKeepsItsDataFolder) {
  const test::TempDir dir("flow");
  std::ostringstream out;
  ASSERT_EQ(RunHeadlessFlow(out, 1, dir.path), 0) << out.str();
  // The folder is the game's: still there, with the record the win stored.
  eng::PrefStore disk(dir.path / "prefs.json");
  EXPECT_EQ(ReadDataSave(disk.GetString(GameManager::kSaveKey)).record.levelMax, 2);
  // Its analytics say the level was won with moves spent, that is with taps, not by its goals
  // being set to nothing.
  const auto level = ParseLevelData(test::ReadFile(std::filesystem::path(BURSTWOOD_ASSETS_DIR) / "Levels/Level_1.json"),
                                    "Level_1.json");
  ASSERT_TRUE(level);
  std::vector<std::string> names;
  int movesLeft = -1;
  for (const AnalyticsEvent& e : JsonLinesAnalytics::ReadFile(dir.path / JsonLinesAnalytics::kFileName)) {
    names.push_back(e.name);
    if (e.name == "Level_Complete") movesLeft = static_cast<int>(std::get<std::int64_t>(e.parameters.at(0).value));
  }
  EXPECT_NE(std::find(names.begin(), names.end(), "Level_Start"), names.end());
  ASSERT_NE(std::find(names.begin(), names.end(), "Level_Complete"), names.end()) << out.str();
  EXPECT_GE(movesLeft, 0);
  EXPECT_LT(movesLeft, level->limitMove);
}

TEST(GameFlow, LosingKeepsTheLifeSpentAndLeadsBackToTheMap) {
  GameHarness g;
  ASSERT_TRUE(g.ReachLevelPopup());
  ASSERT_TRUE(g.StartLevel());
  g.scene.gameplay->ForceLose();  // the continue offer first, when it is part of the build
  ASSERT_TRUE(g.StepUntil([&] {
    return PopupManager::IsOpen(PopupName::POPUP_LOSE) || PopupManager::IsOpen(PopupName::POPUP_CONTINUE);
  }));
  if (PopupManager::IsOpen(PopupName::POPUP_CONTINUE)) {
    PopupManager::HidePopup(PopupName::POPUP_CONTINUE, 0);
    g.scene.gameplay->ForceLose();
    PopupManager::ShowPopup(PopupName::POPUP_LOSE, 0);
  }
  ASSERT_TRUE(g.StepUntil([&] { return g.PopupReady(PopupName::POPUP_LOSE, "Board/bReplay"); }));
  EXPECT_EQ(GameManager::HeartCount(), 4);
  ASSERT_TRUE(g.Click(PopupName::POPUP_LOSE, "Board/bReplay"));
  ASSERT_TRUE(g.StepUntil([&] { return g.WindowShown(GameWindow::GW_SELECT_LEVEL); }, 4));
  // Replay brings the same level's popup back after the map has faded in.
  ASSERT_TRUE(g.StepUntil([&] { return g.PopupReady(PopupName::POPUP_LEVEL, "Board/bPlay"); }, 4));
  EXPECT_EQ(GameManager::CurrentLevel(), 1);
  EXPECT_EQ(GameManager::dataSave().levelMax, 1);
  EXPECT_EQ(GameManager::HeartCount(), 4);
}

TEST(LevelPopup, PlaySpendsExactlyOneLifeAndOnlyOnTheMap) {
  GameHarness g;
  ASSERT_TRUE(g.ReachLevelPopup());
  // Outside the Map state the level cannot start: no life is spent, nothing starts.
  GameManager::state() = GameState::Pause;
  EXPECT_TRUE(g.Click(PopupName::POPUP_LEVEL, "Board/bPlay"));
  g.world.StepFrames(5);
  EXPECT_EQ(GameManager::HeartCount(), 5);
  EXPECT_TRUE(g.WindowShown(GameWindow::GW_SELECT_LEVEL));
  GameManager::state() = GameState::Map;
  // Two taps start the level once and spend one life.
  EXPECT_TRUE(g.Click(PopupName::POPUP_LEVEL, "Board/bPlay"));
  g.Click(PopupName::POPUP_LEVEL, "Board/bPlay");
  EXPECT_EQ(GameManager::HeartCount(), 4);
  ASSERT_TRUE(g.StepUntil([&] { return g.WindowShown(GameWindow::GW_PLAY); }, 4));
  EXPECT_EQ(GameManager::HeartCount(), 4);
}

TEST(LevelPopup, TheLifeSpentIsOnDiskTheMomentPlayIsPressed) {
  GameHarness g;
  ASSERT_TRUE(g.ReachLevelPopup());
  ASSERT_EQ(GameManager::HeartCount(), 5);
  ASSERT_TRUE(g.Click(PopupName::POPUP_LEVEL, "Board/bPlay"));
  // Read back as a fresh start would, before a single frame has passed: a game killed now must
  // not get the life back.
  eng::PrefStore disk(g.world.prefs().file());
  EXPECT_EQ(ReadDataSave(disk.GetString(GameManager::kSaveKey)).record.heartCount, 4);
  EXPECT_FALSE(g.world.prefs().dirty());
}

TEST(LevelPopup, NoLivesClosesThePopupWithoutStarting) {
  GameHarness g;
  ASSERT_TRUE(g.ReachLevelPopup());
  GameManager::dataSave().heartCount = 0;
  EXPECT_TRUE(g.Click(PopupName::POPUP_LEVEL, "Board/bPlay"));
  ASSERT_TRUE(g.StepUntil([&] { return !PopupManager::IsOpen(PopupName::POPUP_LEVEL); }, 2));
  EXPECT_EQ(GameManager::state(), GameState::Map);
  EXPECT_EQ(GameManager::HeartCount(), 0);
}

TEST(LevelPopup, LevelWithoutARecordSaysNotAvailableAndOffersNoPlay) {
  GameHarness g;
  ASSERT_TRUE(g.ReachLevelPopup());
  PopupManager::HidePopup(PopupName::POPUP_LEVEL, 0);
  g.world.StepFrames(3);
  GameManager::SetCurrentLevel(118);  // on the map, but no built-in file
  PopupManager::ShowPopup(PopupName::POPUP_LEVEL, 0);
  g.world.StepFrames(5);
  eng::GameObject* p = g.Popup(PopupName::POPUP_LEVEL);
  EXPECT_TRUE(p->Find("Board/tLevelNotAvailable")->activeInHierarchy());
  EXPECT_FALSE(p->Find("Board/bPlay")->activeInHierarchy());
  EXPECT_FALSE(g.Click(PopupName::POPUP_LEVEL, "Board/bPlay"));
  EXPECT_EQ(GameManager::HeartCount(), 5);
}

TEST(LevelPopup, ALevelWithKindsThisVersionLacksSaysSoAndOffersNoPlay) {
  GameHarness g;
  ASSERT_TRUE(g.ReachLevelPopup());
  PopupManager::HidePopup(PopupName::POPUP_LEVEL, 0);
  g.world.StepFrames(3);
  // A level from the store that uses mushrooms, which this build has no piece for.
  test::LevelSketch level = test::LevelSketch::Filled(4);
  level.Item(3, 3, CellType::MUSHROOM);
  GameManager::levelDataDict()[2] = level.Level();
  GameManager::SetCurrentLevel(2);
  PopupManager::ShowPopup(PopupName::POPUP_LEVEL, 0);
  g.world.StepFrames(5);
  eng::GameObject* p = g.Popup(PopupName::POPUP_LEVEL);
  eng::GameObject* note = p->Find("Board/tLevelNotAvailable");
  ASSERT_TRUE(note->activeInHierarchy());
  EXPECT_EQ(note->GetComponent<eng::TextRenderer>()->text, PopupLevel::kNotPlayableText);
  EXPECT_FALSE(p->Find("Board/bPlay")->activeInHierarchy());
  p->GetComponent<PopupLevel>()->Play();  // even a press that got through starts nothing
  g.world.StepFrames(5);
  EXPECT_EQ(GameManager::HeartCount(), 5);
  EXPECT_EQ(GameManager::state(), GameState::Map);

  // The next level the popup shows that can be played reads as before.
  PopupManager::HidePopup(PopupName::POPUP_LEVEL, 0);
  g.world.StepFrames(3);
  GameManager::SetCurrentLevel(1);
  PopupManager::ShowPopup(PopupName::POPUP_LEVEL, 0);
  ASSERT_TRUE(g.StepUntil([&] { return g.PopupReady(PopupName::POPUP_LEVEL, "Board/bPlay"); }, 2));
  EXPECT_FALSE(note->activeInHierarchy());
}

TEST(WinRecord, RaisesLevelMaxOnlyForTheHighestLevelAndKeepsTheBestStars) {
  struct Case {
    int levelMax, level, storedStars, wonStars;
    int wantLevelMax, wantStars;
    bool wantEffect;
  };
  const Case cases[] = {
      {5, 5, 0, 2, 6, 2, true},   // the highest open level: one more opens
      {5, 3, 3, 2, 5, 3, false},  // an old level with 3 stars keeps them
      {5, 3, 1, 3, 5, 3, false},  // 3 beats 1
      {1, 1, 0, 1, 2, 1, true},
      {9, 9, 2, 0, 10, 2, true},
  };
  for (const Case& c : cases) {
    GameHarness g;
    g.world.Step();
    GameManager::dataSave().levelMax = c.levelMax;
    GameManager::dataSave().listLevelStars[c.level] = c.storedStars;
    GameManager::dataSave().heartCount = 3;
    PopupWin::ForgetRecordedWin();
    PopupWin::RecordWin(c.level, c.wonStars);
    PopupWin::RecordWin(c.level, c.wonStars);  // the popup records the same win again
    EXPECT_EQ(GameManager::dataSave().levelMax, c.wantLevelMax) << "level " << c.level;
    EXPECT_EQ(GameManager::dataSave().listLevelStars[c.level], c.wantStars) << "level " << c.level;
    EXPECT_EQ(GameManager::showNewLevelEffect(), c.wantEffect) << "level " << c.level;
    EXPECT_EQ(GameManager::HeartCount(), 4) << "one life back, once";
  }
}

TEST(WinRecord, WithAFullStockTheLivesStayAtFive) {
  GameHarness g;
  g.world.Step();
  PopupWin::ForgetRecordedWin();
  PopupWin::RecordWin(1, 3);
  EXPECT_EQ(GameManager::HeartCount(), 5);
}

TEST(LevelMap, LockOpenAndStarsFollowTheSaveRecord) {
  GameHarness g;
  g.world.Step();
  GameManager::dataSave().levelMax = 4;
  GameManager::dataSave().listLevelStars[1] = 3;
  GameManager::dataSave().listLevelStars[2] = 1;
  GameManager::SetCurrentLevel(4);
  ASSERT_TRUE(g.StepUntil([&] { return g.WindowShown(GameWindow::GW_SELECT_LEVEL); }, 4));
  g.world.StepFrames(2);
  auto* map = SelectLevelControl::instance();
  ASSERT_NE(map, nullptr);
  ASSERT_GE(map->levelsButton.size(), 100u);
  struct Want {
    int level;
    bool locked;
    int stars;
  };
  for (const Want& w : {Want{1, false, 3}, Want{2, false, 1}, Want{3, false, 0}, Want{4, false, 0}, Want{5, true, 0},
                        Want{60, true, 0}}) {
    LevelButton* b = map->FindButton(w.level);
    ASSERT_NE(b, nullptr) << w.level;
    EXPECT_EQ(b->showsLocked(), w.locked) << "level " << w.level;
    EXPECT_EQ(b->star, w.stars) << "level " << w.level;
    EXPECT_EQ(b->starGroup->activeSelf(), w.stars != 0) << "level " << w.level;
    int shown = 0;
    for (auto* s : b->listStars) shown += s->enabled ? 1 : 0;
    if (w.stars) {
      EXPECT_EQ(shown, w.stars) << "level " << w.level;
    }
  }
  // The avatar stands beside the highest open level.
  EXPECT_NEAR(map->avatar->position().x, map->FindButton(4)->gameObject->position().x - 1.5f, 1e-3);
}

TEST(LevelMap, ProgressBeyondTheMapIsClampedForDisplayOnly) {
  GameHarness g;
  g.world.Step();
  GameManager::dataSave().levelMax = 500;
  ASSERT_TRUE(g.StepUntil([&] { return g.WindowShown(GameWindow::GW_SELECT_LEVEL); }, 4));
  g.world.StepFrames(2);
  auto* map = SelectLevelControl::instance();
  const int buttons = static_cast<int>(map->levelsButton.size());
  EXPECT_EQ(map->DisplayLevelMax(), buttons);
  EXPECT_EQ(GameManager::CurrentLevel(), buttons);
  EXPECT_EQ(GameManager::dataSave().levelMax, 500);  // the stored progress is never lowered
}

TEST(LevelMap, TappingALockedLevelDoesNothing) {
  GameHarness g;
  ASSERT_TRUE(g.ReachLevelPopup());
  PopupManager::HidePopup(PopupName::POPUP_LEVEL, 0);
  g.world.StepFrames(3);
  SelectLevelControl::instance()->FindButton(7)->OnClick();
  g.world.StepFrames(3);
  EXPECT_FALSE(PopupManager::IsOpen(PopupName::POPUP_LEVEL));
  EXPECT_EQ(GameManager::CurrentLevel(), 1);
}

TEST(PausePopup, ContinueAndBackKeyResumePlay) {
  GameHarness g;
  ASSERT_TRUE(g.ReachLevelPopup());
  ASSERT_TRUE(g.StartLevel());
  eng::GameObject* ui = g.scene.playWindow;
  ASSERT_NE(ui, nullptr);
  for (int round = 0; round < 2; ++round) {
    ASSERT_TRUE(ClickButton(ui, "PauseButton"));
    ASSERT_TRUE(g.StepUntil([&] { return PopupManager::IsOpen(PopupName::POPUP_PAUSE); }, 1));
    EXPECT_EQ(GameManager::state(), GameState::Pause);
    EXPECT_FALSE(g.scene.gameplay->canClick());
    if (round == 0) {
      ASSERT_TRUE(g.Click(PopupName::POPUP_PAUSE, "Board/bContinue"));
    } else {
      g.world.input().KeyDown(eng::Key::Escape);
      g.world.Step();
      g.world.input().KeyUp(eng::Key::Escape);
    }
    ASSERT_TRUE(g.StepUntil([&] { return !PopupManager::IsOpen(PopupName::POPUP_PAUSE); }, 1));
    EXPECT_EQ(GameManager::state(), GameState::Playing);
    EXPECT_TRUE(g.scene.gameplay->canClick());
  }
}

TEST(PausePopup, HomeLeavesTheLevelWithTheLifeSpent) {
  GameHarness g;
  ASSERT_TRUE(g.ReachLevelPopup());
  ASSERT_TRUE(g.StartLevel());
  ASSERT_TRUE(ClickButton(g.scene.playWindow, "PauseButton"));
  ASSERT_TRUE(g.StepUntil([&] { return g.PopupReady(PopupName::POPUP_PAUSE, "Board/bHome"); }, 1));
  ASSERT_TRUE(g.Click(PopupName::POPUP_PAUSE, "Board/bHome"));
  EXPECT_EQ(GameManager::state(), GameState::Lose);
  // The lost-life popup (or, without it, the map) follows.
  ASSERT_TRUE(g.StepUntil([&] {
    return PopupManager::IsOpen(PopupName::POPUP_LOSE_HEART) || g.WindowShown(GameWindow::GW_SELECT_LEVEL);
  }, 4));
  EXPECT_EQ(GameManager::HeartCount(), 4);
}

}  // namespace
