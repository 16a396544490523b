#pragma once
// The big blast of two bombs: the bomb blast, reaching the edge of the 7 by 7 square.
#include "blocks/BombEffect.h"

// The blast effect of two bombs fired together.
class BombBigEffect : public BombEffect {
 public:
  BombBigEffect() {
    radius = 3.8f;
    growTime = 0.5f;
    lifeTime = 1.2f;
  }
};
