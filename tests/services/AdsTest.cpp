/*
 * Runs the ad service against scripted networks and a simulated clock. A harness takes an optional
 * set-up function that fixes config, fills and outcomes, then time is advanced in steps while
 * callbacks, show counts, pause state and the time scale are checked. The rule behind most cases
 * is that a show request ends its caller's continuation exactly once, whether the ad plays, is
 * refused, fails or hangs. Loading takes simulated time, so a test that needs a ready ad must
 * advance the clock before asking for one. With the overlay attached, shows end by button press or
 * time-out.
 */
#include <gtest/gtest.h>

#include <fstream>

#include "engine/Components.h"
#include "engine/Settings.h"
#include "services/AdOverlay.h"
#include "services/StringValues.h"
#include "ServicesHarness.h"

namespace {

// Makes a set-up function for the harness that puts doc in the local remote-config file, then runs
// more. Both are captured by value because the returned function outlives this call. An empty doc
// writes no file, which leaves the service on its defaults.
std::function<void(ServicesHarness&)> WithConfig(std::string doc, std::function<void(ServicesHarness&)> more = {}) {
  return [doc, more](ServicesHarness& h) {
    if (!doc.empty()) {
      // The stream is scoped to this block, so the file is flushed and closed before more or the
      // rest of the set-up runs.
      std::ofstream out(h.world.dataDir() / JsonRemoteConfigService::kLocalFile);
      out << doc;
    }
    // The default is an empty std::function, and calling that would throw.
    if (more) more(h);
  };
}

// Counts what one video request reports back. The callbacks capture this, so the object must stay
// alive and in place until the show has ended. finishedRewarded holds the last report only; check
// it together with finished.
struct VideoRun {
  int rewards = 0;
  int finished = 0;
  bool finishedRewarded = false;
  void Show(Ads* ads) {
    ads->ShowReadyVideoAds("Test", [this] { ++rewards; }, [this](bool r) {
      ++finished;
      finishedRewarded = r;
    });
  }
};

}  // namespace

// ---------------------------------------------------------------- interstitial

struct LevelCase {
  int level;
  const char* config;
  // Expected readiness once an interstitial has loaded.
  bool ready;
};

class InterstitialLevel : public ::testing::TestWithParam<LevelCase> {};

// The level is set after construction and still counts, so readiness is judged when asked and not
// when the ad is loaded.
TEST_P(InterstitialLevel, ShowsFromTheConfiguredLevelOn) {
  const LevelCase& c = GetParam();
  ServicesHarness h(WithConfig(c.config));
  h.level = c.level;
  h.Seconds(0.5);
  // Proves the load succeeded, so that a false readiness below can come only from the level.
  ASSERT_TRUE(h.ads->isFullScreenLoaded());
  EXPECT_EQ(h.ads->haveReadyInterstitial(), c.ready);
}

// Without a config the first level is 5: 4 is refused, 5 and 40 pass. A configured "3" moves the
// limit, so 3 passes and 2 does not. Text that is no number falls back to 5, which the last two
// cases pin from both sides.
INSTANTIATE_TEST_SUITE_P(Cases, InterstitialLevel,
                         ::testing::Values(LevelCase{4, "", false}, LevelCase{5, "", true}, LevelCase{40, "", true},
                                           LevelCase{3, R"({"level_show_fullscreen": "3"})", true},
                                           LevelCase{2, R"({"level_show_fullscreen": "3"})", false},
                                           LevelCase{4, R"({"level_show_fullscreen": "abc"})", false},
                                           LevelCase{5, R"({"level_show_fullscreen": "abc"})", true}));

// Twenty seconds is four times the 5 s after which videos and banners retry, and still just one
// load has been started.
TEST(AdsInterstitial, NotReadyUntilLoadedAndAFailedLoadIsNotRetried) {
  ServicesHarness h([](ServicesHarness& s) { s.first->interstitialScript.defaultFill = false; });
  h.level = 10;
  EXPECT_FALSE(h.ads->haveReadyInterstitial());
  h.Seconds(20);
  EXPECT_FALSE(h.ads->haveReadyInterstitial());
  EXPECT_EQ(h.first->interstitialScript.loadsStarted, 1);
}

