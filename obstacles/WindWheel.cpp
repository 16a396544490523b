#include "obstacles/WindWheel.h"

#include "board/Cell.h"
#include "board/CellBubble.h"
#include "board/GameplayControl.h"
#include "engine/Pool.h"
#include "engine/Tween.h"
#include "engine/World.h"

void WindWheel::OnSetCellLevel(int oldValue, int newValue) {
  // The wheel never frees its cell: the base step is left out.
  if (oldValue != newValue + 1) {
    if (ani && oldValue < newValue) ani->SetAnimation(0, "idling", false);  // set-up
    return;
  }
  if (ani) ani->SetAnimation(0, "touch", false);
  // One bubble per level lost: plain calls, so a second hit within the second adds its own.
  DelayedCall(kBubbleDelay, [this] { CreateBubble(); });
}

void WindWheel::CreateBubble() {
  GameplayControl* gc = GameplayControl::instance();
  if (!gc) return;
  Cell* cell = gc->GetRandomCellHaveBlock(true);
  if (!cell) return;
  auto it = gc->prefabDatabase.cellPrefabDict.find(::CellType::BUBBLE);
  if (it == gc->prefabDatabase.cellPrefabDict.end()) return;
  eng::GameObject* go = world().pool().Spawn(it->second, gameObject->position(), cell->gameObject);
  auto* bubble = go ? go->GetComponent<CellBubble>() : nullptr;
  if (!bubble) {
    if (go) world().pool().Despawn(go);
    return;
  }
  cell->bubble = bubble;
  bubble->cellBase = cell;
  eng::DOMove(go, cell->position(), kBubbleFlight);
}

void WindWheel::HandleAnimationStateEvent(eng::TrackEntry&) {
  if (ani) ani->SetAnimation(0, "idling", false);
}

void WindWheel::OnClick() {
  if (ani) ani->SetAnimation(0, "interact", false);
}

void WindWheel::OnHitSpecialEffect(Cell*) { LowerLevelNow(); }
