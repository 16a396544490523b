#pragma once
// The advertising calls the board and the popups make, implemented by the service layer and
// registered for its world. Without a service hub: no video is ready, no interstitial is shown and
// a continuation runs at once.
#include <functional>
#include <string_view>

#include "engine/GameLocals.h"
#include "engine/World.h"

class AdsService {
 public:
  virtual ~AdsService() = default;

  // A rewarded video is ready; when none is, the no-video dialog is shown before answering false.
  virtual bool haveReadyVideoAds() = 0;
  // `action` runs once if the player earned the reward, and never otherwise.
  virtual void ShowReadyVideoAds(std::string_view screen, std::function<void()> action) = 0;
  virtual bool haveReadyInterstitial() = 0;
  // `onClose` runs exactly once: when the interstitial has closed, or at once if none is shown.
  virtual void ShowReadyInterstitial(std::function<void()> onClose) = 0;
  virtual void ShowBanner() = 0;
  // A full-screen ad (interstitial or video) is on screen: the game's own controls wait.
  virtual bool adOnScreen() const { return false; }

  static void Register(const eng::World* world, AdsService* ads) {
    if (world) world->locals().SetInstance<AdsService>(ads);
  }
  static void Unregister(const eng::World* world, const AdsService* ads) {
    if (world) world->locals().ClearInstance<AdsService>(ads);
  }
  static AdsService* Of(const eng::World* world) {
    return world ? world->locals().Instance<AdsService>() : nullptr;
  }
  // The advertising of the current world (a stand-in that shows nothing when none is registered).
  static AdsService& Current();
};

namespace detail {
class NoAds final : public AdsService {
 public:
  bool haveReadyVideoAds() override { return false; }
  void ShowReadyVideoAds(std::string_view, std::function<void()>) override {}
  bool haveReadyInterstitial() override { return false; }
  void ShowReadyInterstitial(std::function<void()> onClose) override {
    if (onClose) onClose();
  }
  void ShowBanner() override {}
};
}  // namespace detail

inline AdsService& AdsService::Current() {
  if (auto* a = AdsService::Of(eng::World::current())) return *a;
  static detail::NoAds none;
  return none;
}
