/*
 * Drives banner, interstitial and rewarded video ads over two networks and holds the game still
 * while a full-screen ad runs. Awake must come before Init: it fills in the networks, ids and
 * hooks that Init and the shows rely on. Init attaches handlers and starts the loads, then Update
 * moves the networks and timers on. A rewarded show lives in video_ under its own id, so delayed
 * callbacks can tell whether their show is still the current one. An interstitial gives way to a
 * show in progress, while a rewarded video gives way to another video; the pause counter copes
 * with any overlap.
 */
#include "services/Ads.h"

#include "core/GameManager.h"
#include "engine/Audio.h"
#include "engine/Draw.h"
#include "engine/Log.h"
#include "engine/Settings.h"
#include "engine/World.h"
#include "services/AdOverlay.h"
#include "services/DeploymentSettings.h"
#include "services/LocalAdNetworks.h"
#include "services/RemoteConfig.h"
#include "services/ServiceHub.h"
#include "services/StringValues.h"

Ads::Ads(std::unique_ptr<FirstAdNetwork> first, std::unique_ptr<SecondAdNetwork> second)
    : first_(std::move(first)), second_(std::move(second)) {}

Ads::~Ads() {
  if (registeredWorld_) AdsService::Unregister(registeredWorld_, this);
  // The ads belong to the networks: they go first.
  bannerAd.reset();
  interstitialAd.reset();
  // overlay_ is declared after the networks and so is destroyed before them; they must let go of
  // it first or they would hold a dangling pointer.
  if (auto* f = dynamic_cast<LocalFirstNetwork*>(first_.get())) f->AttachOverlay(nullptr);
  if (auto* s = dynamic_cast<LocalSecondNetwork*>(second_.get())) s->AttachOverlay(nullptr);
}

void Ads::Awake() {
  if (!first_) first_ = std::make_unique<LocalFirstNetwork>();
  if (!second_) second_ = std::make_unique<LocalSecondNetwork>();
  // Ids are deployment settings; the local stand-ins serve without them.
  auto& s = world().settings();
  const bool local = first_->isStandIn();
  Android_AppId = s.GetOr(settings_keys::kAdsAppId, local ? "local-app" : "");
  AndroidBannerId = s.GetOr(settings_keys::kAdsBannerId, local ? "local-banner" : "");
  AndroidIadsId = s.GetOr(settings_keys::kAdsInterstitialId, local ? "local-interstitial" : "");
  AndroidVideoID = s.GetOr(settings_keys::kAdsVideoId, local ? "local-video" : "");
  secondNetworkIds["Android"] = s.GetOr(settings_keys::kAdsSecondGameId, second_->isStandIn() ? "local-game" : "");
  // Hooks set before Awake are kept. The defaults ask GameManager at each call, so a changed level
  // or purchase is seen without setting them again.
  if (!currentLevel) currentLevel = [] { return GameManager::CurrentLevel(); };
  if (!removeAds) removeAds = [] { return GameManager::dataSave().isRemoveAds; };
  if (!showNoAds) showNoAds = [] { GameManager::ShowNoAds(); };
}

void Ads::AttachOverlay() {
  if (!overlay_) overlay_ = std::make_unique<AdOverlay>(gameObject);
  if (auto* f = dynamic_cast<LocalFirstNetwork*>(first_.get())) f->AttachOverlay(overlay_.get());
  if (auto* s = dynamic_cast<LocalSecondNetwork*>(second_.get())) s->AttachOverlay(overlay_.get());
}

void Ads::Init() {
  registeredWorld_ = &world();
  AdsService::Register(registeredWorld_, this);
  if (!world().headless()) {
    AttachOverlay();
    // In the window the stand-in video runs long enough to be watched or skipped.
    if (auto* f = dynamic_cast<LocalFirstNetwork*>(first_.get())) f->videoScript.showSeconds = kWindowVideoSeconds;
    if (auto* s = dynamic_cast<LocalSecondNetwork*>(second_.get())) s->script.showSeconds = kWindowVideoSeconds;
  }

  secondNetworkId = secondNetworkIds["Android"];
  videoUnitId = AndroidVideoID;

  first_->Initialize(Android_AppId);
  isNetworkConnected = true;

  // Handlers go on before the load starts, so a result reported during LoadAd is not missed.
  rewardBasedVideo = &first_->rewardBasedVideo();
  AttachVideoHandlers();
  rewardBasedVideo->LoadAd(videoUnitId);

  if (!AndroidBannerId.empty()) CreateBanner();
  RequestInterstitial();
  second_->Initialize(secondNetworkId);
}

