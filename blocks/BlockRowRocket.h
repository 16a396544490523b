#pragma once
// The horizontal rocket: clears its row, or a cross with the specials beside it.
#include "blocks/BlockSpecial.h"

// The horizontal rocket (ROW_ROCKET), left by a tapped group of five blocks.
class BlockRowRocket : public BlockSpecial {
 public:
  void OnSpawned() override;
  void ActiveSpecialSkill(bool merge) override;
  void OnHitSpecialEffect(Cell* cellEffect) override;
};

namespace rocket {
// Firing and being hit, shared by both rockets: `kind` is the rocket's own kind.
void Fire(BlockSpecial& r, ::BlockType kind, bool merge);
void Hit(BlockSpecial& r, ::BlockType kind, Cell* cellEffect);
}  // namespace rocket
