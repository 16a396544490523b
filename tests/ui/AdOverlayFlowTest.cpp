// The stand-in networks' ads as the window shows them, in the whole game scene: a full-screen ad
// is drawn over whatever opened it, takes every touch while it is up, and the game goes on the
// moment it is closed. Presses are real pointer presses at the buttons' places on the screen.
#include <gtest/gtest.h>

#include "GameHarness.h"
#include "engine/Components.h"
#include "engine/Input.h"
#include "services/AdOverlay.h"
#include "services/Ads.h"
#include "services/ServiceHub.h"
#include "ui/PopupContinue.h"
#include "ui/SelectLevelControl.h"
#include "ui/LevelButton.h"

namespace {

constexpr int kFramesPerSecond = 60;

struct AdGame {
  GameHarness g;
  Ads* ads = nullptr;
  AdOverlay* overlay = nullptr;

  AdGame() {
    ads = ServiceHub::Get<Ads>();
    ads->AttachOverlay();  // headless the networks follow scripts; here the player decides
    overlay = ads->overlay();
  }

  // The game's time stands still under a full-screen ad: wait in frames, not in game seconds.
  bool StepFramesUntil(const std::function<bool()>& done, double seconds) {
    for (int i = 0; i < static_cast<int>(seconds * kFramesPerSecond); ++i) {
      if (done()) return true;
      g.world.Step();
    }
    return done();
  }
  static eng::Vec2 CentreOf(const eng::Rect& r) { return {r.x + r.w / 2, r.y + r.h / 2}; }
  eng::Vec2 CentreOf(eng::GameObject* go) { return CentreOf(g.world.ScreenRect(go)); }
  // A press and release at a point of the screen, as a finger makes it.
  void PressAt(eng::Vec2 p) {
    g.world.input().PointerDown(p);
    g.world.Step();
    g.world.input().PointerUp(p);
    g.world.Step();
  }
  // Whatever the player touches at this point belongs to the ad overlay.
  bool OverlayTakes(eng::Vec2 p) {
    eng::GameObject* hit = g.world.UIHit(p);
    for (eng::GameObject* o = hit; o; o = o->parent())
      if (o->name == "AdOverlay") return true;
    return false;
  }
  void BackKey() {
    g.world.input().KeyDown(eng::Key::Escape);
    g.world.Step();
    g.world.input().KeyUp(eng::Key::Escape);
    g.world.Step();
  }
  // Level `level` (>= 5: interstitials are allowed) from the map, started.
  bool StartLevelFromMap(int level) {
    g.world.Step();
    GameManager::dataSave().levelMax = level;
    if (!g.StepUntil([&] { return g.WindowShown(GameWindow::GW_SELECT_LEVEL); }, 5)) return false;
    g.world.StepFrames(5);
    LevelButton* b = SelectLevelControl::instance()->FindButton(level);
    if (!b) return false;
    b->OnClick();
    return g.StepUntil([&] { return g.PopupReady(PopupName::POPUP_LEVEL, "Board/bPlay"); }, 3) && g.StartLevel();
  }
};

}  // namespace