void Ads::Update() {
  // Unscaled time is essential: PauseGame sets timeScale to 0, and with scaled time the show
  // timeouts would stand still during the very ads they guard.
  const double dt = world().clock.unscaledDeltaTime;
  first_->Update(dt);
  second_->Update(dt);
  timers_.Advance(dt);
}

// ---------------------------------------------------------------- game time

void Ads::PauseGame() {
  // Just the outermost pause saves the time scale. With a scale of 1 and two pauses, the second
  // would otherwise save 0; here the first resume takes the depth from 2 to 1 and the second
  // restores 1.
  if (pauseDepth_++ > 0) return;
  savedTimeScale_ = world().clock.timeScale;
  world().clock.timeScale = 0;
  world().audio().SetPaused(true);
}

void Ads::ResumeGame() {
  // A resume without a matching pause is ignored, which keeps the depth from going below zero.
  if (pauseDepth_ == 0 || --pauseDepth_ > 0) return;
  world().clock.timeScale = savedTimeScale_;
  world().audio().SetPaused(false);
}

// ---------------------------------------------------------------- banner

void Ads::CreateBanner() {
  bannerAd = first_->CreateBanner(AndroidBannerId);
  bannerAd->OnAdLoaded = [this] { LiftBottomPanel(); };
  bannerAd->OnAdOpening = [this] { LiftBottomPanel(); };
  bannerAd->OnAdFailedToLoad = [this] {
    // The retry looks up bannerAd when it fires, so it loads whichever banner is current by then.
    timers_.After(kRetrySeconds, [this] {
      if (bannerAd) bannerAd->LoadAd();
    });
  };
  bannerAd->OnAdClosed = [this] {
    // Not inside the banner's own handler: the old view is replaced on the next frame.
    timers_.After(0, [this] {
      if (bannerAd) bannerAd->Hide();
      CreateBanner();
    });
  };
  bannerAd->LoadAd();
  bannerAd->Show();
}

// Keeps the position in bottomPanelY as well as sending it, so it can also be read later. A banner
// height of 100 gives 196.
void Ads::LiftBottomPanel() {
  if (!bannerAd) return;
  // The banner's height on the 1280-high logical screen (the stand-in measures in logical pixels).
  bottomPanelY = bannerAd->GetHeightInPixels() + kBottomPanelLift;
  onBannerLayout.Invoke(bottomPanelY);
}

void Ads::ShowBanner() {
  if (bannerAd) bannerAd->Show();
}

void Ads::HideBanner() {
  if (bannerAd) bannerAd->Hide();
}

void Ads::HideBannerinWorld() {
  if (isNetworkConnected) HideBanner();
}

// ---------------------------------------------------------------- interstitial

void Ads::RequestInterstitial() {
  // A loaded ad is kept for the next show; one that is not loaded is dropped and requested afresh.
  if (interstitialAd && interstitialAd->IsLoaded()) return;
  if (interstitialAd) {
    // The handlers capture this object and act on whichever show is current, so they are taken off
    // before the old ad is let go.
    interstitialAd->DetachHandlers();
    interstitialAd.reset();
  }
  interstitialAd = first_->CreateInterstitial(AndroidIadsId);
  interstitialAd->OnAdOpening = [this] { isShowingFullAds = true; };
  interstitialAd->OnAdClosed = [this] { EndInterstitial(); };
  // A show that fails still has to let the game go on.
  interstitialAd->OnAdFailedToShow = [this] {
    eng::LogWarning("Ads: the interstitial could not be shown");
    EndInterstitial();
  };
  interstitialAd->LoadAd();
}

