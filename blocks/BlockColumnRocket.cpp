/*
 * Acts as the column variant of the shared rocket functions, which do both the firing and the hit;
 * spawning resets type and scale.
 */
#include "blocks/BlockColumnRocket.h"

#include "blocks/BlockRowRocket.h"

void BlockColumnRocket::OnSpawned() {
  BlockSpecial::OnSpawned();
  SetBlockType(::BlockType::COLUMN_ROCKET);
  gameObject->localScale = eng::Vec3::One();
}

void BlockColumnRocket::ActiveSpecialSkill(bool merge) { rocket::Fire(*this, ::BlockType::COLUMN_ROCKET, merge); }

void BlockColumnRocket::OnHitSpecialEffect(Cell* cellEffect) {
  rocket::Hit(*this, ::BlockType::COLUMN_ROCKET, cellEffect);
}
