// Buying a life with a video from the heart bar, the extra-life popup and the lost-life popup, in
// the whole game scene.
#include <gtest/gtest.h>

#include "GameHarness.h"
#include "engine/Draw.h"
#include "services/Ads.h"
#include "services/Analytics.h"
#include "services/LocalAdNetworks.h"
#include "services/ServiceHub.h"
#include "ui/HeartBar.h"
#include "ui/PopupLoseHeart.h"
#include "ui/PopupMoreHeart.h"
#include "ui/TimeCounter.h"

namespace {

// Reads the events the running scene has kept in memory, so the count covers everything sent since
// the harness was built. The cast is unchecked and holds only while the transport is a
// JsonLinesAnalytics.
int Count(const std::string& name) {
  auto* t = static_cast<JsonLinesAnalytics*>(ServiceHub::Get<Analytics>()->transport());
  int n = 0;
  for (auto& e : t->events) n += e.name == name;
  return n;
}

// The first level's popup opens by itself and would cover the map, so it is hidden and waited out.
// The result is also false when no heart bar exists, which lets callers use its instance without a
// check.
bool ReachMap(GameHarness& g) {
  if (!g.ReachLevelPopup()) return false;
  PopupManager::HidePopup(PopupName::POPUP_LEVEL, 0);
  return g.StepUntil([] { return !PopupManager::IsOpen(PopupName::POPUP_LEVEL); }, 1) && HeartBar::instance();
}

}  // namespace

