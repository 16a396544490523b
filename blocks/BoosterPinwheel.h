#pragma once
// The pinwheel booster: grows in the middle of the board, spins, and shuffles the board; the
// tapped cell only places the tap.
#include "blocks/BoosterBase.h"

class BoosterPinwheel : public BoosterBase {
 public:
  eng::GameObject* effect = nullptr;  // the spinning wheel

  void Awake() override;

 protected:
  void Play() override;

 private:
  void Grown();
};