bool Ads::isFullScreenLoaded() const { return interstitialAd && interstitialAd->IsLoaded(); }

bool Ads::haveReadyInterstitial() {
  if (!interstitialAd) return false;
  auto* config = ServiceHub::Get<RemoteConfig>();
  // Without remote configuration the threshold is 5: level 4 is refused and level 5 passes if the
  // ad is loaded. Without a level hook the level counts as 0.
  const int from = config ? config->LevelShowFullScreen() : 5;
  const int level = currentLevel ? currentLevel() : 0;
  return level >= from && interstitialAd->IsLoaded();
}

// Does not check the level threshold; callers that want it ask haveReadyInterstitial first.
// onClose also runs when no ad is shown, so the caller's flow can continue from it.
void Ads::ShowReadyInterstitial(std::function<void()> onClose) {
  if (isShowingAd()) {
    // An ad on screen already: this caller goes on at once rather than wait for someone else's.
    if (onClose) onClose();
    return;
  }
  onInterstitialClose = std::move(onClose);
  const bool suppressed = removeAds && removeAds();
  if (suppressed || !isFullScreenLoaded()) {
    // The field is emptied before the call, so a callback that requests another interstitial can
    // store its own onClose without losing it afterwards.
    if (auto fn = std::exchange(onInterstitialClose, nullptr)) fn();
    return;
  }
  // The flag, pause and timeout are in place before Show, because EndInterstitial ignores reports
  // while the flag is down. A failure reported from inside Show therefore still resumes the game.
  interstitialShowing_ = true;
  PauseGame();
  interstitialTimeout_ = timers_.After(kShowTimeoutSeconds, [this] {
    eng::LogWarning("Ads: the interstitial did not close in time");
    EndInterstitial();
    // The game goes on: what the ad still shows must not stay over it.
    if (overlay_) overlay_->CloseInterstitial();
  });
  interstitialAd->Show();
}

void Ads::EndInterstitial() {
  // Close, failure and timeout all arrive here; the first one ends the show and later ones find
  // the flag down.
  if (!interstitialShowing_) return;
  interstitialShowing_ = false;
  timers_.Cancel(interstitialTimeout_);
  // Time runs again and the flag is down before onClose is called, so the callback may start
  // another show.
  ResumeGame();
  isShowingFullAds = false;
  if (auto fn = std::exchange(onInterstitialClose, nullptr)) fn();
  // The closed ad is replaced on the next frame, outside its own handler.
  timers_.After(0, [this] { RequestInterstitial(); });
}

void Ads::ShowFullScreen() { ShowReadyInterstitial(nullptr); }

void Ads::ShowInterstitialNow() {
  if (haveReadyInterstitial()) ShowReadyInterstitial(nullptr);
}

void Ads::OnApplicationFocus(bool focused) {
  if (!focused || isShowingAd()) return;
  if (!haveReadyInterstitial()) return;
  // A rewarded video leaves focusByVideoAds set, so the next return of focus that gets this far
  // clears it instead of showing an interstitial on top of the video just watched.
  if (!focusByVideoAds) ShowReadyInterstitial(nullptr);
  else focusByVideoAds = false;
}

// ---------------------------------------------------------------- rewarded video

void Ads::AttachVideoHandlers() {
  rewardBasedVideo->OnAdFailedToLoad = [this] { timers_.After(kRetrySeconds, [this] { ReloadRewardedVideo(); }); };
  rewardBasedVideo->OnAdStarted = [this] {
    if (video_ && video_->source == Source::First && !video_->closed) canCallRewardActionWhenCloseVideoAd = false;
  };
  rewardBasedVideo->OnAdRewarded = [this] { OnFirstVideoRewarded(); };
  rewardBasedVideo->OnAdClosed = [this] { OnFirstVideoClosed(); };
  rewardBasedVideo->OnAdFailedToShow = [this] { OnFirstVideoFailedToShow(); };
}

void Ads::ReloadRewardedVideo() {
  if (rewardBasedVideo) rewardBasedVideo->LoadAd(videoUnitId);
}

bool Ads::SecondReady() const { return second_->isInitialized() && second_->IsReady(); }

