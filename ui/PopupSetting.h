#pragma once
// The settings popup of the map: sound and music switches, and the way to the rating and exit
// popups.
#include "engine/Components.h"
#include "ui/PopupBase.h"

class PopupSetting : public PopupBase {
 public:
  static constexpr float kHideTime = 0.3f;
  ~PopupSetting() override;
  void Awake() override;
  void Close() override;
  void Exit();
  void Rate();

 private:
  eng::Image* soundButton_ = nullptr;
  eng::Image* musicButton_ = nullptr;
};
