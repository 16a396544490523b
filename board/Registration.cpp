#include "board/Registration.h"

#include <mutex>

#include "blocks/AttackBossEffect.h"
#include "blocks/BlockBase.h"
#include "blocks/BlockCandy.h"
#include "blocks/BlockNormal.h"
#include "blocks/CreateSpecialBlockEffect.h"
#include "blocks/SpecialRegistration.h"
#include "board/Cell.h"
#include "board/EffectEnd.h"
#include "board/GameplayControl.h"
#include "board/GoalDisplays.h"
#include "board/Target.h"
#include "engine/Pool.h"
#include "obstacles/CellBubble.h"
#include "obstacles/CellItemBase.h"

void RegisterBoardComponents() {
  static std::once_flag once;
  std::call_once(once, [] {
    eng::RegisterComponent<Cell>("Cell");
    eng::RegisterComponent<GameplayControl>("GameplayControl");
    eng::RegisterComponent<Target>("Target");
    eng::RegisterComponent<TargetControl>("TargetControl");
    eng::RegisterComponent<TargetEffect>("TargetEffect");
    eng::RegisterComponent<BlockBase>("BlockBase");
    eng::RegisterComponent<BlockNormal>("BlockNormal");
    eng::RegisterComponent<BlockCandy>("BlockCandy");
    eng::RegisterComponent<CreateSpecialBlockEffect>("CreateSpecialBlockEffect");
    eng::RegisterComponent<AttackBossEffect>("AttackBossEffect");
    eng::RegisterComponent<CellItemBase>("CellItemBase");
    eng::RegisterComponent<CellBubble>("CellBubble");
    eng::RegisterComponent<OnEnd>("OnEnd");
  });
  RegisterSpecialComponents();
  RegisterGoalComponents();
}
