#pragma once
// Out of lives: asks whether to watch a video for a life before any video plays. Watch offers the
// video (or the no-video popup when none is ready); Not now closes.
#include "ui/PopupBase.h"

class PopupWatchForHeart : public PopupBase {
 public:
  static constexpr float kHideTime = 0.3f;
  void Awake() override;
  void Close() override;  // not now
  void Watch();
};
