#pragma once
// What the stand-in networks show in the window, in screen space above everything: a banner strip
// at the bottom, a full-screen interstitial with a close button, and a rewarded "video" that counts
// down and can be watched to the end (then closed) or skipped. It runs on real time, so it goes
// on while the game's time is paused.
#include <functional>
#include <string>

#include "engine/GameObject.h"

namespace eng {
class Button;
class TextRenderer;
class Image;
}  // namespace eng

class AdOverlay {
 public:
  static constexpr int kCanvasOrder = 900;
  static constexpr float kBannerHeight = 100;  // logical pixels

  explicit AdOverlay(eng::GameObject* parent);

  void ShowBanner();
  void HideBanner();
  bool bannerVisible() const;

  void ShowInterstitial(std::function<void()> onClosed);
  // `onWatched` when the countdown has run out; `onClosed(watchedToEnd)` when the player closes it.
  void ShowVideo(float seconds, std::function<void()> onWatched, std::function<void(bool)> onClosed);
  void Update(double realDelta);

  bool interstitialShowing() const;
  bool videoShowing() const;
  eng::Button* interstitialCloseButton() const { return interstitialClose_; }
  eng::Button* videoButton() const { return videoButton_; }
  const std::string& videoButtonText() const;
  const std::string& countdownText() const;

 private:
  void Build();
  void CloseInterstitial();
  void PressVideoButton();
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
