#pragma once
// Advertising: a banner, interstitials between screens and rewarded videos, through two networks.
// Remote configuration says from which level interstitials may show and which network is asked
// first for a rewarded video.
//
// Every show ends exactly once (closed, failed to show, or timed out), the game's time is paused
// while it is on screen, a reward runs at most once per show, and a reward reported after its show
// has ended is refused.
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "core/AdsService.h"
#include "engine/Event.h"
#include "services/AdNetworks.h"
#include "services/RealTimers.h"
#include "services/ServiceUnit.h"

class AdOverlay;

enum class RewardVideoType { AddOneSpin = 0, AddOneLife = 1, Promo = 2, NoOne = 3, X2Gold = 4 };

// The advertising unit of the service hub; the game reaches it as its AdsService through
// AdsService::Current().
class Ads : public ServiceUnit, public AdsService {
 public:
  static constexpr double kRetrySeconds = 5;        // reload after a failed load
  static constexpr double kRewardDelaySeconds = 1;  // the reward runs this long after the close
  static constexpr double kLoadCheckSeconds = 0.5;
  static constexpr int kLoadChecks = 4;
  static constexpr double kShowTimeoutSeconds = 90;  // a show that never reports back ends here
  static constexpr float kBottomPanelLift = 96;
  static constexpr double kWindowVideoSeconds = 5;  // the stand-ins' video in the window

  explicit Ads(std::unique_ptr<FirstAdNetwork> first = nullptr, std::unique_ptr<SecondAdNetwork> second = nullptr);
  ~Ads() override;

  // Ids (deployment settings; the stand-ins take any).
  std::string Android_AppId, AndroidBannerId, AndroidIadsId, AndroidVideoID;
  std::string videoUnitId;
  std::map<std::string, std::string> secondNetworkIds;  // store -> game id
  std::string secondNetworkId;

  std::unique_ptr<BannerView> bannerAd;
  std::unique_ptr<InterstitialAd> interstitialAd;
  RewardBasedVideoAd* rewardBasedVideo = nullptr;

  bool isNetworkConnected = false;
  bool isShowingFullAds = false;
  bool canCallRewardActionWhenCloseVideoAd = false;
  std::function<void()> onInterstitialClose;
  std::function<void()> onVideoReward;
  bool focusByVideoAds = false;

  // The game's side, read at the moment of use (set by the game; defaults read GameManager).
  std::function<int()> currentLevel;
  std::function<bool()> removeAds;
  std::function<void()> showNoAds;  // the no-video dialog
  // Anchored y of the play screen's bottom panel when the banner has loaded or opened.
  eng::Event<float> onBannerLayout;
  float bottomPanelY = 0;

  void Awake() override;
  void Init() override;
  void Update() override;
  void OnApplicationFocus(bool focused) override;

  // --- AdsService ---
  bool haveReadyVideoAds() override;
  void ShowReadyVideoAds(std::string_view screen, std::function<void()> action) override;
  bool haveReadyInterstitial() override;
  void ShowReadyInterstitial(std::function<void()> onClose) override;
  void ShowBanner() override;
  bool adOnScreen() const override { return interstitialShowing_ || (video_ && !video_->closed); }

  // As above; `finished(rewarded)` runs exactly once when the show has ended (also at once when
  // nothing could be shown), after the reward when there is one.
  void ShowReadyVideoAds(std::string_view screen, std::function<void()> action, std::function<void(bool)> finished);

  void HideBanner();
  void HideBannerinWorld();
  void ShowFullScreen();
  void ShowInterstitialNow();
  bool isFullScreenLoaded() const;
  void RequestInterstitial();
  void ShowVideoAds(std::function<void()> action, std::function<void(bool)> finished = nullptr);
  void ShowSecondNetworkVideo(std::function<void()> action, std::function<void(bool)> finished = nullptr);
  void ReloadRewardedVideo();

  bool isShowingAd() const { return video_.has_value() || interstitialShowing_; }
  bool gamePaused() const { return pauseDepth_ > 0; }
  int rewardsRefused() const { return rewardsRefused_; }
  FirstAdNetwork* firstNetwork() const { return first_.get(); }
  SecondAdNetwork* secondNetwork() const { return second_.get(); }
  AdOverlay* overlay() const { return overlay_.get(); }
  // Shows the stand-ins' advertisements in the window (done by Init when there is one).
  void AttachOverlay();

 private:
  enum class Source { First, Second };
  struct VideoShow {
    std::uint64_t id = 0;
    Source source = Source::First;
    std::function<void(bool)> finished;
    bool closed = false;
    bool granted = false;
    RealTimers::Id timeout = 0;
  };

  void CreateBanner();
  void LiftBottomPanel();
  void AttachVideoHandlers();
  bool SecondReady() const;
  void BeginVideo(Source source, std::function<void()> action, std::function<void(bool)> finished);
  void StartFirstVideoShow();
  void LookForLoadedVideo(int look, std::function<void(bool)> finished);
  void GrantReward();
  void EndVideo(std::uint64_t id);
  void EndInterstitial();
  void PauseGame();
  void ResumeGame();
  void OnFirstVideoRewarded();
  void OnFirstVideoClosed();
  void OnFirstVideoFailedToShow();
  void OnSecondResult(std::uint64_t id, ShowResult result);

  std::unique_ptr<FirstAdNetwork> first_;
  std::unique_ptr<SecondAdNetwork> second_;
  std::unique_ptr<AdOverlay> overlay_;
  RealTimers timers_;
  std::optional<VideoShow> video_;
  std::uint64_t lastShowId_ = 0;
  bool interstitialShowing_ = false;
  RealTimers::Id interstitialTimeout_ = 0;
  int pauseDepth_ = 0;
  float savedTimeScale_ = 1;
  int rewardsRefused_ = 0;
  const eng::World* registeredWorld_ = nullptr;
};