// More than a query: when neither network has a video it opens the no-video dialog through
// showNoAds, so avoid polling it.
bool Ads::haveReadyVideoAds() {
  if ((rewardBasedVideo && rewardBasedVideo->IsLoaded()) || SecondReady()) return true;
  if (showNoAds) showNoAds();
  else eng::LogDebug("Ads: no rewarded video ready");
  return false;
}

void Ads::ShowReadyVideoAds(std::string_view screen, std::function<void()> action) {
  ShowReadyVideoAds(screen, std::move(action), nullptr);
}

void Ads::ShowReadyVideoAds(std::string_view /*screen*/, std::function<void()> action,
                                std::function<void(bool)> finished) {
  // Captures finished by reference, so it has to be called before finished is moved. Each path
  // below either moves it on or calls this, not both.
  auto nothing = [&finished] {
    if (finished) finished(false);
  };
  if (video_) {
    eng::LogWarning("Ads: a rewarded video is already on screen");
    nothing();
    return;
  }
  auto* config = ServiceHub::Get<RemoteConfig>();
  // Without remote configuration the second network is asked first. The value for both networks
  // follows the same branch, and either preference falls back to the other network's video.
  const std::string n = config ? config->VideoNetwork() : std::string(StringValues::secondNetwork);
  const bool firstLoaded = rewardBasedVideo && rewardBasedVideo->IsLoaded();
  if (n == StringValues::firstNetwork) {
    if (firstLoaded) ShowVideoAds(std::move(action), std::move(finished));
    else if (SecondReady()) ShowSecondNetworkVideo(std::move(action), std::move(finished));
    else nothing();
  } else if (n == StringValues::secondNetwork || n == StringValues::both) {
    if (SecondReady()) ShowSecondNetworkVideo(std::move(action), std::move(finished));
    else if (firstLoaded) ShowVideoAds(std::move(action), std::move(finished));
    else nothing();
  } else {
    eng::LogDebug("Ads: video_network \"", n, "\" serves no video");
    nothing();
  }
}

// Callers make sure video_ is empty first; overwriting a running show would drop its finished
// callback. Everything is set up before the network's Show, so a report made during that call
// finds its show.
void Ads::BeginVideo(Source source, std::function<void()> action, std::function<void(bool)> finished) {
  onVideoReward = std::move(action);
  focusByVideoAds = true;
  VideoShow show;
  show.id = ++lastShowId_;
  show.source = source;
  show.finished = std::move(finished);
  const std::uint64_t id = show.id;
  show.timeout = timers_.After(kShowTimeoutSeconds, [this, id] {
    if (!video_ || video_->id != id) return;
    eng::LogWarning("Ads: the rewarded video did not end in time");
    // A video closed at 89.5 s is still waiting for its reward when the timeout comes at 90 s. Its
    // pause is already undone, and a second resume could undo an interstitial's pause.
    if (!video_->closed) ResumeGame();
    EndVideo(id);
    if (overlay_) overlay_->CloseVideo();
  });
  video_ = std::move(show);
  PauseGame();
}

void Ads::ShowVideoAds(std::function<void()> action, std::function<void(bool)> finished) {
  if (video_) {
    if (finished) finished(false);
    return;
  }
  if (!rewardBasedVideo) rewardBasedVideo = &first_->rewardBasedVideo();
  if (rewardBasedVideo->IsLoaded()) {
    BeginVideo(Source::First, std::move(action), std::move(finished));
    StartFirstVideoShow();
    return;
  }
  // Not loaded: ask for one and look again at once and every 0.5 s, four looks in all.
  onVideoReward = std::move(action);
  focusByVideoAds = true;
  rewardBasedVideo->LoadAd(videoUnitId);
  LookForLoadedVideo(0, std::move(finished));
}

