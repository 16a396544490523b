/*
 * Plays the part of two ad networks by queuing load results and show callbacks on timelines that
 * Update advances. A load waits out its script's loadSeconds, then takes the next fill to decide
 * between loaded and failed. A show uses up the loaded ad and goes to the overlay when one is
 * attached; otherwise the next scripted outcome decides which callbacks are queued and when.
 * Banners and interstitials belong to the caller, so their callbacks are guarded by a liveness
 * flag, while the single video belongs to its network.
 */
#include "services/LocalAdNetworks.h"

#include <algorithm>

#include "engine/Log.h"

namespace {
// A copy runs, so a handler may replace or destroy what holds it.
void Fire(std::function<void()> handler) {
  if (handler) handler();
}
}  // namespace

// ---- Banner ----

class LocalFirstNetwork::Banner : public BannerView {
 public:
  explicit Banner(LocalFirstNetwork& net) : net_(net) {}
  ~Banner() override { *alive_ = false; }
  void LoadAd() override {
    ++net_.bannerScript.loadsStarted;
    net_.timeline.After(net_.bannerScript.loadSeconds, Guard([this] {
      loaded_ = net_.bannerScript.NextFill();
      // A Show made before the fill arrived could only set shown_, so the overlay banner is raised
      // here. A Hide in the meantime has cleared shown_ and keeps it down.
      if (loaded_ && shown_ && net_.overlay_) net_.overlay_->ShowBanner();
      Fire(loaded_ ? OnAdLoaded : OnAdFailedToLoad);
    }));
  }
  void Show() override {
    shown_ = true;
    if (loaded_ && net_.overlay_) net_.overlay_->ShowBanner();
  }
  void Hide() override {
    shown_ = false;
    if (net_.overlay_) net_.overlay_->HideBanner();
  }
  float GetHeightInPixels() const override { return loaded_ ? AdOverlay::kBannerHeight : 0; }

 private:
  // Wraps a callback so that it does nothing once the banner is gone. Normally the weak pointer no
  // longer locks then; the flag covers a banner destroyed from inside its own callback, where the
  // running wrapper still holds the shared pointer.
  std::function<void()> Guard(std::function<void()> fn) {
    return [alive = std::weak_ptr<bool>(alive_), fn = std::move(fn)] {
      if (auto a = alive.lock(); a && *a) fn();
    };
  }
  LocalFirstNetwork& net_;
  bool loaded_ = false, shown_ = false;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

// ---- Interstitial ----

class LocalFirstNetwork::Interstitial : public InterstitialAd {
 public:
  explicit Interstitial(LocalFirstNetwork& net) : net_(net) {}
  ~Interstitial() override { *alive_ = false; }
  void LoadAd() override {
    // Only a load under way blocks another. An ad that is already loaded may load again, and the
    // new fill replaces the old answer, so a miss leaves it unloaded.
    if (loading_) return;
    loading_ = true;
    ++net_.interstitialScript.loadsStarted;
    net_.timeline.After(net_.interstitialScript.loadSeconds, Guard([this] {
      loading_ = false;
      loaded_ = net_.interstitialScript.NextFill();
      Fire(loaded_ ? OnAdLoaded : OnAdFailedToLoad);
    }));
  }
  bool IsLoaded() const override { return loaded_; }
  void Show() override {
    if (!loaded_) {
      net_.timeline.After(0, Guard([this] { Fire(OnAdFailedToShow); }));
      return;
    }
    loaded_ = false;  // an interstitial shows once
    ++net_.interstitialScript.shows;
    // With an overlay the scripted outcomes are not consumed: the opening is reported from within
    // Show, and the close comes when the overlay calls back.
    if (net_.overlay_) {
      Fire(OnAdOpening);
      net_.overlay_->ShowInterstitial(Guard([this] { Fire(OnAdClosed); }));
      return;
    }
    const LocalAdScript& s = net_.interstitialScript;
    switch (net_.interstitialScript.NextOutcome()) {
      case AdOutcome::FailToShow:
        net_.timeline.After(0, Guard([this] { Fire(OnAdFailedToShow); }));
        return;
      case AdOutcome::NeverClose:
        net_.timeline.After(0, Guard([this] { Fire(OnAdOpening); }));
        return;
      // An interstitial has no reward to report, so the four reward outcomes play alike: with the
      // default showSeconds of 2, opening is queued at 0 and closed at 2 seconds.
      default:
        net_.timeline.After(0, Guard([this] { Fire(OnAdOpening); }));
        net_.timeline.After(s.showSeconds, Guard([this] { Fire(OnAdClosed); }));
        return;
    }
  }

