// A level start in the whole game, headless, driven through the map, the level popup and the end
// popups as a player would: when the first tap is taken, and which starts are reported as retries.
#include <gtest/gtest.h>

#include <cctype>
#include <memory>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "GameHarness.h"
#include "board/BlockBase.h"
#include "board/Cell.h"
#include "services/Analytics.h"
#include "services/ServiceHub.h"
#include "ui/LevelButton.h"
#include "ui/SelectLevelControl.h"

namespace {

constexpr double kFrame = 1.0 / 60;

GameplayControl& Board() { return *GameplayControl::instance(); }

// The board takes a tap now.
bool TakesTaps() {
  GameplayControl& gc = Board();
  return GameManager::state() == GameState::Playing && gc.canClick() && gc.MoveCount() > 0 && gc.IsBoardQuiet();
}

// A cell to tap that brings the level no closer to a win where the board allows: best a group of
// 2 to 4 plain blocks (no special comes of it) of a colour no open goal asks for; else any group of
// such a colour, any group, or a special.
Cell* UselessTap() {
  GameplayControl& gc = Board();
  Cell* best[4] = {};
  std::vector<BlockBase*> group;
  for (Cell* c : gc.listAllCells) {
    BlockBase* b = c->block;
    if (!b || b->isMoving || b->isEffecting) continue;
    if (b->IsSpecial()) {
      if (!best[3]) best[3] = c;
      continue;
    }
    if (b->BlockType() != BlockType::NORMAL) continue;
    group.assign(1, b);
    c->GetNormalBlockAround(group);
    if (group.size() < 2) continue;
    bool wanted = false;
    for (const Target* t : gc.Targets()) wanted |= t->Amount() > 0 && t->id == b->BlockID();
    const int rank = wanted ? 2 : group.size() <= 4 ? 0 : 1;
    if (!best[rank]) best[rank] = c;
  }
  for (Cell* c : best)
    if (c) return c;
  return nullptr;
}

struct LevelStartGame {
  GameHarness g;

  explicit LevelStartGame(eng::WorldOptions options = {}) : g(std::move(options)) {}

  std::vector<AnalyticsEvent>& events() {
    return static_cast<JsonLinesAnalytics*>(ServiceHub::Get<Analytics>()->transport())->events;
  }

  bool OnQuietMap() {
    return g.StepUntil([&] {
      return g.WindowShown(GameWindow::GW_SELECT_LEVEL) && !WindowManager::instance()->switching();
    });
  }

  // From the map: the level's button (unless its popup is already up), then Play, until the
  // board takes taps (the tutorial closed, on a level that has one).
  bool Play(int level) {
    if (!OnQuietMap()) return false;
    if (!(PopupManager::IsOpen(PopupName::POPUP_LEVEL) && GameManager::CurrentLevel() == level)) {
      LevelButton* button = SelectLevelControl::instance()->FindButton(level);
      if (!button) return false;
      button->OnClick();
    }
    if (!g.StepUntil([&] { return g.PopupReady(PopupName::POPUP_LEVEL, "Board/bPlay"); }) ||
        GameManager::CurrentLevel() != level || !g.Click(PopupName::POPUP_LEVEL, "Board/bPlay"))
      return false;
    const auto begun = [] {
      return GameManager::state() == GameState::Playing || GameManager::state() == GameState::Tutorial;
    };
    if (!g.StepUntil(begun)) return false;
    if (GameManager::state() == GameState::Tutorial &&
        !(g.StepUntil([&] { return g.PopupReady(PopupName::POPUP_TUTORIAL, "Board/bClose"); }) &&
          g.Click(PopupName::POPUP_TUTORIAL, "Board/bClose")))
      return false;
    return g.StepUntil(TakesTaps);
  }

