#pragma once
// One booster slot of the play screen: a booster with the uses left, a lock, or the offer of a
// rewarded video that fills the slot with a random booster. Tapping it selects its booster for the
// next cell tap, cancels the selection, or plays the video. Selected, it draws over the dimming
// that covers the rest of the screen.
#include <optional>

#include "blocks/BoosterDatabase.h"
#include "engine/Components.h"
#include "engine/GameObject.h"

class BoosterItem : public eng::Behaviour {
 public:
  static constexpr int kSelectedOrder = 100;  // over the dimming
  static constexpr float kIconHeight = 70;
  static constexpr float kDimAlpha = 0.8f;
  static constexpr float kDimFadeTime = 0.3f;

  eng::Canvas* canvas = nullptr;
  eng::GameObject* oBooster = nullptr;
  eng::GameObject* oLock = nullptr;
  eng::GameObject* oViewAd = nullptr;
  eng::Image* iBoosterIcon = nullptr;
  eng::TextRenderer* tAmount = nullptr;
  int baseSortingOrder = 0;  // the canvas's order when nothing overrides it
  // The gift of the map's box waits here; it counts as opened once a level starts with it.
  bool holdsMapGift = false;

  int Amount() const { return _amount; }
  void SetAmount(int amount);
  // A copy: the catalogue's list is shuffled in place by every random draw.
  const std::optional<BoosterDatabaseModule>& Booster() const { return _booster; }
  void SetBooster(const std::optional<BoosterDatabaseModule>& booster);
  BoosterItemStatus Status() const { return _status; }
  void SetStatus(BoosterItemStatus status);
  // The slot is filled with `booster` (its icon and amount) and shows it.
  void Give(const BoosterDatabaseModule& booster);

  void OnClick();            // the slot's button
  void OnViewAdCompleted();  // the reward of the slot's video

  void Awake() override;

 private:
  int _amount = 0;
  BoosterItemStatus _status = BoosterItemStatus::LOCK;
  std::optional<BoosterDatabaseModule> _booster;
};