 private:
  // The caller may drop the interstitial while a load or a show is still queued; the wrapper then
  // skips the call instead of using a dead object.
  std::function<void()> Guard(std::function<void()> fn) {
    return [alive = std::weak_ptr<bool>(alive_), fn = std::move(fn)] {
      if (auto a = alive.lock(); a && *a) fn();
    };
  }
  LocalFirstNetwork& net_;
  bool loaded_ = false, loading_ = false;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

// ---- Rewarded video ----

class LocalFirstNetwork::Video : public RewardBasedVideoAd {
 public:
  explicit Video(LocalFirstNetwork& net) : net_(net) {}
  void LoadAd(const std::string& /*unitId*/) override {
    // One ad is held at a time: a repeated call neither restarts the wait nor counts as a load.
    if (loading_ || loaded_) return;
    loading_ = true;
    ++net_.videoScript.loadsStarted;
    // No guard is needed on the timeline callbacks here, because the network owns both this object
    // and the timeline that runs them.
    net_.timeline.After(net_.videoScript.loadSeconds, [this] {
      loading_ = false;
      loaded_ = net_.videoScript.NextFill();
      Fire(loaded_ ? OnAdLoaded : OnAdFailedToLoad);
    });
  }
  bool IsLoaded() const override { return loaded_; }
  void Show() override {
    auto& tl = net_.timeline;
    if (!loaded_) {
      tl.After(0, [this] { Fire(OnAdFailedToShow); });
      return;
    }
    // The ad is spent before the outcome is known, so a scripted FailToShow also costs the loaded
    // ad and counts as a show.
    loaded_ = false;
    LocalAdScript& s = net_.videoScript;
    ++s.shows;
    if (net_.overlay_) {
      Fire(OnAdOpening);
      Fire(OnAdStarted);
      // The reward has a callback of its own, which is why the close callback ignores the flag it
      // is given.
      net_.overlay_->ShowVideo(static_cast<float>(s.showSeconds), [this] { Fire(OnAdRewarded); },
                               [this](bool) { Fire(OnAdClosed); });
      return;
    }
    const AdOutcome outcome = s.NextOutcome();
    if (outcome == AdOutcome::FailToShow) {
      tl.After(0, [this] { Fire(OnAdFailedToShow); });
      return;
    }
    tl.After(0, [this] {
      Fire(OnAdOpening);
      Fire(OnAdStarted);
    });
    // With the default times, Reward_Close rewards at 2 s and closes at 2.1 s, Close_NoReward
    // closes at 1 s, Close_Reward closes at 2 s and rewards at 2.5 s, and LateReward closes at 2 s
    // and rewards at 5 s. NeverClose adds nothing after the opening.
    switch (outcome) {
      case AdOutcome::Reward_Close:
        tl.After(s.showSeconds, [this] { Fire(OnAdRewarded); });
        tl.After(s.showSeconds + 0.1, [this] { Fire(OnAdClosed); });
        break;
      case AdOutcome::Close_NoReward:
        tl.After(s.showSeconds / 2, [this] { Fire(OnAdClosed); });
        break;
      case AdOutcome::Close_Reward:
        tl.After(s.showSeconds, [this] { Fire(OnAdClosed); });
        tl.After(s.showSeconds + s.closeRewardDelay, [this] { Fire(OnAdRewarded); });
        break;
      case AdOutcome::LateReward:
        tl.After(s.showSeconds, [this] { Fire(OnAdClosed); });
        tl.After(s.showSeconds + s.lateRewardDelay, [this] { Fire(OnAdRewarded); });
        break;
      default:
        break;
    }
  }