TEST(AdsInterstitial, ClosingRunsTheContinuationOnceAndLoadsTheNextOne) {
  ServicesHarness h;
  h.level = 6;
  h.Seconds(0.5);
  int closed = 0;
  // World time is scaled by timeScale, while the ad's own timing must go on at scale 0, or the
  // show could never end by itself.
  const double gameTime = h.world.time();
  h.ads->ShowReadyInterstitial([&] { ++closed; });
  EXPECT_TRUE(h.ads->isShowingAd());
  EXPECT_EQ(h.world.clock.timeScale, 0);
  h.Seconds(1);
  EXPECT_TRUE(h.ads->isShowingFullAds);
  EXPECT_EQ(h.world.time(), gameTime);  // game time stood still
  EXPECT_EQ(closed, 0);
  h.Seconds(1.5);
  EXPECT_EQ(closed, 1);
  EXPECT_FALSE(h.ads->isShowingFullAds);
  EXPECT_EQ(h.world.clock.timeScale, 1);
  EXPECT_EQ(h.first->interstitialsCreated, 2);  // one shows once; the next is requested after the close
  h.Seconds(0.5);
  EXPECT_TRUE(h.ads->haveReadyInterstitial());
  // Extra time to catch a late second call of the continuation.
  h.Seconds(5);
  EXPECT_EQ(closed, 1);
}

struct InterstitialOutcome {
  const char* name;
  AdOutcome outcome;
  // Seconds after the show by which the continuation must have run; a hung ad needs the whole
  // time-out plus one.
  double wait;
};

class InterstitialShow : public ::testing::TestWithParam<InterstitialOutcome> {};

TEST_P(InterstitialShow, TheContinuationRunsExactlyOnce) {
  const auto& c = GetParam();
  ServicesHarness h([&](ServicesHarness& s) { s.first->interstitialScript.outcomes = {c.outcome}; });
  h.level = 9;
  h.Seconds(0.5);
  int closed = 0;
  h.ads->ShowReadyInterstitial([&] { ++closed; });
  h.Seconds(c.wait);
  EXPECT_EQ(closed, 1);
  EXPECT_FALSE(h.ads->isShowingAd());
  EXPECT_EQ(h.world.clock.timeScale, 1);
  // Waits out another full time-out: a timer left running by a show that had already ended would
  // call the continuation again here.
  h.Seconds(Ads::kShowTimeoutSeconds);
  EXPECT_EQ(closed, 1);
}

INSTANTIATE_TEST_SUITE_P(Outcomes, InterstitialShow,
                         ::testing::Values(InterstitialOutcome{"Closed", AdOutcome::Reward_Close, 3},
                                           InterstitialOutcome{"FailedToShow", AdOutcome::FailToShow, 0.1},
                                           InterstitialOutcome{"NeverCloses", AdOutcome::NeverClose,
                                                               Ads::kShowTimeoutSeconds + 1}),
                         [](const auto& info) { return std::string(info.param.name); });

// No time passes between each request and its check, so the continuation has to run inside the
// call. A caller can therefore chain its next step without asking first whether an ad will show.
TEST(AdsInterstitial, SuppressedOrNotLoadedRunsTheContinuationAtOnce) {
  ServicesHarness h;
  h.level = 9;
  int closed = 0;
  h.ads->ShowReadyInterstitial([&] { ++closed; });  // nothing loaded yet
  EXPECT_EQ(closed, 1);
  h.Seconds(0.5);
  h.removeAds = true;
  h.ads->ShowReadyInterstitial([&] { ++closed; });
  EXPECT_EQ(closed, 2);
  EXPECT_FALSE(h.ads->isShowingAd());
  EXPECT_EQ(h.first->interstitialScript.shows, 0);
  h.ads->ShowReadyInterstitial(nullptr);  // an empty continuation is fine
}

TEST(AdsInterstitial, RegainingFocusShowsOneExceptRightAfterARewardedVideo) {
  ServicesHarness h;
  h.level = 5;
  h.Seconds(0.5);
  h.world.NotifyFocus(true);
  EXPECT_EQ(h.first->interstitialScript.shows, 1);
  h.Seconds(3);  // closed; the next one loads

  VideoRun run;
  h.ads->ShowVideoAds([&] { ++run.rewards; }, [&](bool) { ++run.finished; });
  h.Seconds(4);
  ASSERT_EQ(run.finished, 1);
  // The flag outlasts the video and is used up by one focus event: the first focus clears it and
  // shows nothing, the second shows an interstitial, taking the count from 1 to 2.
  EXPECT_TRUE(h.ads->focusByVideoAds);
  h.world.NotifyFocus(true);
  EXPECT_EQ(h.first->interstitialScript.shows, 1);
  EXPECT_FALSE(h.ads->focusByVideoAds);
  h.world.NotifyFocus(true);
  EXPECT_EQ(h.first->interstitialScript.shows, 2);
  h.Seconds(3);

  // The 3 s before this let the last ad close and the next one load, so the level, one below the
  // default limit of 5, is what holds the show back.
  h.level = 4;
  h.world.NotifyFocus(true);
  EXPECT_EQ(h.first->interstitialScript.shows, 2);
}

