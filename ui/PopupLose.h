#pragma once
// The lose popup: the life breaks (it stays spent); close leads to the map, replay to the map and
// then the level popup again.
#include <string>

#include "engine/Components.h"
#include "ui/PopupBase.h"

class PopupLose : public PopupBase {
 public:
  static constexpr float kBreakDelay = 0.8f;
  eng::GameObject* heartBreakEffect = nullptr;
  eng::SpriteRenderer* iHeart = nullptr;
  std::string sprHeart = "ui_heart", sprHeartBroken = "ui_heart_broken";

  void Awake() override;
  void OnEnable() override;
  void OnDisable() override;

  void Replay();
  void Close() override;
};
