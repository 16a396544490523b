#pragma once
// The pause popup of the play screen: continue, replay or home. Leaving the level from here costs
// the life (the lost-life popup follows).
#include "board/TapLock.h"
#include "ui/PopupBase.h"

class PopupLoseHeart;

class PopupPause : public PopupBase {
 public:
  void Awake() override;
  void OnDisable() override;  // hidden: its lock on taps goes with it
  void OnEnable() override;

  void Close() override;  // continue
  void Replay();
  void Home();
  // The back key: as continue, without the click.
  void ResumeFromBackKey();

  // The lost-life popup that follows, and the choice handed to it (replay: back to the level
  // popup after the map).
  PopupLoseHeart* popupLoseHeartControl = nullptr;
  bool isReplay = false;

 private:
  void Resume();
  void Leave(bool replay);
  void ShowInterstitial();
  TapLock tapLock_;  // held while shown
};
