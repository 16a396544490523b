#pragma once
// The hammer booster: grows over the target cell, trembles, swings down and clears the block it
// lands on as a tap would (a normal block hits its neighbours; a special goes without firing).
#include "blocks/BoosterBase.h"

class BoosterHammer : public BoosterBase {
 public:
  eng::GameObject* sprite = nullptr;      // the hammer
  eng::GameObject* dampEffect = nullptr;  // the impact

  void Awake() override;

 protected:
  void Play() override;

 private:
  void Swing();
  void Land();
};
