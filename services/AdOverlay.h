#pragma once
// What the stand-in networks show in the window, in screen space above everything: a banner strip
// at the bottom, a full-screen interstitial with a close button, and a rewarded "video" that counts
// down and can be watched to the end (then closed) or skipped. It runs on real time, so it goes
// on while the game's time is paused. While a full-screen ad is up it is drawn over every popup
// and the window's fade, and its panel takes every touch.
#include <functional>
#include <string>
#include <string_view>

#include "engine/GameObject.h"

namespace eng {
class Button;
class TextRenderer;
class Image;
}  // namespace eng

class AdOverlay {
 public:
  // Above the popups (2000) and the window fade (3000): an ad is never hidden by what opened it.
  static constexpr int kCanvasOrder = 5000;
  // The banner stays where the game's screens expect it: over the windows, under the popups.
  static constexpr int kBannerCanvasOrder = 900;
  static constexpr float kBannerHeight = 100;  // logical pixels

  explicit AdOverlay(eng::GameObject* parent);

  void ShowBanner();
  void HideBanner();
  bool bannerVisible() const;

  void ShowInterstitial(std::function<void()> onClosed);
  // What the close buttons do; also used when a show is ended for taking too long, so the network
  // hears the close as if the player had pressed it.
  void CloseInterstitial();
  void CloseVideo();
  // `onWatched` when the countdown has run out; `onClosed(watchedToEnd)` when the player closes it.
  void ShowVideo(float seconds, std::function<void()> onWatched, std::function<void(bool)> onClosed);
  void Update(double realDelta);

  bool interstitialShowing() const;
  bool videoShowing() const;
  eng::Button* interstitialCloseButton() const { return interstitialClose_; }
  eng::Button* videoButton() const { return videoButton_; }
  const std::string& videoButtonText() const;
  const std::string& countdownText() const;

  // Told when a full-screen ad shows or goes: "interstitial open", "interstitial closed",
  // "video open", "video watched", "video closed" (the screen trace of the game listens).
  std::function<void(std::string_view event)> observer;

 private:
  void Build();
  void Tell(std::string_view event) const;
  eng::GameObject* parent_;
  eng::GameObject* root_ = nullptr;
  eng::GameObject* banner_ = nullptr;
  eng::GameObject* interstitial_ = nullptr;
  eng::GameObject* video_ = nullptr;
  eng::Button* interstitialClose_ = nullptr;
  eng::Button* videoButton_ = nullptr;
  eng::TextRenderer* videoButtonLabel_ = nullptr;
  eng::TextRenderer* countdown_ = nullptr;
  std::function<void()> onInterstitialClosed_, onWatched_;
  std::function<void(bool)> onVideoClosed_;
  double videoLeft_ = 0;
  bool watched_ = false;
};
