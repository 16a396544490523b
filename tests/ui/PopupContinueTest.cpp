// The continue offer, headless in the whole game scene with the scripted stand-in networks.
#include <gtest/gtest.h>

#include <fstream>

#include "GameHarness.h"
#include "services/Ads.h"
#include "services/Analytics.h"
#include "services/LocalAdNetworks.h"
#include "services/ServiceHub.h"
#include "ui/PopupContinue.h"

namespace {

struct ContinueGame {
  GameHarness g;
  LocalFirstNetwork* first = nullptr;
  LocalSecondNetwork* second = nullptr;
  PopupContinue* popup = nullptr;

  explicit ContinueGame(eng::WorldOptions options = {}) : g(std::move(options)) {
    auto* ads = ServiceHub::Get<Ads>();
    first = dynamic_cast<LocalFirstNetwork*>(ads->firstNetwork());
    second = dynamic_cast<LocalSecondNetwork*>(ads->secondNetwork());
  }

  // Plays level 1 until its first loss opens the offer.
  bool LoseOnce(int movesLeft = 0) {
    if (!g.ReachLevelPopup() || !g.StartLevel()) return false;
    g.scene.gameplay->SetMoveCount(movesLeft);
    g.scene.gameplay->ForceLose();
    if (!g.StepUntil([&] { return PopupManager::IsOpen(PopupName::POPUP_CONTINUE); }, 5)) return false;
    popup = dynamic_cast<PopupContinue*>(g.Popup(PopupName::POPUP_CONTINUE)->GetComponent<PopupContinue>());
    return popup != nullptr;
  }
  bool Watch() { return g.Click(PopupName::POPUP_CONTINUE, "Board/bMoreMove"); }
  std::vector<AnalyticsEvent> events() {
    return static_cast<JsonLinesAnalytics*>(ServiceHub::Get<Analytics>()->transport())->events;
  }
  int Count(const std::string& name) {
    int n = 0;
    for (auto& e : events()) n += e.name == name;
    return n;
  }
};

eng::WorldOptions WithConfig(const std::filesystem::path& dir, const std::string& doc) {
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir);
  std::ofstream(dir / "remote_config.json") << doc;
  eng::WorldOptions o;
  o.dataDir = dir;
  return o;
}

}  // namespace

TEST(PopupContinue, CountsDownFiveStepsAndClosesToTheLosePopup) {
  ContinueGame c;
  ASSERT_TRUE(c.LoseOnce());
  EXPECT_EQ(GameManager::state(), GameState::MoreMove);
  EXPECT_EQ(c.popup->CountDown(), 5);
  EXPECT_EQ(c.popup->tCountDown->text, "5");
  const double opened = c.g.world.time();
  // 5 at once, then 4 after 1 s, then every 1.2 s down to 0, closing 1.2 s after 0.
  const std::pair<double, int> samples[] = {{0.9, 5}, {1.1, 4}, {2.1, 4}, {2.3, 3}, {3.5, 2},
                                            {4.7, 1}, {5.9, 0}, {6.9, 0}};
  for (const auto& sample : samples) {
    const double at = sample.first;
    const int shown = sample.second;
    ASSERT_TRUE(c.g.StepUntil([&] { return c.g.world.time() - opened >= at; }, 10));
    EXPECT_EQ(c.popup->CountDown(), shown) << "at " << at;
  }
  EXPECT_TRUE(c.popup->offerOpen());
  ASSERT_TRUE(c.g.StepUntil([&] { return PopupManager::IsOpen(PopupName::POPUP_LOSE); }, 1));
  EXPECT_NEAR(c.g.world.time() - opened, 7.0, 0.25);  // "some 7 s": a frame or two per step
  EXPECT_EQ(GameManager::state(), GameState::Lose);
  EXPECT_EQ(c.Count("Level_Fail"), 0);  // not on this path
}