void Ads::LookForLoadedVideo(int look, std::function<void(bool)> finished) {
  // That show's BeginVideo has replaced onVideoReward with its own action, so this request just
  // reports that nothing was rewarded.
  if (video_) {  // another show started meanwhile
    if (finished) finished(false);
    return;
  }
  if (rewardBasedVideo->IsLoaded()) {
    BeginVideo(Source::First, std::exchange(onVideoReward, nullptr), std::move(finished));
    StartFirstVideoShow();
    return;
  }
  // Looks are numbered from 0, half a second apart: look 3, at 1.5 s, is the last, since 3 + 1
  // reaches kLoadChecks.
  if (look + 1 >= kLoadChecks) {
    if (finished) finished(false);
    return;
  }
  timers_.After(kLoadCheckSeconds, [this, look, finished = std::move(finished)]() mutable {
    LookForLoadedVideo(look + 1, std::move(finished));
  });
}

void Ads::StartFirstVideoShow() {
  // Clears any mark left from before, so that this show has to earn its own reward.
  canCallRewardActionWhenCloseVideoAd = false;
  rewardBasedVideo->Show();
}

void Ads::OnFirstVideoRewarded() {
  if (!video_ || video_->source != Source::First || video_->granted) {
    ++rewardsRefused_;
    eng::LogWarning("Ads: a reward reported after its video had ended was refused");
    return;
  }
  // Marks the reward without paying it; the timer started by OnFirstVideoClosed pays. video_
  // outlives the close by that delay, so a report in between is still accepted.
  canCallRewardActionWhenCloseVideoAd = true;
}

void Ads::OnFirstVideoClosed() {
  if (video_ && video_->source == Source::First && !video_->closed) {
    // The game resumes now, but video_ stays until the delay is over. After a close at 10 s, a
    // reward reported at 10.4 s is paid at 11 s, followed by finished(true).
    video_->closed = true;
    ResumeGame();
    const std::uint64_t id = video_->id;
    // The reward may be reported just after the close: it counts if it came within this second.
    timers_.After(kRewardDelaySeconds, [this, id] {
      if (!video_ || video_->id != id) return;
      if (canCallRewardActionWhenCloseVideoAd) GrantReward();
      EndVideo(id);
    });
  }
  timers_.After(0, [this] { ReloadRewardedVideo(); });
}

void Ads::OnFirstVideoFailedToShow() {
  if (video_ && video_->source == Source::First && !video_->closed) {
    eng::LogWarning("Ads: the rewarded video could not be shown");
    ResumeGame();
    EndVideo(video_->id);
  }
  timers_.After(0, [this] { ReloadRewardedVideo(); });
}

void Ads::ShowSecondNetworkVideo(std::function<void()> action, std::function<void(bool)> finished) {
  if (video_ || !SecondReady()) {
    if (finished) finished(false);
    return;
  }
  BeginVideo(Source::Second, std::move(action), std::move(finished));
  // The id is read before Show, as a result reported during that call would already have emptied
  // video_.
  const std::uint64_t id = video_->id;
  second_->Show([this, id](ShowResult r) { OnSecondResult(id, r); });
}

void Ads::OnSecondResult(std::uint64_t id, ShowResult result) {
  // If show 3 timed out and show 4 is running, a late result for 3 is turned away here and leaves
  // 4 untouched.
  if (!video_ || video_->id != id || video_->closed) {
    if (result == ShowResult::Finished) {
      ++rewardsRefused_;
      eng::LogWarning("Ads: a reward reported after its video had ended was refused");
    }
    return;
  }
  video_->closed = true;
  ResumeGame();
  if (result == ShowResult::Finished) GrantReward();
  EndVideo(id);
}

void Ads::GrantReward() {
  if (!video_ || video_->granted) return;
  // Set before the action runs, so a repeated call from within it cannot pay twice.
  video_->granted = true;
  if (auto fn = std::exchange(onVideoReward, nullptr)) fn();
}

// Does not resume game time; callers do that first, unless the close already has.
void Ads::EndVideo(std::uint64_t id) {
  if (!video_ || video_->id != id) return;
  timers_.Cancel(video_->timeout);
  // The show is moved out and video_ emptied before finished is called, so that callback can start
  // the next video.
  VideoShow ended = std::move(*video_);
  video_.reset();
  canCallRewardActionWhenCloseVideoAd = false;
  if (ended.finished) ended.finished(ended.granted);
}
