/*
 * Bursts a bubble: unhooks it from its cell, counts one unit toward the first open bubble goal,
 * then returns the object to the pool.
 */
#include "board/CellBubble.h"

#include "board/Cell.h"
#include "board/GameplayControl.h"
#include "board/Target.h"
#include "engine/Pool.h"
#include "engine/World.h"

void CellBubble::Clear() {
  if (cellBase && cellBase->bubble == this) cellBase->bubble = nullptr;
  cellBase = nullptr;
  auto* gc = GameplayControl::instance();
  if (gc) {
    for (Target* t : gc->Targets()) {
      if (!t->isBlockData && t->cellType == CellType::BUBBLE && t->realTimeAmount > 0) {
        t->realTimeAmount -= 1;
        // Both counts drop together, since no icon flies here that would lower Amount() later.
        t->SetAmount(t->Amount() - 1);
        gc->CheckWin();
        break;
      }
    }
    gc->PlaySound("S_BUBBLE");
    if (!gc->prefabDatabase.breakBubblePrefab.empty())
      world().pool().Spawn(gc->prefabDatabase.breakBubblePrefab, gameObject->position());
  }
  world().pool().Despawn(gameObject);
}
