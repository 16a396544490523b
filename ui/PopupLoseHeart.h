#pragma once
// Shown after the player left a level from the pause popup: the hearts of the stock before the
// level, then one of them breaks.
#include <string>
#include <vector>

#include "engine/Components.h"
#include "ui/PopupBase.h"

class PopupLoseHeart : public PopupBase {
 public:
  static constexpr float kBreakDelay = 1.2f;
  static constexpr float kNextDelay = 1.1f;
  static constexpr float kHideTime = 0.3f;

  bool isReplay = false;  // set by the pause popup: the level popup opens again after the map
  std::string sprHeart = "ui_heart", sprHeartBroken = "ui_heart_broken";
  std::vector<eng::Image*> listHearts;
  int heartCount = 0;
  eng::GameObject* buttonNext = nullptr;

  void Awake() override;
  void OnEnable() override;
  void Close() override;

  // Shows `count` whole hearts; the images at or beyond it show the broken heart.
  void ShowHearts(int count);
};
