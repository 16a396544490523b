// The offers of a rewarded video in the whole game scene: with no life left the player is asked
// before any video plays, and every "watch a video" button tells the player when none is ready.
#include <gtest/gtest.h>

#include "GameHarness.h"
#include "services/Ads.h"
#include "services/LocalAdNetworks.h"
#include "services/ServiceHub.h"
#include "ui/HeartBar.h"
#include "ui/LevelButton.h"
#include "ui/SelectLevelControl.h"

namespace {

// Runs the whole game on scripted ad networks and adds the steps the tests share. g is declared
// ahead of the pointers, so the harness is built before the constructor body looks up Ads.
struct VideoGame {
  GameHarness g;
  LocalFirstNetwork* first = nullptr;
  LocalSecondNetwork* second = nullptr;

  // `videos`: whether the networks fill their rewarded videos.
  explicit VideoGame(bool videos = true) {
    auto* ads = ServiceHub::Get<Ads>();
    // The scripts belong to the concrete local types, so the game must be running on these two
    // networks; for another type the cast would give null.
    first = dynamic_cast<LocalFirstNetwork*>(ads->firstNetwork());
    second = dynamic_cast<LocalSecondNetwork*>(ads->secondNetwork());
    first->videoScript.defaultFill = videos;
    second->script.defaultFill = videos;
  }
  // Adds up both networks, so a test need not know which of them served the video.
  int shows() const { return first->videoScript.shows + second->script.shows; }
  // Gets to the map by way of the level popup, which it then hides. It waits for the popup to be
  // really closed, so that a later check for an open level popup sees the effect of the tap alone.
  bool ReachMap() {
    if (!g.ReachLevelPopup()) return false;
    PopupManager::HidePopup(PopupName::POPUP_LEVEL, 0);
    return g.StepUntil([] { return !PopupManager::IsOpen(PopupName::POPUP_LEVEL); }, 1);
  }
  // Steps the game until the popup and its button can be used, because a click sent right after
  // the opening could come too early.
  bool Ready(PopupName n, const char* button) {
    return g.StepUntil([&] { return g.PopupReady(n, button); }, 3);
  }
};

using Action = std::function<bool(VideoGame&)>;

bool TapLevelOne(VideoGame&) {
  // Calls the button's handler directly and returns true whatever happens; the caller has to wait
  // for the popup that should follow.
  SelectLevelControl::instance()->FindButton(1)->OnClick();
  return true;
}
bool TapHeartPlus(VideoGame&) { return ClickButton(HeartBar::instance()->gameObject, "bMoreHeart"); }
bool PlayFromLevelPopup(VideoGame& v) {
  // The level popup is open with no life left (after a last life lost, Replay brings it back).
  PopupManager::ShowPopup(PopupName::POPUP_LEVEL, 0);
  return v.Ready(PopupName::POPUP_LEVEL, "Board/bPlay") && v.g.Click(PopupName::POPUP_LEVEL, "Board/bPlay");
}

}  // namespace