// ---------------------------------------------------------------- rewarded video: which network

struct SourceCase {
  std::string_view network;
  bool firstLoaded, secondReady;
  // Shows expected from each network; both 0 means the request ends without a video.
  int expectFirst, expectSecond;
};

class VideoSource : public ::testing::TestWithParam<SourceCase> {};

// Fills are scripted in the set-up function because the first loads start before the test body
// gets control.
TEST_P(VideoSource, OrderFollowsVideoNetworkWithFallback) {
  const SourceCase& c = GetParam();
  ServicesHarness h(WithConfig(R"({"video_network": ")" + std::string(c.network) + R"("})", [&](ServicesHarness& s) {
    s.first->videoScript.defaultFill = c.firstLoaded;
    s.second->script.defaultFill = c.secondReady;
  }));
  h.Seconds(0.5);
  // Guards the assembled JSON: if it failed to parse, the default order could still satisfy some
  // of the cases.
  ASSERT_EQ(h.config()->VideoNetwork(), c.network);
  // Readiness asks whether either network has a video and ignores the configured choice. The
  // thirdNetwork case is therefore ready and yet shows nothing.
  EXPECT_EQ(h.ads->haveReadyVideoAds(), c.firstLoaded || c.secondReady);
  VideoRun run;
  run.Show(h.ads);
  h.Seconds(4);
  EXPECT_EQ(h.first->videoScript.shows, c.expectFirst);
  EXPECT_EQ(h.second->script.shows, c.expectSecond);
  // An unscripted show pays its reward, so rewards equal shows. finished is 1 even in the cases
  // where nothing was shown.
  EXPECT_EQ(run.rewards, c.expectFirst + c.expectSecond);
  EXPECT_EQ(run.finished, 1);
}

// firstNetwork prefers the first and falls back to the second. secondNetwork and both prefer the
// second and fall back to the first. thirdNetwork uses neither, even with both loaded.
INSTANTIATE_TEST_SUITE_P(
    Cases, VideoSource,
    ::testing::Values(SourceCase{StringValues::firstNetwork, true, true, 1, 0},
                      SourceCase{StringValues::firstNetwork, false, true, 0, 1},
                      SourceCase{StringValues::firstNetwork, false, false, 0, 0},
                      SourceCase{StringValues::secondNetwork, true, true, 0, 1},
                      SourceCase{StringValues::secondNetwork, true, false, 1, 0},
                      SourceCase{StringValues::both, true, true, 0, 1},
                      SourceCase{StringValues::both, true, false, 1, 0},
                      SourceCase{StringValues::both, false, false, 0, 0},
                      SourceCase{StringValues::thirdNetwork, true, true, 0, 0}));

TEST(AdsVideo, NoVideoAnywhereShowsTheNoVideoDialog) {
  ServicesHarness h([](ServicesHarness& s) {
    s.first->videoScript.defaultFill = false;
    s.second->script.defaultFill = false;
  });
  h.Seconds(0.5);
  EXPECT_FALSE(h.ads->haveReadyVideoAds());
  EXPECT_EQ(h.noAdsShown, 1);
  h.Seconds(6);  // the first network retries its load 5 s after a failure
  EXPECT_GE(h.first->videoScript.loadsStarted, 2);
  h.first->videoScript.defaultFill = true;
  // A changed fill affects later loads only, so this wait must be long enough to contain the next
  // 5 s retry.
  h.Seconds(6);
  EXPECT_TRUE(h.ads->haveReadyVideoAds());
  EXPECT_EQ(h.noAdsShown, 1);
}

// ---------------------------------------------------------------- rewarded video: outcomes

struct OutcomeCase {
  const char* name;
  bool secondNetwork;
  AdOutcome outcome;
  int rewards;
  // Rewards that arrived too late to be paid; the service counts them instead of running the
  // callback.
  int refused;
};

