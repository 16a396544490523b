// Popup icons without a sprite draw nothing (an empty sprite would be drawn as a plain square), and
// the gift popup gives taps back only to a level in play.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "GameHarness.h"
#include "engine/Draw.h"
#include "ui/PopupRewardedBooster.h"

namespace {

// Plain squares and sprites drawn by one renderer's object, by its draw order stamp.
struct Drawn {
  int squares = 0;
  std::vector<std::string> sprites;
};

Drawn DrawnAt(eng::World& w, const eng::GameObject* go) {
  std::vector<eng::DrawItem> items;
  eng::CollectDrawList(w, items);
  Drawn d;
  const eng::Vec3 p = go->position();
  for (const eng::DrawItem& it : items) {
    if (!it.screenSpace || std::abs(it.position.x - p.x) > 0.5f || std::abs(it.position.y - p.y) > 0.5f) continue;
    if (it.kind == eng::DrawKind::Rect) ++d.squares;
    if (it.kind == eng::DrawKind::Sprite) d.sprites.push_back(it.sprite);
  }
  return d;
}

TEST(GiftPopup, NoBoosterNoSquareThenTheBoostersIcon) {
  GameHarness g;
  ASSERT_TRUE(g.ReachLevelPopup());
  PopupManager::HidePopup(PopupName::POPUP_LEVEL, 0);
  g.world.StepFrames(2);
  auto* popup = PopupManager::ShowPopup<PopupRewardedBooster>(PopupName::POPUP_REWARD_BOOSTER, 0);
  ASSERT_NE(popup, nullptr);
  ASSERT_TRUE(g.StepUntil([&] { return g.PopupReady(PopupName::POPUP_REWARD_BOOSTER, "Board/bClaim"); }, 2));
  g.world.StepSeconds(0.6);  // the opening pop has ended
  ASSERT_NE(popup->iBoosterIcon, nullptr);
  const eng::GameObject* icon = popup->iBoosterIcon->gameObject;
  Drawn empty = DrawnAt(g.world, icon);
  EXPECT_EQ(empty.squares, 0) << "an icon without a booster draws a plain square";
  popup->SetBooster("booster_bomb", 2);
  Drawn given = DrawnAt(g.world, icon);
  EXPECT_EQ(std::count(given.sprites.begin(), given.sprites.end(), "booster_bomb"), 1);
  EXPECT_EQ(popup->tName->text, "A free booster! x2");
  // Taken back (the popup reused without a booster), the square must not come back either.
  popup->SetBooster("", 0);
  EXPECT_EQ(DrawnAt(g.world, icon).squares, 0);
}

TEST(GiftPopup, ClosingOnTheMapGivesTheBoardNoTaps) {
  GameHarness g;
  ASSERT_TRUE(g.ReachLevelPopup());
  PopupManager::HidePopup(PopupName::POPUP_LEVEL, 0);
  g.world.StepFrames(2);
  ASSERT_EQ(GameManager::state(), GameState::Map);
  auto* popup = PopupManager::ShowPopup<PopupRewardedBooster>(PopupName::POPUP_REWARD_BOOSTER, 0);
  ASSERT_NE(popup, nullptr);
  g.world.StepFrames(2);
  EXPECT_FALSE(g.scene.gameplay->canClick());
  popup->Close();
  EXPECT_FALSE(g.scene.gameplay->canClick()) << "taps on the map's hidden board";
}

}  // namespace
