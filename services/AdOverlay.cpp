/*
 * Draws the ads as panels of plain shapes and text, and reports their course to the caller's
 * callbacks and the observer. Build makes the panels, hidden, at the first show; showing then only
 * switches them on. Update counts a video down, and at zero marks it watched and calls onWatched.
 * The close buttons use CloseInterstitial and CloseVideo, which hide the panel, tell the observer
 * and call the close callback, in that order.
 */
#include "services/AdOverlay.h"

#include <cmath>

#include "engine/Components.h"
#include "engine/Draw.h"
#include "engine/World.h"

namespace {

eng::GameObject* Panel(eng::World& w, const char* name, eng::GameObject* parent, eng::Vec3 pos, eng::Vec2 size,
                       eng::Color color, float corner = 0) {
  auto* go = w.Create(name, parent);
  go->localPosition = pos;
  auto* img = go->AddComponent<eng::Image>();
  img->size = size;
  img->color = color;
  img->cornerRadius = corner;
  return go;
}

eng::TextRenderer* Label(eng::World& w, const char* name, eng::GameObject* parent, eng::Vec3 pos, float height,
                         const std::string& text) {
  auto* go = w.Create(name, parent);
  go->localPosition = pos;
  auto* t = go->AddComponent<eng::TextRenderer>();
  t->text = text;
  t->fontSize = height;
  t->color = eng::Color::White();
  return t;
}

// The text getters return references, so before Build they need an object that outlives the call.
const std::string kEmpty;

}  // namespace

AdOverlay::AdOverlay(eng::GameObject* parent) : parent_(parent) {}

void AdOverlay::Build() {
  // Every show calls Build, so this keeps a second set of panels from being made.
  if (root_) return;
  eng::World& w = parent_->world();
  root_ = w.Create("AdOverlay", parent_);
  root_->AddComponent<eng::Canvas>()->sortingOrder = kCanvasOrder;

  const float bottom = -eng::kLogicalHeight / 2;
  // The origin is the screen's middle and the strip is placed by its centre: at 100 high it sits
  // 50 above the bottom edge.
  banner_ = Panel(w, "Banner", root_, {0, bottom + kBannerHeight / 2}, {eng::kLogicalWidth, kBannerHeight},
                  {0.16f, 0.2f, 0.3f, 1});
  // Its own canvas gives the banner order 900 in place of the root's 5000.
  banner_->AddComponent<eng::Canvas>()->sortingOrder = kBannerCanvasOrder;
  Label(w, "Text", banner_, {0, 0}, 30, "Advertisement");
  banner_->SetActive(false);

  const eng::Vec2 full{eng::kLogicalWidth, eng::kLogicalHeight};
  interstitial_ = Panel(w, "Interstitial", root_, {0, 0}, full, {0.08f, 0.1f, 0.16f, 0.97f});
  Label(w, "Title", interstitial_, {0, 120}, 60, "Advertisement");
  Label(w, "Body", interstitial_, {0, 20}, 32, "Your game goes on in a moment.");
  // A corner radius of 45 on a 90 by 90 panel makes a circle.
  auto* close = Panel(w, "Close", interstitial_, {300, 570}, {90, 90}, {0.9f, 0.9f, 0.9f, 1}, 45);
  Label(w, "Text", close, {0, 0}, 50, "X")->color = {0.1f, 0.1f, 0.1f, 1};
  interstitialClose_ = close->AddComponent<eng::Button>();
  interstitialClose_->onClick.Add([this] { CloseInterstitial(); });
  interstitial_->SetActive(false);

  video_ = Panel(w, "Video", root_, {0, 0}, full, {0.05f, 0.06f, 0.1f, 0.98f});
  Label(w, "Title", video_, {0, 260}, 56, "Rewarded video");
  countdown_ = Label(w, "Countdown", video_, {0, 40}, 160, "");
  auto* button = Panel(w, "Button", video_, {0, -420}, {320, 100}, {0.95f, 0.7f, 0.2f, 1}, 30);
  videoButtonLabel_ = Label(w, "Text", button, {0, 0}, 44, "Skip");
  videoButton_ = button->AddComponent<eng::Button>();
  videoButton_->onClick.Add([this] { CloseVideo(); });
  video_->SetActive(false);
}

void AdOverlay::ShowBanner() {
  Build();
  banner_->SetActive(true);
}

void AdOverlay::HideBanner() {
  if (banner_) banner_->SetActive(false);
}

bool AdOverlay::bannerVisible() const { return banner_ && banner_->activeSelf(); }
bool AdOverlay::interstitialShowing() const { return interstitial_ && interstitial_->activeSelf(); }
bool AdOverlay::videoShowing() const { return video_ && video_->activeSelf(); }
const std::string& AdOverlay::videoButtonText() const { return videoButtonLabel_ ? videoButtonLabel_->text : kEmpty; }
const std::string& AdOverlay::countdownText() const { return countdown_ ? countdown_->text : kEmpty; }

void AdOverlay::Tell(std::string_view event) const {
  if (observer) observer(event);
}

void AdOverlay::ShowInterstitial(std::function<void()> onClosed) {
  Build();
  onInterstitialClosed_ = std::move(onClosed);
  interstitial_->SetActive(true);
  interstitial_->SetAsLastSibling();
  Tell("interstitial open");
}

void AdOverlay::CloseInterstitial() {
  if (!interstitialShowing()) return;
  interstitial_->SetActive(false);
  Tell("interstitial closed");
  // The callback is taken out before it runs, so it is called once and may open the next
  // interstitial without losing the new callback.
  if (auto fn = std::exchange(onInterstitialClosed_, nullptr)) fn();
}

void AdOverlay::ShowVideo(float seconds, std::function<void()> onWatched, std::function<void(bool)> onClosed) {
  Build();
  onWatched_ = std::move(onWatched);
  onVideoClosed_ = std::move(onClosed);
  videoLeft_ = seconds;
  watched_ = false;
  countdown_->text = std::to_string(static_cast<int>(std::ceil(seconds)));
  videoButtonLabel_->text = "Skip";
  video_->SetActive(true);
  video_->SetAsLastSibling();
  Tell("video open");
}

void AdOverlay::Update(double realDelta) {
  // Once watched, the video waits to be closed; without the second test the observer would hear
  // "video watched" at every update.
  if (!videoShowing() || watched_) return;
  videoLeft_ -= realDelta;
  if (videoLeft_ > 0) {
    // Rounded up, so 4.2 seconds left shows 5, and 0 appears only at the end.
    countdown_->text = std::to_string(static_cast<int>(std::ceil(videoLeft_)));
    return;
  }
  // Set before onWatched runs, so a close from inside it already reports true.
  watched_ = true;
  countdown_->text = "0";
  videoButtonLabel_->text = "Close";
  Tell("video watched");
  if (auto fn = std::exchange(onWatched_, nullptr)) fn();
}

void AdOverlay::CloseVideo() {
  if (!videoShowing()) return;
  video_->SetActive(false);
  // A skipped video never calls onWatched, so the callback and what it captured are dropped here.
  onWatched_ = nullptr;
  Tell("video closed");
  if (auto fn = std::exchange(onVideoClosed_, nullptr)) fn(watched_);
}
