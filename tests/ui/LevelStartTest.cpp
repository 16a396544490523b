// A level start in the whole game, headless, driven through the map, the level popup and the end
// popups as a player would: when the first tap is taken, and which starts are reported as retries.
#include <gtest/gtest.h>

#include <cctype>
#include <memory>
#include <optional>
#include <string>
#include <utility>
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
  return GameManager::state() == GameState::Playing && gc.canClick && gc.MoveCount() > 0 && gc.IsBoardQuiet();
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
    if (!g.StepUntil([&] { return GameManager::state() == GameState::Playing || GameManager::state() == GameState::Tutorial; }))
      return false;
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

}  // namespace
