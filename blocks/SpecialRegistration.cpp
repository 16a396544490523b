/*
 * Registers the special blocks and their effects by name and hands BlockBase the skill table it
 * forwards to, all under one call_once.
 */
#include "blocks/SpecialRegistration.h"

#include <mutex>

#include "blocks/BlockBomb.h"
#include "blocks/BlockColumnRocket.h"
#include "blocks/BlockRowRocket.h"
#include "blocks/BlockRainbow.h"
#include "blocks/BombBigEffect.h"
#include "blocks/ColumnRocketEffect.h"
#include "blocks/Laser.h"
#include "engine/Pool.h"
#include "engine/Templates.h"

void RegisterSpecialComponents() {
  static std::once_flag once;
  std::call_once(once, [] {
    eng::RegisterComponent<BlockRowRocket>("BlockRowRocket");
    eng::RegisterComponent<BlockColumnRocket>("BlockColumnRocket");
    eng::RegisterComponent<BlockBomb>("BlockBomb");
    eng::RegisterComponent<BlockRainbow>("BlockRainbow");
    eng::RegisterComponent<Laser>("Laser");
    eng::RegisterComponent<RowRocketEffect>("RowRocketEffect");
    eng::RegisterComponent<ColumnRocketEffect>("ColumnRocketEffect");
    eng::RegisterComponent<BombEffect>("BombEffect");
    eng::RegisterComponent<BombBigEffect>("BombBigEffect");
    // Has to run before the first skill is used: while the table is empty, a block's Blast calls
    // only log a warning and do nothing.
    BlockBase::SetSkills(SpecialSkills());
  });
}
