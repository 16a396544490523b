#pragma once
// Shows the booster the map's gift box (or a booster slot's video) gave.
#include <string>

#include "core/RewardedBoosterView.h"
#include "engine/Components.h"
#include "board/TapLock.h"
#include "ui/PopupBase.h"

class PopupRewardedBooster : public PopupBase, public RewardedBoosterView {
 public:
  eng::SpriteRenderer* iBoosterIcon = nullptr;
  eng::TextRenderer* tName = nullptr;

  void Awake() override;
  void OnDisable() override;  // hidden: its lock on taps goes with it
  void OnEnable() override;
  void Close() override;

  // The booster to show: its sprite (the catalogue entry's `spr`) and amount.
  void SetBooster(const std::string& sprite, int amount);
  void ShowRewardedBooster(const std::string& sprite, int amount) override { SetBooster(sprite, amount); }
  const std::string& boosterSprite() const { return sprite_; }

 private:
  void ShowIcon();
  std::string sprite_;
  TapLock tapLock_;  // held while shown
};
