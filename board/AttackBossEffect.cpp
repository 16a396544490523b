#include "board/AttackBossEffect.h"

#include <algorithm>

#include "board/CellItemBase.h"
#include "board/GameplayControl.h"
#include "engine/Pool.h"
#include "engine/Random.h"
#include "engine/Tween.h"
#include "engine/World.h"

namespace {
// After the last projectile lands, the boss's defeat counts (0.1 s) before a last move's end is
// looked at again.
constexpr float kRecheckAfterLastHit = 0.2f;
}  // namespace

void AttackBossEffect::Awake() { render = gameObject->GetComponent<eng::SpriteRenderer>(); }

void AttackBossEffect::OnSpawned() { counted_ = false; }

void AttackBossEffect::OnDespawned() { Arrived(); }

void AttackBossEffect::Arrived() {
  if (!counted_) return;
  counted_ = false;
  auto* gc = GameplayControl::instance();
  if (!gc) return;
  --gc->bossAttacksInFlight;
  // The end of the level waited for the projectiles of its last move: it is decided now.
  if (gc->bossAttacksInFlight == 0 && gc->MoveCount() <= 0 && !world().tearingDown()) gc->MoveDown(kRecheckAfterLastHit);
}

float AttackBossEffect::FlightSpeed(float d) {
  // 7 - 0.5 d falls to 0 at 14 units: a far launch would never arrive.
  return std::max(7 - 0.5f * std::max(d, 5.f), kMinSpeed);
}

void AttackBossEffect::MoveToTarget(CellItemBase* target, float /*speed*/) {
  if (!target) {
    world().pool().Despawn(gameObject);
    return;
  }
  const eng::Vec3 s = gameObject->position();
  const eng::Vec3 p = target->gameObject->position() + eng::Vec3(0, 0.5f, 0);
  const float d = eng::Distance(s, p);
  const float speed = FlightSpeed(d);
  if (render) {
    eng::DOKill(static_cast<const void*>(render), false);
    render->color.a = 1;
  }
  target->realTimeCellLevel -= 1;
  // A big boss counts its goal only once the hits have landed (the mini boss reserves its own).
  if (auto* gc = GameplayControl::instance(); gc && !counted_ && target->CellType() == CellType::BOSS) {
    ++gc->bossAttacksInFlight;
    counted_ = true;
  }
  gameObject->localRotation = 0;
  gameObject->localScale = eng::Vec3::One();  // a copy returned mid-flight comes back shrunk
  eng::DOScale(gameObject, eng::Vec3(0.6f, 0.6f, 1), 0.3f)->SetEase(eng::Ease::InBack);
  // The tweens are this effect's own (`this` is safe); the boss is held by Ref, since it can go
  // back to the pool before the projectile lands.
  const eng::Ref<CellItemBase> boss(target);
  eng::DOMoveY(gameObject, s.y + 1, 0.5f)->SetEase(eng::Ease::InOutBack)->OnComplete([this, boss, s, p, speed] {
    eng::DOMove(gameObject, p, speed)->SetSpeedBased()->SetEase(eng::Ease::InBack)->OnComplete([this, boss, s] {
      if (CellItemBase* b = boss.Get()) b->OnBeingAttack(s, 1, false);
      Arrived();
      auto& rng = world().random();
      const float angle = static_cast<float>(rng.Range(-360, 359));
      eng::DORotate(gameObject, angle, rng.Range(0.4f, 0.8f));
      if (render) eng::DOFade(render, 0.1f, 1)->SetEase(eng::Ease::Linear);
      const float r = static_cast<float>(rng.Range(-3, 2));
      eng::DOJump(gameObject, eng::Vec3(r, 0, 0), 2, 1, 0.5f)->SetEase(eng::Ease::Linear)->OnComplete([this] {
        gameObject->localScale = eng::Vec3::One();
        world().pool().Despawn(gameObject);
      });
    });
  });
}