class VideoOutcome : public ::testing::TestWithParam<OutcomeCase> {};

// With both networks loaded, the default order picks the second, so only the first network's cases
// need a config. Both get the same outcome, and the show count at the end proves which one played.
TEST_P(VideoOutcome, OneCompletionAtMostOneReward) {
  const OutcomeCase& c = GetParam();
  ServicesHarness h(WithConfig(c.secondNetwork ? "" : R"({"video_network": "orlomob"})", [&](ServicesHarness& s) {
    s.first->videoScript.outcomes = {c.outcome};
    s.second->script.outcomes = {c.outcome};
  }));
  h.Seconds(0.5);
  VideoRun run;
  const double gameTime = h.world.time();
  run.Show(h.ads);
  EXPECT_TRUE(h.ads->gamePaused());
  h.Seconds(0.5);
  // A failed show ends at once and lets game time run again, so it is left out of this check.
  if (c.outcome != AdOutcome::FailToShow) {
    EXPECT_EQ(h.world.time(), gameTime);  // no game time passes while the video is up
  }
  // Long enough for a hung show to time out and for a late reward to arrive and be refused.
  h.Seconds(Ads::kShowTimeoutSeconds + 10);
  EXPECT_EQ(run.finished, 1);
  EXPECT_EQ(run.rewards, c.rewards);
  EXPECT_EQ(run.finishedRewarded, c.rewards == 1);
  EXPECT_EQ(h.ads->rewardsRefused(), c.refused);
  EXPECT_FALSE(h.ads->gamePaused());
  EXPECT_EQ(h.world.clock.timeScale, 1);
  EXPECT_EQ((c.secondNetwork ? h.second->script.shows : h.first->videoScript.shows), 1);
  // The network is ready for the next show (except one that hung).
  if (c.outcome != AdOutcome::NeverClose) {
    EXPECT_TRUE(h.ads->haveReadyVideoAds());
  }
}

