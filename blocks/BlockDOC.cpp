#include "blocks/BlockDOC.h"

#include "blocks/BlockNGANG.h"

void BlockDOC::OnSpawned() {
  BlockSpecial::OnSpawned();
  SetBlockType(::BlockType::DOC);
  gameObject->localScale = eng::Vec3::One();
}

void BlockDOC::ActiveSpecialSkill(bool merge) { rocket::Fire(*this, ::BlockType::DOC, merge); }

void BlockDOC::OnHitSpecialEffect(Cell* cellEffect) { rocket::Hit(*this, ::BlockType::DOC, cellEffect); }
