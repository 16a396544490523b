/*
 * Flies a merge sprite to the target cell in 0.4 s, then returns it to the pool, while the
 * controller's flyingEffects counts it.
 */
#include "board/CreateSpecialBlockEffect.h"

#include "board/Cell.h"
#include "board/GameplayControl.h"
#include "engine/Pool.h"
#include "engine/Tween.h"
#include "engine/World.h"

void CreateSpecialBlockEffect::Awake() { render = gameObject->GetComponent<eng::SpriteRenderer>(); }

void CreateSpecialBlockEffect::MoveToTarget(Cell* target) {
  if (!target) {
    world().pool().Despawn(gameObject);
    return;
  }
  if (auto* gc = GameplayControl::instance(); gc && !counted_) {
    ++gc->flyingEffects;
    counted_ = true;
  }
  eng::DOMove(gameObject, target->position(), 0.4f)->SetEase(eng::Ease::InBack)->OnComplete([this] {
    world().pool().Despawn(gameObject);
  });
}

void CreateSpecialBlockEffect::OnDespawned() {
  // Lowering the count here, not when the flight ends, also covers an early despawn; counted_
  // prevents a second subtraction.
  if (counted_)
    if (auto* gc = GameplayControl::instance()) --gc->flyingEffects;
  counted_ = false;
}
