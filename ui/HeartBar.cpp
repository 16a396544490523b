/*
 * Shows the lives and the wait for the next one by listening to events: Awake finds the texts,
 * Start subscribes to the heart count and the HeartTime countdown, and the handlers rewrite the
 * texts. The destructor takes the subscriptions back. The button goes through MoreHeart, which
 * does nothing on a full stock, asks first at zero lives, and otherwise goes straight to the
 * video, whose callback opens the reward popup.
 */
#include "ui/HeartBar.h"

#include <cstdio>

#include "core/AdsService.h"
#include "core/GameManager.h"
#include "engine/World.h"
#include "ui/PopupManager.h"
#include "ui/SoundManager.h"
#include "ui/TimeCounter.h"
#include "ui/UiButtons.h"

HeartBar::~HeartBar() { Unsubscribe(); }

// The handlers capture this bar, so they must be gone before it is. The flag skips a bar whose
// Start did not run and makes a second call do nothing.
void HeartBar::Unsubscribe() {
  if (!subscribed_) return;
  subscribed_ = false;
  GameManager::OnHeartChanged().Remove(heartToken_);
  // The counter's module goes with the counter: only touch it while that still lives.
  if (heartTimeCounter && counter_ && TimeCounter::instance() == counter_) {
    heartTimeCounter->onCounter.Remove(counterToken_);
    heartTimeCounter->onCountComplete.Remove(completeToken_);
  }
}

void HeartBar::Awake() {
  tHeartAmount = FindComponent<eng::TextRenderer>(gameObject, "tHeartAmount");
  tTimeCount = FindComponent<eng::TextRenderer>(gameObject, "tTimeCount");
  if (gameObject->Find("bMoreHeart")) BindButton(gameObject, "bMoreHeart", [this] { OnClickMoreHeart(); });
}

void HeartBar::Start() {
  heartToken_ = GameManager::OnHeartChanged().Add([this] { OnHeartChanged(); });
  subscribed_ = true;
  counter_ = TimeCounter::instance();
  heartTimeCounter = TimeCounter::Get(CountDownName::HeartTime);
  if (heartTimeCounter) {
    counterToken_ = heartTimeCounter->onCounter.Add([this] { OnHeartCounter(); });
    completeToken_ = heartTimeCounter->onCountComplete.Add([this] { OnHeartCounterComplete(); });
  } else {
    eng::LogWarning("HeartBar: no HeartTime counter; the time is not shown");
  }
  // Fills both texts now, so they are right before the first event arrives.
  OnHeartCounter();
  OnHeartChanged();
}

void HeartBar::OnEnable() { OnHeartChanged(); }

void HeartBar::OnHeartChanged() {
  if (tHeartAmount) tHeartAmount->text = std::to_string(GameManager::HeartCount());
}

void HeartBar::OnHeartCounterComplete() { OnHeartChanged(); }

void HeartBar::OnHeartCounter() {
  if (!tTimeCount) return;
  const int left = heartTimeCounter ? heartTimeCounter->countValue : 0;
  tTimeCount->text = left <= 0 ? "Full" : SecsToTimeText(left);
}

// 75 gives "01:15"; a negative count is shown as "00:00".
std::string HeartBar::SecsToTimeText(int secs) {
  if (secs < 0) secs = 0;
  char buf[32];
  std::snprintf(buf, sizeof buf, "%02d:%02d", secs / 60, secs % 60);
  return buf;
}

void HeartBar::OnClickMoreHeart() {
  SoundManager::PlaySound(AudioClipType::S_CLICK);
  MoreHeart();
}

void HeartBar::MoreHeart() {
  const int hearts = GameManager::HeartCount();
  if (hearts == kMaxHeartCount) return;  // not even the no-video dialog
  // With no life left the player came for a level, not for a video: ask before one plays.
  if (hearts <= 0) {
    PopupManager::ShowPopup(PopupName::POPUP_WATCH_FOR_HEART, 0);
    return;
  }
  WatchVideoForHeart();
}

// The callback captures nothing and calls a static method, so it does not depend on this bar still
// existing when the video ends.
void HeartBar::WatchVideoForHeart() {
  if (AdsService::Current().haveReadyVideoAds())
    AdsService::Current().ShowReadyVideoAds("HeartBar", [] { OnAddMoreHeart(); });
}

void HeartBar::OnAddMoreHeart() { PopupManager::ShowPopup(PopupName::POPUP_MORE_HEART, 0); }
