#pragma once
// The bomb: clears the 3 by 3 square around it, more with the specials beside it.
#include "blocks/BlockSpecial.h"

// The bomb (BOMB), left by a tapped group of seven to nine blocks.
class BlockBomb : public BlockSpecial {
 public:
  void OnSpawned() override;
  void ActiveSpecialSkill(bool merge) override;
  void OnHitSpecialEffect(Cell* cellEffect) override;
  // The swelling of a bomb that has absorbed another bomb.
  void BigBombEffect();
};