// The timing of the reward decides: just after the close it is still paid (1 reward, 0 refused),
// later it is refused (0 and 1). A hung or failed show finishes with neither.
INSTANTIATE_TEST_SUITE_P(
    Outcomes, VideoOutcome,
    ::testing::Values(OutcomeCase{"FirstRewardThenClose", false, AdOutcome::Reward_Close, 1, 0},
                      OutcomeCase{"FirstCloseWithoutReward", false, AdOutcome::Close_NoReward, 0, 0},
                      OutcomeCase{"FirstRewardJustAfterClose", false, AdOutcome::Close_Reward, 1, 0},
                      OutcomeCase{"FirstLateReward", false, AdOutcome::LateReward, 0, 1},
                      OutcomeCase{"FirstFailToShow", false, AdOutcome::FailToShow, 0, 0},
                      OutcomeCase{"FirstNeverCloses", false, AdOutcome::NeverClose, 0, 0},
                      OutcomeCase{"SecondFinished", true, AdOutcome::Reward_Close, 1, 0},
                      OutcomeCase{"SecondSkipped", true, AdOutcome::Close_NoReward, 0, 0},
                      OutcomeCase{"SecondLateReward", true, AdOutcome::LateReward, 0, 1},
                      OutcomeCase{"SecondFailed", true, AdOutcome::FailToShow, 0, 0},
                      OutcomeCase{"SecondNeverEnds", true, AdOutcome::NeverClose, 0, 0}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(AdsVideo, FirstNetworkRewardRunsOneSecondAfterTheClose) {
  ServicesHarness h(WithConfig(R"({"video_network": "orlomob"})"));
  h.Seconds(0.5);
  VideoRun run;
  run.Show(h.ads);
  const double showSeconds = h.first->videoScript.showSeconds;
  h.Seconds(showSeconds + 0.2);  // rewarded, then closed
  EXPECT_FALSE(h.ads->gamePaused());
  EXPECT_EQ(run.rewards, 0);
  h.Seconds(0.7);
  EXPECT_EQ(run.rewards, 0);
  h.Seconds(0.3);
  EXPECT_EQ(run.rewards, 1);
  EXPECT_EQ(run.finished, 1);
}

// The refused request finishes at once, unrewarded, and must not disturb the callbacks of the show
// already running.
TEST(AdsVideo, AnotherShowCannotStartWhileOneIsOnScreen) {
  ServicesHarness h;
  h.Seconds(0.5);
  VideoRun a, b;
  a.Show(h.ads);
  b.Show(h.ads);
  EXPECT_EQ(b.finished, 1);
  EXPECT_FALSE(b.finishedRewarded);
  h.Seconds(4);
  EXPECT_EQ(a.rewards, 1);
  EXPECT_EQ(b.rewards, 0);
}

// The load started by the request is ready at 0.8 s, so the looks at 0 and 0.5 s miss it and the
// one at 1 s shows it. The second network, which fills by default, is not used in its place.
TEST(AdsVideo, ShowVideoAdsWaitsForALoadWithFourLooks) {
  ServicesHarness h([](ServicesHarness& s) {
    s.first->videoScript.fills = {false};
    s.first->videoScript.loadSeconds = 0.8;
  });
  h.Seconds(1);  // the first load failed; a retry is 5 s away
  VideoRun run;
  h.ads->ShowVideoAds([&] { ++run.rewards; }, [&](bool) { ++run.finished; });  // loads now: ready in 0.8 s
  h.Seconds(5);
  EXPECT_EQ(h.first->videoScript.shows, 1);
  EXPECT_EQ(run.rewards, 1);
  EXPECT_EQ(run.finished, 1);

}

// At 1.4 s three looks have failed and one is left; at 1.6 s the look at 1.5 s has failed too and
// the request ends without a reward.
TEST(AdsVideo, ShowVideoAdsGivesUpQuietlyAfterItsLastLook) {
  ServicesHarness h([](ServicesHarness& s) { s.first->videoScript.defaultFill = false; });
  h.Seconds(1);
  VideoRun run;
  h.ads->ShowVideoAds([&] { ++run.rewards; }, [&](bool) { ++run.finished; });
  h.Seconds(1.4);
  EXPECT_EQ(run.finished, 0);  // the looks at 0, 0.5, 1 and 1.5 s
  h.Seconds(0.2);
  EXPECT_EQ(run.finished, 1);
  h.first->videoScript.defaultFill = true;
  h.Seconds(8);  // a video loaded later does not show by itself
  EXPECT_EQ(run.finished, 1);
  EXPECT_EQ(run.rewards, 0);
  EXPECT_EQ(h.first->videoScript.shows, 0);
  EXPECT_FALSE(h.ads->gamePaused());
}

// ---------------------------------------------------------------- banner

TEST(AdsBanner, LoadedBannerLiftsTheBottomPanelAndAFailedOneRetries) {
  ServicesHarness h([](ServicesHarness& s) { s.first->bannerScript.fills = {false}; });
  std::vector<float> lifts;
  h.ads->onBannerLayout.Add([&](float y) { lifts.push_back(y); });
  h.Seconds(1);
  EXPECT_TRUE(lifts.empty());
  EXPECT_EQ(h.first->bannerScript.loadsStarted, 1);
  h.Seconds(5);
  EXPECT_EQ(h.first->bannerScript.loadsStarted, 2);
  ASSERT_EQ(lifts.size(), 1u);
  EXPECT_FLOAT_EQ(lifts[0], AdOverlay::kBannerHeight + Ads::kBottomPanelLift);
}

TEST(AdsBanner, NoBannerWithoutItsId) {
  ServicesHarness h([](ServicesHarness& s) { s.world.settings().Set("ads_banner_id", ""); });
  EXPECT_EQ(h.ads->bannerAd, nullptr);
  EXPECT_EQ(h.first->bannersCreated, 0);
  // bannerAd is null here, so the call has to tolerate a missing banner.
  h.ads->ShowBanner();  // does nothing
}

// ---------------------------------------------------------------- the overlay in the window

TEST(AdsOverlay, ThePlayerWatchesToTheEndOrSkips) {
  ServicesHarness h;
  h.ads->AttachOverlay();
  h.Seconds(0.5);
  AdOverlay* o = h.ads->overlay();
  ASSERT_NE(o, nullptr);
  EXPECT_TRUE(o->bannerVisible());

  VideoRun skipped;
  skipped.Show(h.ads);
  h.Seconds(0.2);
  ASSERT_TRUE(o->videoShowing());
  EXPECT_EQ(o->videoButtonText(), "Skip");
  o->videoButton()->onClick.Invoke();
  // Waits beyond the one-second reward delay, so a reward wrongly paid for a skipped video would
  // be seen.
  h.Seconds(2);
  EXPECT_FALSE(o->videoShowing());
  EXPECT_EQ(skipped.finished, 1);
  EXPECT_EQ(skipped.rewards, 0);

  h.Seconds(0.5);
  VideoRun watched;
  watched.Show(h.ads);
  h.Seconds(0.5);
  // The readings at 0.5, 1.5 and 2.2 s fit a video of about two seconds with the remaining time
  // rounded up: 1.5 s left reads 2, 0.5 s left reads 1.
  EXPECT_EQ(o->countdownText(), "2");
  h.Seconds(1);
  EXPECT_EQ(o->countdownText(), "1");
  h.Seconds(0.7);
  EXPECT_EQ(o->countdownText(), "0");
  EXPECT_EQ(o->videoButtonText(), "Close");
  EXPECT_TRUE(h.ads->gamePaused());  // still on screen until closed
  o->videoButton()->onClick.Invoke();
  // Leaves room for a reward that is paid one second after the close.
  h.Seconds(1.2);
  EXPECT_EQ(watched.rewards, 1);
  EXPECT_EQ(watched.finished, 1);
  EXPECT_FALSE(h.ads->gamePaused());
}

TEST(AdsOverlay, TheInterstitialClosesWithItsButton) {
  ServicesHarness h;
  h.ads->AttachOverlay();
  h.level = 7;
  h.Seconds(0.5);
  int closed = 0;
  h.ads->ShowReadyInterstitial([&] { ++closed; });
  // Without the overlay the scripted ad closes itself within 2.5 s; here it must still be up after
  // ten, waiting for the button.
  h.Seconds(10);
  AdOverlay* o = h.ads->overlay();
  EXPECT_TRUE(o->interstitialShowing());
  EXPECT_EQ(closed, 0);
  o->interstitialCloseButton()->onClick.Invoke();
  // A double click must not run the continuation twice.
  o->interstitialCloseButton()->onClick.Invoke();
  EXPECT_EQ(closed, 1);
  EXPECT_FALSE(o->interstitialShowing());
  EXPECT_EQ(h.world.clock.timeScale, 1);
}

// A player who leaves an ad up past the time-out: the game goes on and the ad leaves the screen
// with it, so nothing of it stays over the popups that follow.
TEST(AdsOverlay, AShowEndedByTheTimeOutLeavesTheScreen) {
  // Each kind gets a fresh harness, so no state carries over from the first time-out.
  for (const bool video : {false, true}) {
    SCOPED_TRACE(video ? "rewarded video" : "interstitial");
    ServicesHarness h;
    h.ads->AttachOverlay();
    h.level = 7;
    h.Seconds(0.5);
    AdOverlay* o = h.ads->overlay();
    int ended = 0;
    VideoRun run;
    if (video) run.Show(h.ads);
    else h.ads->ShowReadyInterstitial([&] { ++ended; });
    h.Seconds(1);
    ASSERT_TRUE(video ? o->videoShowing() : o->interstitialShowing());
    // With the second already spent, this passes the time-out as counted from the start of the
    // show.
    h.Seconds(Ads::kShowTimeoutSeconds);
    EXPECT_EQ(video ? run.finished : ended, 1);
    EXPECT_FALSE(o->videoShowing());
    EXPECT_FALSE(o->interstitialShowing());
    EXPECT_FALSE(h.ads->adOnScreen());
    EXPECT_EQ(h.world.clock.timeScale, 1);
    EXPECT_EQ(run.rewards, 0);  // watched, but the show had already ended
  }
}

// A request made while any ad is up runs its continuation at once and shows nothing. In the last
// pair the second request therefore finishes first, taking closed to 2, and the shown one brings
// it to 3 when it closes.
TEST(AdsInterstitial, NeverOverAnotherAd) {
  ServicesHarness h;
  h.level = 8;
  h.Seconds(0.5);
  VideoRun run;
  run.Show(h.ads);
  int closed = 0;
  h.ads->ShowReadyInterstitial([&] { ++closed; });
  EXPECT_EQ(closed, 1);
  h.Seconds(4);
  EXPECT_EQ(h.first->interstitialScript.shows, 0);
  EXPECT_EQ(run.finished, 1);
  h.ads->ShowReadyInterstitial([&] { ++closed; });
  h.ads->ShowReadyInterstitial([&] { ++closed; });  // the second while the first is up
  EXPECT_EQ(closed, 2);
  h.Seconds(3);
  EXPECT_EQ(closed, 3);
  EXPECT_EQ(h.first->interstitialScript.shows, 1);
}
