#include "blocks/SpecialRegistration.h"

#include <mutex>

#include "blocks/BlockBomb.h"
#include "blocks/BlockDOC.h"
#include "blocks/BlockNGANG.h"
#include "blocks/BlockRainbow.h"
#include "blocks/BombBigEffect.h"
#include "blocks/DOCEffect.h"
#include "blocks/Laser.h"
#include "engine/Pool.h"

void RegisterSpecialComponents() {
  static std::once_flag once;
  std::call_once(once, [] {
    eng::RegisterComponent<BlockNGANG>("BlockNGANG");
    eng::RegisterComponent<BlockDOC>("BlockDOC");
    eng::RegisterComponent<BlockBomb>("BlockBomb");
    eng::RegisterComponent<BlockRainbow>("BlockRainbow");
    eng::RegisterComponent<Laser>("Laser");
    eng::RegisterComponent<NGANGEffect>("NGANGEffect");
    eng::RegisterComponent<DOCEffect>("DOCEffect");
    eng::RegisterComponent<BombEffect>("BombEffect");
    eng::RegisterComponent<BombBigEffect>("BombBigEffect");
    BlockBase::SetSkills(SpecialSkills());
  });
}