  // Spends every move on taps that collect nothing, turns the continue offer down and waits for
  // the lose popup.
  bool Lose() {
    const bool offered = g.StepUntil(
        [&] {
          if (PopupManager::IsOpen(PopupName::POPUP_CONTINUE)) return true;
          if (TakesTaps())
            if (Cell* c = UselessTap()) c->OnMouseDown();
          return false;
        },
        300);
    return offered && g.StepUntil([&] { return g.PopupReady(PopupName::POPUP_CONTINUE, "Board/bClose"); }) &&
           g.Click(PopupName::POPUP_CONTINUE, "Board/bClose") &&
           g.StepUntil([&] { return g.PopupReady(PopupName::POPUP_LOSE, "Board/bReplay"); });
  }
};

TEST(LevelStart, TheFirstTapIsTakenThreeAndAHalfSecondsAfterPlay) {
  LevelStartGame game;
  GameHarness& g = game.g;
  ASSERT_TRUE(g.ReachLevelPopup());
  ASSERT_TRUE(g.Click(PopupName::POPUP_LEVEL, "Board/bPlay"));
  const double play = g.world.time();
  // The board is set up at Play; its player taps a group on every frame until one is taken.
  Cell* group = UselessTap();
  ASSERT_NE(group, nullptr);
  const int moves = Board().MoveCount();
  ASSERT_TRUE(g.StepUntil(
      [&] {
        group->OnMouseDown();
        return Board().MoveCount() < moves;
      },
      10));
  // Two frames late at most: each of the goal board's two moves starts on the frame after its cue.
  EXPECT_NEAR(g.world.time() - play, 3.5, 3 * kFrame);
  EXPECT_EQ(Board().MoveCount(), moves - 1);
}

// What a step of a player's session does.
enum class Do {
  Play,           // from the map, the level given
  LoseAndReplay,  // the lose popup's Replay: the map, then the same level's popup
  LoseToMap,      // the lose popup's Close: the map, no popup
  Restart,        // the game is closed and opened again on the same data folder
};

struct Step {
  Do what;
  int level = 0;
};

struct Reported {
  std::string name;
  int level = 0;
  bool operator==(const Reported&) const = default;
};

void PrintTo(const Reported& r, std::ostream* os) { *os << r.name << " " << r.level; }

struct RetryCase {
  const char* name;
  int levelMax;  // the progress stored before the first start
  std::vector<Step> steps;
  std::vector<Reported> reported;  // the Level_Start and Level_Retry events, in order
};

void PrintTo(const RetryCase& c, std::ostream* os) { *os << c.name; }

class LevelRetry : public ::testing::TestWithParam<RetryCase> {};

TEST_P(LevelRetry, IsReportedOnlyForTheSameLevelAsThePreviousStartOfTheRun) {
  const RetryCase& c = GetParam();
  test::TempDir data("retry");
  auto options = [&] {
    eng::WorldOptions o;
    o.dataDir = data.path;
    return o;
  };
  std::vector<Reported> reported;
  auto game = std::make_unique<LevelStartGame>(options());
  auto keepReports = [&] {
    for (const AnalyticsEvent& e : game->events())
      if (e.name == "Level_Start" || e.name == "Level_Retry")
        for (const AnalyticsParam& p : e.parameters)
          if (p.name == "Level") reported.push_back({e.name, static_cast<int>(std::get<std::int64_t>(p.value))});
    game->events().clear();
  };
  game->g.world.Step();
  GameManager::dataSave().levelMax = c.levelMax;
  for (const Step& s : c.steps) {
    switch (s.what) {
      case Do::Play:
        ASSERT_TRUE(game->Play(s.level)) << "level " << s.level;
        break;
      case Do::LoseAndReplay:
        ASSERT_TRUE(game->Lose());
        ASSERT_TRUE(game->g.Click(PopupName::POPUP_LOSE, "Board/bReplay"));
        ASSERT_TRUE(game->OnQuietMap());
        ASSERT_TRUE(game->g.StepUntil([&] { return game->g.PopupReady(PopupName::POPUP_LEVEL, "Board/bPlay"); }));
        break;
      case Do::LoseToMap:
        ASSERT_TRUE(game->Lose());
        ASSERT_TRUE(game->g.Click(PopupName::POPUP_LOSE, "Board/bClose"));
        break;
      case Do::Restart:
        ASSERT_TRUE(game->OnQuietMap());
        GameManager::SaveData();
        if (GameManager* gm = GameManager::instance()) gm->SavePrefs();
        keepReports();
        game.reset();
        game = std::make_unique<LevelStartGame>(options());
        game->g.world.Step();
        ASSERT_EQ(GameManager::dataSave().levelMax, c.levelMax) << "the progress came back from the disk";
        break;
    }
  }
  keepReports();
  EXPECT_EQ(reported, c.reported);
}

const Reported S1{"Level_Start", 1}, S2{"Level_Start", 2}, S3{"Level_Start", 3};
const Reported R1{"Level_Retry", 1}, R2{"Level_Retry", 2}, R3{"Level_Retry", 3};

INSTANTIATE_TEST_SUITE_P(
    LevelStart, LevelRetry,
    ::testing::Values(
        RetryCase{"a new players first level", 1, {{Do::Play, 1}}, {S1}},
        RetryCase{"the same level replayed after a loss",
                  1,
                  {{Do::Play, 1}, {Do::LoseAndReplay}, {Do::Play, 1}},
                  {S1, S1, R1}},
        RetryCase{"another level between two starts of one",
                  2,
                  {{Do::Play, 1}, {Do::LoseToMap}, {Do::Play, 2}, {Do::LoseAndReplay}, {Do::Play, 2},
                   {Do::LoseToMap}, {Do::Play, 1}},
                  {S1, S2, S2, R2, S1}},
        RetryCase{"the highest open level, and the same level again after a restart",
                  3,
                  {{Do::Play, 3}, {Do::LoseToMap}, {Do::Restart}, {Do::Play, 3}, {Do::LoseAndReplay}, {Do::Play, 3}},
                  {S3, S3, S3, R3}}),
    [](const auto& info) {
      std::string n;
      for (const char* p = info.param.name; *p; ++p) n += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
      return n;
    });

}  // namespace
