#pragma once
// The two advertising networks as the game relies on them: ready tests, show, and events that
// keep the reward apart from the close. The first network serves the banner, the interstitial
// and rewarded videos; the second serves rewarded videos with a result. Events may arrive in any
// order and at any time after the call that caused them; a handler left empty is not called.
#include <functional>
#include <memory>
#include <string>

class BannerView {
 public:
  virtual ~BannerView() = default;
  virtual void LoadAd() = 0;
  virtual void Show() = 0;
  virtual void Hide() = 0;
  virtual float GetHeightInPixels() const = 0;
  std::function<void()> OnAdLoaded, OnAdFailedToLoad, OnAdOpening, OnAdClosed, OnAdLeavingApplication;
};

class InterstitialAd {
 public:
  virtual ~InterstitialAd() = default;
  virtual void LoadAd() = 0;
  virtual bool IsLoaded() const = 0;
  virtual void Show() = 0;
  std::function<void()> OnAdLoaded, OnAdFailedToLoad, OnAdOpening, OnAdClosed, OnAdFailedToShow;
  void DetachHandlers() { OnAdLoaded = OnAdFailedToLoad = OnAdOpening = OnAdClosed = OnAdFailedToShow = nullptr; }
};

class RewardBasedVideoAd {
 public:
  virtual ~RewardBasedVideoAd() = default;
  virtual void LoadAd(const std::string& unitId) = 0;
  virtual bool IsLoaded() const = 0;
  virtual void Show() = 0;
  std::function<void()> OnAdLoaded, OnAdFailedToLoad, OnAdOpening, OnAdStarted, OnAdClosed,
      OnAdLeavingApplication, OnAdRewarded, OnAdFailedToShow;
};

class FirstAdNetwork {
 public:
  virtual ~FirstAdNetwork() = default;
  virtual void Initialize(const std::string& appId) = 0;
  virtual std::unique_ptr<BannerView> CreateBanner(const std::string& unitId) = 0;
  virtual std::unique_ptr<InterstitialAd> CreateInterstitial(const std::string& unitId) = 0;
  // The single rewarded video object of the network.
  virtual RewardBasedVideoAd& rewardBasedVideo() = 0;
  // Stand-ins run on the caller's frames (real seconds, unaffected by the game's time scale).
  virtual void Update(double /*realDelta*/) {}
  virtual bool isStandIn() const { return false; }
};

enum class ShowResult { Finished, Skipped, Failed };

class SecondAdNetwork {
 public:
  virtual ~SecondAdNetwork() = default;
  virtual void Initialize(const std::string& gameId) = 0;
  virtual bool isInitialized() const = 0;
  virtual bool IsReady() const = 0;
  // `result` is called when the video has ended, was skipped, or could not be shown.
  virtual void Show(std::function<void(ShowResult)> result) = 0;
  virtual void Update(double /*realDelta*/) {}
  virtual bool isStandIn() const { return false; }
};
