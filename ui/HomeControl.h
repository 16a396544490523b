#pragma once
// The home window: a loading bar that fills once at start and then opens the level map.
#include "engine/GameObject.h"

namespace eng { class Image; }

class HomeControl : public eng::Behaviour {
 public:
  static constexpr float kStartWait = 0.5f;
  static constexpr float kFillTime = 1.0f;

  eng::Image* iLoading = nullptr;  // child "Loading/Fill": its fill amount is the bar

  void Awake() override;
  void Start() override;

 private:
  eng::Routine LoadingCrt();
};