TEST(HeartBar, TheMapShowsTheLivesAndTheCountdown) {
  GameHarness g;
  g.world.wallClock.Set(1'800'000'000);
  ASSERT_TRUE(ReachMap(g));
  HeartBar* bar = HeartBar::instance();
  EXPECT_EQ(bar->tHeartAmount->text, "5");
  EXPECT_EQ(bar->tTimeCount->text, "Full");
  GameManager::SetHeartCount(4);
  // No frame is stepped between the change and this check, so the label has to follow the count
  // within the call itself.
  EXPECT_EQ(bar->tHeartAmount->text, "4");
  // Two clocks are at work: the wall clock moves one second, taking 30 minutes down to 29:59,
  // while the stepped frames give the bar time to refresh its text.
  g.world.wallClock.Move(1);
  g.world.StepSeconds(1.05);
  EXPECT_EQ(bar->tTimeCount->text, "29:59");
}

TEST(HeartBar, WithAFullStockNoVideoIsOffered) {
  GameHarness g;
  ASSERT_TRUE(ReachMap(g));
  auto* first = dynamic_cast<LocalFirstNetwork*>(ServiceHub::Get<Ads>()->firstNetwork());
  auto* second = dynamic_cast<LocalSecondNetwork*>(ServiceHub::Get<Ads>()->secondNetwork());
  ASSERT_TRUE(ClickButton(HeartBar::instance()->gameObject, "bMoreHeart"));
  g.world.StepSeconds(5);
  // The shows of both networks are summed, so a video from either one fails the test. The five
  // seconds before leave room for a late one.
  EXPECT_EQ(first->videoScript.shows + second->script.shows, 0);
  EXPECT_FALSE(PopupManager::IsOpen(PopupName::POPUP_MORE_HEART));
  EXPECT_EQ(GameManager::HeartCount(), 5);
}

TEST(HeartBar, AVideoBuysOneLifeThroughTheGift) {
  GameHarness g;
  ASSERT_TRUE(ReachMap(g));
  GameManager::SetHeartCount(2);
  ASSERT_TRUE(ClickButton(HeartBar::instance()->gameObject, "bMoreHeart"));
  ASSERT_TRUE(g.StepUntil([] { return PopupManager::IsOpen(PopupName::POPUP_MORE_HEART); }, 10));
  auto* popup = g.Popup(PopupName::POPUP_MORE_HEART)->GetComponent<PopupMoreHeart>();
  ASSERT_NE(popup, nullptr);
  ASSERT_TRUE(g.StepUntil([&] { return g.PopupReady(PopupName::POPUP_MORE_HEART, "Board/iGiftBox"); }, 2));
  EXPECT_EQ(GameManager::HeartCount(), 2);  // not before the gift is opened
  ASSERT_TRUE(g.Click(PopupName::POPUP_MORE_HEART, "Board/iGiftBox"));
  EXPECT_FALSE(g.Click(PopupName::POPUP_MORE_HEART, "Board/iGiftBox"));  // hidden: one life per video
  popup->Open();                                                        // and a second call is ignored
  EXPECT_TRUE(g.Popup(PopupName::POPUP_MORE_HEART)->Find("Board/openObj")->activeSelf());
  // 4.2 s falls inside the 4.5 s that the wait, flight and fade add up to, so the life must still
  // be missing here and arrive within the next second.
  g.world.StepSeconds(4.2);
  EXPECT_EQ(GameManager::HeartCount(), 2);  // 2 s wait, 2 s flight, then the 0.5 s fade
  ASSERT_TRUE(g.StepUntil([] { return GameManager::HeartCount() == 3; }, 1));
  EXPECT_EQ(Count("More_Heart"), 1);
  EXPECT_TRUE(g.StepUntil([] { return !PopupManager::IsOpen(PopupName::POPUP_MORE_HEART); }, 1));
  // Extra time after the popup has closed, so that a second life or a second event arriving late
  // would be caught.
  g.world.StepSeconds(5);
  EXPECT_EQ(GameManager::HeartCount(), 3);
  EXPECT_EQ(Count("More_Heart"), 1);
}

namespace {
// The extra-life popup's ribbon, glow and texts as drawn, with whatever of the same the map
// draws (the map has a glow of its own).
std::vector<std::string> PopupPartsDrawn(eng::World& w) {
  // Parts are kept in draw order with repeats, so comparing two results checks number and order as
  // well as names.
  std::vector<eng::DrawItem> items;
  eng::CollectDrawList(w, items);
  std::vector<std::string> parts;
  for (const eng::DrawItem& it : items) {
    // Items faded to nothing may still be in the draw list; they count as not drawn.
    if (it.color.a <= 0.01f) continue;
    if (it.kind == eng::DrawKind::Text && (it.text == "A free life!" || it.text == "Tap the gift")) parts.push_back(it.text);
    if (it.kind == eng::DrawKind::Sprite && (it.sprite == "ui_ribbon" || it.sprite == "ui_glow")) parts.push_back(it.sprite);
  }
  return parts;
}
}  // namespace

TEST(PopupMoreHeart, OnceTheHeartFliesOnlyTheHeartIsLeftAndNothingOutlivesThePopup) {
  GameHarness g;
  ASSERT_TRUE(ReachMap(g));
  GameManager::SetHeartCount(2);
  // Taken with the popup closed, as the baseline that the screen must return to during each
  // flight.
  const std::vector<std::string> map = PopupPartsDrawn(g.world);
  // The second round shows that the parts hidden for the first flight come back when the popup is
  // used again.
  for (int round = 0; round < 2; ++round) {
    SCOPED_TRACE("video " + std::to_string(round + 1));
    ASSERT_TRUE(ClickButton(HeartBar::instance()->gameObject, "bMoreHeart"));
    ASSERT_TRUE(g.StepUntil([&] { return g.PopupReady(PopupName::POPUP_MORE_HEART, "Board/iGiftBox"); }, 10));
    g.world.StepSeconds(0.5);
    // More than three extra parts means at least four: ribbon, glow and the two texts.
    EXPECT_GT(PopupPartsDrawn(g.world).size(), map.size() + 3) << "the popup shows its ribbon, glow and texts";
    ASSERT_TRUE(g.Click(PopupName::POPUP_MORE_HEART, "Board/iGiftBox"));
    // The flight starts after kFlyDelay; the popup's dim layer and everything but the heart go with it.
    g.world.StepSeconds(PopupMoreHeart::kFlyDelay + 0.6);
    EXPECT_EQ(PopupPartsDrawn(g.world), map);
    // This pointer is read again after the popup closes, so the test relies on closing to
    // deactivate the object, not destroy it.
    auto* heart = g.Popup(PopupName::POPUP_MORE_HEART)->Find("Board/openObj/iHeart");
    ASSERT_TRUE(heart->activeInHierarchy());
    ASSERT_TRUE(g.StepUntil([] { return !PopupManager::IsOpen(PopupName::POPUP_MORE_HEART); }, 4));
    EXPECT_FALSE(heart->activeInHierarchy()) << "the heart went with its popup";
    // From 2 lives, round 0 ends at 3 and round 1 at 4, still below the full 5 at which no video
    // is offered.
    EXPECT_EQ(GameManager::HeartCount(), 3 + round);
    g.world.StepSeconds(1);
  }
}

TEST(PopupLoseHeart, OneOfTheHeartsBreaksThenNextLeadsToTheMap) {
  for (bool replay : {false, true}) {
    GameHarness g;
    ASSERT_TRUE(ReachMap(g));
    // The popup starts from the count before the loss: 3 stored lives show as 4, so index 3 is
    // whole and index 4 broken. When the heart breaks, the shown count drops to 3 and index 3
    // changes too.
    GameManager::SetHeartCount(3);  // spent on the level that was left
    auto* popup = PopupManager::ShowPopup<PopupLoseHeart>(PopupName::POPUP_LOSE_HEART, 0);
    ASSERT_NE(popup, nullptr);
    popup->isReplay = replay;
    ASSERT_TRUE(g.StepUntil([] { return PopupManager::IsOpen(PopupName::POPUP_LOSE_HEART); }, 1));
    ASSERT_EQ(popup->listHearts.size(), 5u);
    EXPECT_EQ(popup->heartCount, 4);
    EXPECT_EQ(popup->listHearts[3]->sprite, popup->sprHeart);
    EXPECT_EQ(popup->listHearts[4]->sprite, popup->sprHeartBroken);
    EXPECT_FALSE(popup->buttonNext->activeSelf());
    // The two steps bracket the break: at 1.15 s Next is already there with 4 hearts shown, and by
    // 1.25 s the fourth has broken.
    g.world.StepSeconds(1.15);
    EXPECT_TRUE(popup->buttonNext->activeSelf());
    EXPECT_EQ(popup->heartCount, 4);
    g.world.StepSeconds(0.1);
    EXPECT_EQ(popup->heartCount, 3);
    EXPECT_EQ(popup->listHearts[3]->sprite, popup->sprHeartBroken);
    ASSERT_TRUE(g.Click(PopupName::POPUP_LOSE_HEART, "Board/buttonNext"));
    ASSERT_TRUE(g.StepUntil([&] { return g.WindowShown(GameWindow::GW_SELECT_LEVEL); }, 4));
    // Long enough for the level popup to open by itself after a replay, and so for its absence to
    // mean something otherwise.
    g.world.StepSeconds(2.5);
    EXPECT_EQ(PopupManager::IsOpen(PopupName::POPUP_LEVEL), replay);
  }
}