TEST(AdOverlay, ARewardedVideoFromAPopupIsOnTopTakesEveryTouchAndPaysWhenWatchedAndClosed) {
  struct Case {
    const char* name;
    PopupName popup;
    std::function<bool(AdGame&)> open;       // from a fresh start to the video on screen
    std::vector<std::string> popupButtons;   // what lies under the video
    std::function<bool(AdGame&)> rewarded;
  };
  const Case cases[] = {
      {"level popup gift", PopupName::POPUP_LEVEL,
       [](AdGame& a) { return a.g.ReachLevelPopup() && a.g.Click(PopupName::POPUP_LEVEL, "Board/Gift/bGift"); },
       {"Board/bPlay", "Board/bClose"},
       [](AdGame& a) {
         // The gift opens for the reward and leaves the popup.
         return !a.g.Popup(PopupName::POPUP_LEVEL)->Find("Board/Gift")->activeInHierarchy();
       }},
      {"continue offer", PopupName::POPUP_CONTINUE,
       [](AdGame& a) {
         if (!a.g.ReachLevelPopup() || !a.g.StartLevel()) return false;
         a.g.scene.gameplay->SetMoveCount(0);
         a.g.scene.gameplay->ForceLose();
         return a.g.StepUntil([&] { return a.g.PopupReady(PopupName::POPUP_CONTINUE, "Board/bMoreMove"); }, 5) &&
                a.g.Click(PopupName::POPUP_CONTINUE, "Board/bMoreMove");
       },
       {"Board/bMoreMove", "Board/bClose"},
       [](AdGame& a) {
         return GameManager::state() == GameState::Playing &&
                a.g.scene.gameplay->MoveCount() == PopupContinue::kExtraMoves;
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    AdGame a;
    ASSERT_TRUE(c.open(a));
    ASSERT_TRUE(a.StepFramesUntil([&] { return a.overlay->videoShowing(); }, 2));
    // The popup's own buttons and the ad's button: every touch lands on the ad.
    for (const std::string& path : c.popupButtons) {
      eng::GameObject* b = a.g.Popup(c.popup)->Find(path);
      ASSERT_NE(b, nullptr) << path;
      EXPECT_TRUE(a.OverlayTakes(a.CentreOf(b))) << path << " is reachable under the video";
    }
    const eng::Vec2 button = a.CentreOf(a.overlay->videoButton()->gameObject);
    EXPECT_TRUE(a.OverlayTakes(button));
    // Neither the back key nor a press beside the ad's button reaches the popup under it.
    a.BackKey();
    a.PressAt(a.CentreOf(a.g.Popup(c.popup)->Find(c.popupButtons.back())));
    EXPECT_TRUE(a.overlay->videoShowing());
    EXPECT_TRUE(PopupManager::IsOpen(c.popup));
    // Watched to the end, then closed with its own button.
    ASSERT_TRUE(a.StepFramesUntil([&] { return a.overlay->videoButtonText() == "Close"; }, 10));
    a.PressAt(button);
    EXPECT_FALSE(a.overlay->videoShowing());
    EXPECT_TRUE(a.StepFramesUntil([&] { return c.rewarded(a); }, 5));
  }
}

TEST(AdOverlay, AnInterstitialFromLevelFiveOnClosesAndTheFlowGoesOnAtOnce) {
  struct Case {
    const char* name;
    std::function<void(AdGame&)> endLevel;  // from play to the interstitial
    PopupName next;
  };
  const Case cases[] = {
      {"after a win", [](AdGame& a) { a.g.CompleteGoals(); }, PopupName::POPUP_WIN},
      {"after a loss, the continue offer given up",
       [](AdGame& a) {
         a.g.scene.gameplay->ForceLose();
         ASSERT_TRUE(a.g.StepUntil([&] { return a.g.PopupReady(PopupName::POPUP_CONTINUE, "Board/bClose"); }, 5));
         ASSERT_TRUE(a.g.Click(PopupName::POPUP_CONTINUE, "Board/bClose"));
       },
       PopupName::POPUP_LOSE},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    AdGame a;
    ASSERT_TRUE(a.StartLevelFromMap(9));
    c.endLevel(a);
    ASSERT_TRUE(a.StepFramesUntil([&] { return a.overlay->interstitialShowing(); }, 30));
    const eng::Vec2 close = a.CentreOf(a.overlay->interstitialCloseButton()->gameObject);
    EXPECT_TRUE(a.OverlayTakes(close));
    EXPECT_TRUE(a.OverlayTakes({360, 640}));
    a.PressAt(close);
    EXPECT_FALSE(a.overlay->interstitialShowing());
    // The next popup follows within a few frames, not after the ad's time-out.
    EXPECT_TRUE(a.StepFramesUntil([&] { return PopupManager::IsOpen(c.next); }, 0.25));
  }
}
