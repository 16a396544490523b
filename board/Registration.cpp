/*
 * Registers the board's component types with the engine, each under the name that templates use
 * for it. Changing a string here without changing the templates would break their lookup.
 */
#include "board/Registration.h"

#include <mutex>

#include "board/AttackBossEffect.h"
#include "board/BlockBase.h"
#include "board/Cell.h"
#include "board/CellBubble.h"
#include "board/CellItemBase.h"
#include "board/CharacterControl.h"
#include "board/CreateSpecialBlockEffect.h"
#include "board/EffectEnd.h"
#include "board/GameplayControl.h"
#include "board/GoalDisplays.h"
#include "board/Target.h"
#include "engine/Pool.h"
#include "engine/Templates.h"

void RegisterBoardComponents() {
  static std::once_flag once;
  // The first call registers, later calls skip the block, and a call made at the same time from
  // another thread waits until registration is done.
  std::call_once(once, [] {
    eng::RegisterComponent<Cell>("Cell");
    eng::RegisterComponent<GameplayControl>("GameplayControl");
    eng::RegisterComponent<Target>("Target");
    eng::RegisterComponent<TargetControl>("TargetControl");
    eng::RegisterComponent<TargetEffect>("TargetEffect");
    eng::RegisterComponent<BlockBase>("BlockBase");
    eng::RegisterComponent<CreateSpecialBlockEffect>("CreateSpecialBlockEffect");
    eng::RegisterComponent<AttackBossEffect>("AttackBossEffect");
    eng::RegisterComponent<CellItemBase>("CellItemBase");
    eng::RegisterComponent<CellBubble>("CellBubble");
    eng::RegisterComponent<OnEnd>("OnEnd");
    eng::RegisterComponent<CharacterControl>("CharacterControl");
  });
  // Outside the once block, so it runs on each call and relies on that function accepting repeated
  // calls.
  RegisterGoalComponents();
}