TEST(PopupContinue, OutOfMovesTheRewardGivesExactlyEightMoves) {
  ContinueGame c;
  ASSERT_TRUE(c.LoseOnce(0));
  ASSERT_TRUE(c.g.StepUntil([&] { return c.popup->CountDown() == 3; }, 5));
  ASSERT_TRUE(c.Watch());
  // The game's time stands still while the video is on screen: the countdown waits.
  for (int i = 0; i < 60; ++i) c.g.world.Step();
  EXPECT_EQ(c.popup->CountDown(), 3);
  ASSERT_TRUE(c.g.StepUntil([&] { return GameManager::state() == GameState::Playing; }, 10));
  EXPECT_EQ(c.g.scene.gameplay->MoveCount(), PopupContinue::kExtraMoves);
  EXPECT_FALSE(c.popup->offerOpen());
  ASSERT_TRUE(c.g.StepUntil([&] { return !PopupManager::IsOpen(PopupName::POPUP_CONTINUE); }, 1));
  EXPECT_EQ(c.Count("More_Move"), 1);
  EXPECT_EQ(c.events().back().parameters, (std::vector<AnalyticsParam>{{"Level", std::int64_t{1}}}));
  // The countdown is over: nothing closes the level later.
  c.g.world.StepSeconds(8);
  EXPECT_EQ(GameManager::state(), GameState::Playing);
  EXPECT_FALSE(PopupManager::IsOpen(PopupName::POPUP_LOSE));
}

TEST(PopupContinue, ARewardAfterTheCountdownClosedTheOfferIsRefused) {
  const auto dir = std::filesystem::temp_directory_path() / ("burstwood-continue-" + std::to_string(::getpid()));
  {
    // The first network pays 1 s of real time after its video closed.
    ContinueGame c(WithConfig(dir, R"({"video_network": "orlomob"})"));
    ASSERT_TRUE(c.LoseOnce(0));
    ASSERT_TRUE(c.g.StepUntil([&] { return c.popup->CountDown() == 0; }, 8));
    c.g.world.StepSeconds(0.5);  // 0.7 s before the offer closes by itself
    ASSERT_TRUE(c.Watch());
    ASSERT_TRUE(c.g.StepUntil([&] { return PopupManager::IsOpen(PopupName::POPUP_LOSE); }, 10));
    c.g.world.StepSeconds(3);
    EXPECT_EQ(c.first->videoScript.shows, 1);
    EXPECT_EQ(c.g.scene.gameplay->MoveCount(), 0);
    EXPECT_EQ(GameManager::state(), GameState::Lose);
    EXPECT_EQ(c.Count("More_Move"), 0);
    EXPECT_TRUE(PopupManager::IsOpen(PopupName::POPUP_LOSE));
  }
  std::filesystem::remove_all(dir);
}

TEST(PopupContinue, WithoutAVideoTheButtonChangesNothing) {
  ContinueGame c;
  c.first->videoScript.defaultFill = false;
  c.second->script.defaultFill = false;
  // Use up what was loaded at start so neither network has a video.
  ASSERT_TRUE(c.LoseOnce(0));
  c.first->videoScript.defaultOutcome = AdOutcome::Close_NoReward;
  c.second->script.defaultOutcome = AdOutcome::Close_NoReward;
  ServiceHub::Get<Ads>()->ShowReadyVideoAds("Test", [] {});
  c.g.world.StepSeconds(0.1);
  ASSERT_TRUE(c.g.StepUntil([&] { return !ServiceHub::Get<Ads>()->isShowingAd(); }, 5));
  ServiceHub::Get<Ads>()->ShowReadyVideoAds("Test", [] {});
  ASSERT_TRUE(c.g.StepUntil([&] { return !ServiceHub::Get<Ads>()->isShowingAd(); }, 5));
  ASSERT_FALSE(ServiceHub::Get<Ads>()->rewardBasedVideo->IsLoaded());
  ASSERT_TRUE(c.popup->offerOpen());
  const int shown = c.first->videoScript.shows + c.second->script.shows;
  ASSERT_TRUE(c.Watch());
  c.g.world.StepSeconds(1);
  EXPECT_EQ(c.first->videoScript.shows + c.second->script.shows, shown);
  EXPECT_EQ(c.g.scene.gameplay->MoveCount(), 0);
  ASSERT_TRUE(c.g.StepUntil([&] { return PopupManager::IsOpen(PopupName::POPUP_LOSE); }, 10));
  EXPECT_EQ(GameManager::state(), GameState::Lose);
}

