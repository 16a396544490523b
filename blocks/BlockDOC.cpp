/*
 * Behaves as a column rocket under its own class, passing firing and hits to the shared rocket
 * functions with COLUMN_ROCKET.
 */
#include "blocks/BlockDOC.h"

#include "blocks/BlockNGANG.h"

void BlockDOC::OnSpawned() {
  BlockSpecial::OnSpawned();
  SetBlockType(::BlockType::COLUMN_ROCKET);
  gameObject->localScale = eng::Vec3::One();
}

void BlockDOC::ActiveSpecialSkill(bool merge) { rocket::Fire(*this, ::BlockType::COLUMN_ROCKET, merge); }

void BlockDOC::OnHitSpecialEffect(Cell* cellEffect) { rocket::Hit(*this, ::BlockType::COLUMN_ROCKET, cellEffect); }
