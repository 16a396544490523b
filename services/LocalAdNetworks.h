#pragma once
// The two local stand-in networks. In the window they show the overlay and the player decides;
// elsewhere (tests, the headless runner) they follow a script of fills and outcomes, on real time.
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "services/AdNetworks.h"
#include "services/AdOverlay.h"
#include "services/RealTimers.h"

enum class AdOutcome {
  Reward_Close,    // watched to the end: reward, then close
  Close_NoReward,  // skipped: closed without a reward
  Close_Reward,    // closed, and the reward reported just after (within the grace)
  LateReward,      // closed, and the reward reported long after
  FailToShow,      // could not be shown
  NeverClose,      // never reports anything again (the game's time-out ends it)
};

struct LocalAdScript {
  std::deque<bool> fills;  // next load results; when empty, `defaultFill`
  bool defaultFill = true;
  std::deque<AdOutcome> outcomes;  // next show results; when empty, `defaultOutcome`
  AdOutcome defaultOutcome = AdOutcome::Reward_Close;
  double loadSeconds = 0.2;
  double showSeconds = 2;
  double closeRewardDelay = 0.5;
  double lateRewardDelay = 3;
  int loadsStarted = 0, shows = 0;  // counters for tests

  bool NextFill() {
    if (fills.empty()) return defaultFill;
    bool f = fills.front();
    fills.pop_front();
    return f;
  }
  AdOutcome NextOutcome() {
    if (outcomes.empty()) return defaultOutcome;
    AdOutcome o = outcomes.front();
    outcomes.pop_front();
    return o;
  }
};

using LocalAdTimeline = RealTimers;

class LocalFirstNetwork : public FirstAdNetwork {
 public:
  LocalFirstNetwork();
  ~LocalFirstNetwork() override;

  void Initialize(const std::string& appId) override;
  std::unique_ptr<BannerView> CreateBanner(const std::string& unitId) override;
  std::unique_ptr<InterstitialAd> CreateInterstitial(const std::string& unitId) override;
  RewardBasedVideoAd& rewardBasedVideo() override;
  void Update(double realDelta) override;
  bool isStandIn() const override { return true; }

  // Shows go to the player through this overlay (the window); without one, the scripts decide.
  void AttachOverlay(AdOverlay* overlay) { overlay_ = overlay; }
  AdOverlay* overlay() const { return overlay_; }

  LocalAdScript bannerScript, interstitialScript, videoScript;
  bool initialized = false;
  int bannersCreated = 0, interstitialsCreated = 0;
  LocalAdTimeline timeline;

 private:
  class Banner;
  class Interstitial;
  class Video;
  AdOverlay* overlay_ = nullptr;
  std::unique_ptr<Video> video_;
};

class LocalSecondNetwork : public SecondAdNetwork {
 public:
  static constexpr double kRetrySeconds = 5;

  void Initialize(const std::string& gameId) override;
  bool isInitialized() const override { return initialized_; }
  bool IsReady() const override { return ready_; }
  void Show(std::function<void(ShowResult)> result) override;
  void Update(double realDelta) override { timeline.Advance(realDelta); }
  bool isStandIn() const override { return true; }

  void AttachOverlay(AdOverlay* overlay) { overlay_ = overlay; }

  LocalAdScript script;
  LocalAdTimeline timeline;

 private:
  void Load();
  AdOverlay* overlay_ = nullptr;
  bool initialized_ = false, ready_ = false, loading_ = false, showing_ = false;
};
