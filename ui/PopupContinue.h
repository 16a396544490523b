#pragma once
// The continue offer after a first loss: 8 more moves for a rewarded video, with a five-step
// countdown. A reward that arrives after the offer has closed (the countdown ran out, or the
// player gave up) is refused: the lose popup is already on its way.
#include <memory>

#include "engine/Components.h"
#include "ui/PopupBase.h"

class GameplayControl;

class PopupContinue : public PopupBase {
 public:
  static constexpr int kCountDownStart = 5;
  static constexpr float kFirstStepDelay = 1.0f;
  static constexpr float kStepSeconds = 1.0f;
  static constexpr float kStepPause = 0.2f;
  static constexpr int kExtraMoves = 8;
  static constexpr int kExtraBombMoves = 8;
  static constexpr float kHideTime = 0.3f;
  static constexpr float kInterstitialDelay = 0.25f;

  eng::Image* iCountdownAmount = nullptr;
  eng::TextRenderer* tCountDown = nullptr;
  int countDown = 0;
  int CountDown() const { return countDown; }
  void SetCountDown(int value);

  void Awake() override;
  void OnEnable() override;
  void OnDisable() override;

  void MoreMove();
  void OnAddMoreMove();
  void Close() override;

  bool offerOpen() const { return offer_ != nullptr; }

 private:
  eng::Routine CountDownCrt();
  void EndOffer();
  eng::RoutineHandle countDownCrt_;
  // Alive while the offer is open; a reward holds a weak reference to it.
  std::shared_ptr<bool> offer_;
};