 private:
  LocalFirstNetwork& net_;
  bool loaded_ = false, loading_ = false;
};

LocalFirstNetwork::LocalFirstNetwork() : video_(std::make_unique<Video>(*this)) {}
// Defined here because deleting video_ needs the complete Video class, which the header only
// declares.
LocalFirstNetwork::~LocalFirstNetwork() = default;

void LocalFirstNetwork::Initialize(const std::string& /*appId*/) { initialized = true; }

std::unique_ptr<BannerView> LocalFirstNetwork::CreateBanner(const std::string& /*unitId*/) {
  ++bannersCreated;
  return std::make_unique<Banner>(*this);
}

std::unique_ptr<InterstitialAd> LocalFirstNetwork::CreateInterstitial(const std::string& /*unitId*/) {
  ++interstitialsCreated;
  return std::make_unique<Interstitial>(*this);
}

RewardBasedVideoAd& LocalFirstNetwork::rewardBasedVideo() { return *video_; }

void LocalFirstNetwork::Update(double realDelta) {
  // Queued results run first, so a banner whose load falls due in this frame is handed to the
  // overlay before the overlay updates.
  timeline.Advance(realDelta);
  if (overlay_) overlay_->Update(realDelta);
}

// ---- Second network ----

void LocalSecondNetwork::Initialize(const std::string& /*gameId*/) {
  initialized_ = true;
  Load();
}

void LocalSecondNetwork::Load() {
  if (loading_ || ready_) return;
  loading_ = true;
  ++script.loadsStarted;
  timeline.After(script.loadSeconds, [this] {
    loading_ = false;
    ready_ = script.NextFill();
    // A miss keeps the network trying by itself: with a load time of 0.2 s and a retry wait of 5
    // s, two misses and then a fill make it ready after about 10.6 s.
    if (!ready_) timeline.After(kRetrySeconds, [this] { Load(); });
  });
}

void LocalSecondNetwork::Show(std::function<void(ShowResult)> result) {
  // Holds its own copy of the handler, since the queued callbacks run after Show has returned, and
  // accepts an empty one.
  auto report = [result](ShowResult r) {
    if (result) result(r);
  };
  // A refused call changes no state, so an ad already showing still delivers its own result.
  if (!initialized_ || !ready_ || showing_) {
    timeline.After(0, [report] { report(ShowResult::Failed); });
    return;
  }
  ready_ = false;
  ++script.shows;
  // Runs before the show's first report, so the handler finds showing_ cleared and the next load
  // already started.
  auto reload = [this] {
    showing_ = false;
    Load();
  };
  showing_ = true;
  if (overlay_) {
    overlay_->ShowVideo(static_cast<float>(script.showSeconds), nullptr, [report, reload](bool watched) {
      reload();
      report(watched ? ShowResult::Finished : ShowResult::Skipped);
    });
    return;
  }
  switch (script.NextOutcome()) {
    // This network reports one result per show, without a separate reward, so both rewarded
    // outcomes become Finished.
    case AdOutcome::Reward_Close:
    case AdOutcome::Close_Reward:
      timeline.After(script.showSeconds, [report, reload] {
        reload();
        report(ShowResult::Finished);
      });
      break;
    case AdOutcome::Close_NoReward:
      timeline.After(script.showSeconds / 2, [report, reload] {
        reload();
        report(ShowResult::Skipped);
      });
      break;
    case AdOutcome::LateReward:
      // A second, late result after the first one: the game must not act on it.
      timeline.After(script.showSeconds, [report, reload] {
        reload();
        report(ShowResult::Skipped);
      });
      // Leaves out reload, which the first report has already run; a second run could clear
      // showing_ under a newer show. With the default times, Skipped comes at 2 s and Finished at
      // 5 s.
      timeline.After(script.showSeconds + script.lateRewardDelay, [report] { report(ShowResult::Finished); });
      break;
    case AdOutcome::FailToShow:
      timeline.After(0, [report, reload] {
        reload();
        report(ShowResult::Failed);
      });
      break;
    case AdOutcome::NeverClose:
      break;
  }
}
