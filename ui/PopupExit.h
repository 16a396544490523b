#pragma once
// Asks whether to leave the game; leaving stores the save record first.
#include "ui/PopupBase.h"

class PopupExit : public PopupBase {
 public:
  static constexpr float kHideTime = 0.3f;
  void Awake() override;
  void Close() override;
  void Exit();
};
