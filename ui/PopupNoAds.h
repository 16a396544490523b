#pragma once
// "No video is ready": shown whenever the player asks for a rewarded video (the gift, extra moves,
// a life, a booster) and no network has one. GameManager::ShowNoAds opens it.
#include "ui/PopupBase.h"

class PopupNoAds : public PopupBase {
 public:
  static constexpr float kHideTime = 0.3f;
  void Awake() override;
  void Close() override;
};
