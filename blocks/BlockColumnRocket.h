#pragma once
// The vertical rocket: clears its column, or a cross with the specials beside it.
#include "blocks/BlockSpecial.h"

// The vertical rocket (COLUMN_ROCKET), left by a tapped group of six blocks.
class BlockColumnRocket : public BlockSpecial {
 public:
  void OnSpawned() override;
  void ActiveSpecialSkill(bool merge) override;
  void OnHitSpecialEffect(Cell* cellEffect) override;
};