// Six runs, three ways to tap times two answers, each with its own VideoGame.
TEST(VideoOffer, WithNoLifeLeftThePlayerIsAskedAndTheVideoPlaysOnlyOnYes) {
  struct Case {
    const char* name;
    Action tap;
  };
  const Case cases[] = {{"a level on the map", TapLevelOne},
                        {"the heart bar's +", TapHeartPlus},
                        {"Play in the level popup", PlayFromLevelPopup}};
  for (const Case& c : cases) {
    for (const bool yes : {false, true}) {
      SCOPED_TRACE(std::string(c.name) + (yes ? ", yes" : ", not now"));
      VideoGame v;
      ASSERT_TRUE(v.ReachMap());
      // The lives go to 0 before the tap, since the tap is what has to find none left.
      GameManager::SetHeartCount(0);
      ASSERT_TRUE(c.tap(v));
      ASSERT_TRUE(v.Ready(PopupName::POPUP_WATCH_FOR_HEART, "Board/bYes"));
      // A second with the question still open gives a video that starts by itself time to show up
      // in the count.
      v.g.world.StepSeconds(1);
      EXPECT_EQ(v.shows(), 0) << "a video started before the player answered";
      // For Play in the level popup this means that the popup has made way for the question.
      EXPECT_FALSE(PopupManager::IsOpen(PopupName::POPUP_LEVEL));
      ASSERT_TRUE(v.g.Click(PopupName::POPUP_WATCH_FOR_HEART, yes ? "Board/bYes" : "Board/bNo"));
      v.g.world.StepSeconds(5);
      EXPECT_FALSE(PopupManager::IsOpen(PopupName::POPUP_WATCH_FOR_HEART));
      EXPECT_EQ(v.shows(), yes ? 1 : 0);
      EXPECT_EQ(PopupManager::IsOpen(PopupName::POPUP_MORE_HEART), yes);
      EXPECT_EQ(GameManager::HeartCount(), 0);  // the life comes with the gift of that popup
    }
  }
}

TEST(VideoOffer, EveryWatchAVideoButtonSaysSoWhenNoVideoIsReady) {
  struct Case {
    const char* name;
    Action press;
    // Checks after the press that the game is still where the press left it, with no reward added.
    std::function<bool()> nothingGranted;
  };
  const Case cases[] = {
      {"the level popup's gift",
       [](VideoGame& v) {
         return v.g.ReachLevelPopup() && v.g.Click(PopupName::POPUP_LEVEL, "Board/Gift/bGift");
       },
       [] { return PopupManager::IsOpen(PopupName::POPUP_LEVEL); }},
      {"the continue offer's video",
       [](VideoGame& v) {
         if (!v.g.ReachLevelPopup() || !v.g.StartLevel()) return false;
         // No moves left and a forced loss bring up the continue offer without playing the level
         // out.
         v.g.scene.gameplay->SetMoveCount(0);
         v.g.scene.gameplay->ForceLose();
         return v.Ready(PopupName::POPUP_CONTINUE, "Board/bMoreMove") &&
                v.g.Click(PopupName::POPUP_CONTINUE, "Board/bMoreMove");
       },
       [] { return GameManager::state() == GameState::MoreMove; }},
      {"the heart bar's + with lives missing",
       [](VideoGame& v) {
         if (!v.ReachMap()) return false;
         // With 2 lives instead of 0, the + must lead to the no-ads popup without the question in
         // between.
         GameManager::SetHeartCount(2);
         return TapHeartPlus(v);
       },
       [] { return GameManager::HeartCount() == 2; }},
      {"watch, asked with no life left",
       [](VideoGame& v) {
         if (!v.ReachMap()) return false;
         GameManager::SetHeartCount(0);
         return TapLevelOne(v) && v.Ready(PopupName::POPUP_WATCH_FOR_HEART, "Board/bYes") &&
                v.g.Click(PopupName::POPUP_WATCH_FOR_HEART, "Board/bYes");
       },
       [] { return GameManager::HeartCount() == 0; }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    VideoGame v(/*videos=*/false);
    // A press returns false when a step on its way fails, so a broken setup stops here and can't
    // pass as "nothing granted".
    ASSERT_TRUE(c.press(v));
    ASSERT_TRUE(v.Ready(PopupName::POPUP_NO_ADS, "Board/bClose"));
    EXPECT_EQ(v.shows(), 0);
    EXPECT_FALSE(PopupManager::IsOpen(PopupName::POPUP_MORE_HEART));
    EXPECT_TRUE(c.nothingGranted());
    ASSERT_TRUE(v.g.Click(PopupName::POPUP_NO_ADS, "Board/bClose"));
    EXPECT_TRUE(v.g.StepUntil([] { return !PopupManager::IsOpen(PopupName::POPUP_NO_ADS); }, 1));
  }
}