TEST(PopupContinue, GivingUpShowsTheInterstitialFirstWhenOneIsAllowed) {
  for (int level : {1, 6}) {
    ContinueGame c;
    ASSERT_TRUE(c.LoseOnce(0));
    GameManager::SetCurrentLevel(level);  // interstitials from level 5 on
    ASSERT_TRUE(c.g.Click(PopupName::POPUP_CONTINUE, "Board/bClose"));
    EXPECT_EQ(GameManager::state(), GameState::Lose);
    c.g.world.StepSeconds(0.5);
    auto* ads = ServiceHub::Get<Ads>();
    if (level < 5) {
      EXPECT_TRUE(PopupManager::IsOpen(PopupName::POPUP_LOSE));
      EXPECT_EQ(c.first->interstitialScript.shows, 0);
    } else {
      EXPECT_TRUE(ads->isShowingAd());
      EXPECT_FALSE(PopupManager::IsOpen(PopupName::POPUP_LOSE));
      ASSERT_TRUE(c.g.StepUntil([&] { return PopupManager::IsOpen(PopupName::POPUP_LOSE); }, 5));
      EXPECT_EQ(c.first->interstitialScript.shows, 1);
    }
    // A second press is no second close.
    c.g.Click(PopupName::POPUP_CONTINUE, "Board/bClose");
    c.g.world.StepSeconds(5);
    EXPECT_EQ(c.first->interstitialScript.shows, level < 5 ? 0 : 1);
  }
}

// The analytics events of a won and of a lost level, as the board and the popups send them.
TEST(PopupContinue, AnalyticsOfAWonAndALostLevel) {
  {
    ContinueGame c;
    ASSERT_TRUE(c.g.ReachLevelPopup());
    ASSERT_TRUE(c.g.StartLevel());
    const int moves = c.g.scene.gameplay->MoveCount();
    c.g.CompleteGoals();
    ASSERT_TRUE(c.g.StepUntil([&] { return c.Count("Level_Complete") == 1; }, 20));
    auto events = c.events();
    ASSERT_GE(events.size(), 2u);
    EXPECT_EQ(events.front().name, "Level_Start");
    EXPECT_EQ(events.front().parameters, (std::vector<AnalyticsParam>{{"Level", std::int64_t{1}}}));
    const AnalyticsEvent& done = events.back();
    EXPECT_EQ(done.name, "Level_Complete");
    ASSERT_EQ(done.parameters.size(), 2u);
    EXPECT_EQ(done.parameters[0].name, "Move_Remain");
    EXPECT_EQ(done.parameters[0].value, (std::variant<std::int64_t, std::string>(std::int64_t{moves})));
    EXPECT_EQ(done.parameters[1], (AnalyticsParam{"Level", std::int64_t{1}}));
    EXPECT_EQ(c.Count("Level_Fail"), 0);
  }
  {
    ContinueGame c;
    ASSERT_TRUE(c.LoseOnce(0));
    ASSERT_TRUE(c.Watch());
    ASSERT_TRUE(c.g.StepUntil([&] { return GameManager::state() == GameState::Playing; }, 10));
    EXPECT_EQ(c.Count("More_Move"), 1);
    EXPECT_EQ(c.Count("Level_Fail"), 0);  // the offer was taken
    c.g.scene.gameplay->SetMoveCount(0);
    c.g.scene.gameplay->ForceLose();  // the second loss: no offer any more
    ASSERT_TRUE(c.g.StepUntil([&] { return c.Count("Level_Fail") == 1; }, 5));
    EXPECT_EQ(c.events().back().parameters,
              (std::vector<AnalyticsParam>{{"Action", std::string("Out_Of_Move")}, {"Level", std::int64_t{1}}}));
    ASSERT_TRUE(c.g.StepUntil([] { return PopupManager::IsOpen(PopupName::POPUP_LOSE); }, 5));
    c.g.world.StepSeconds(0.5);
    EXPECT_FALSE(PopupManager::IsOpen(PopupName::POPUP_CONTINUE));
  }
}
