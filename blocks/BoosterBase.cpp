#include "blocks/BoosterBase.h"

#include "blocks/BoosterControl.h"
#include "blocks/BoosterItem.h"
#include "board/BlockBase.h"
#include "board/Cell.h"
#include "board/GameplayControl.h"
#include "core/AnalyticsEvents.h"
#include "core/GameManager.h"
#include "engine/Pool.h"
#include "engine/Tween.h"
#include "engine/World.h"

namespace {
constexpr float kGravityDelay = 0.4f;
constexpr float kShrinkTime = 0.2f;
}  // namespace

void BoosterBase::OnSpawned() {
  cellTarget = nullptr;
  slot_ = nullptr;
  running_ = false;
  applied_ = false;
  gameObject->localScale = eng::Vec3::One();
}

void BoosterBase::OnDespawned() {
  // The level ended under the effect (the pool was emptied): the use still ends, charged when its
  // effect had landed, so no slot stays selected into the next level.
  if (running_) Finish(applied_, true);
}

void BoosterBase::HoldTaps() {
  if (GameplayControl* gc = GameplayControl::instance()) tapLock_ = gc->HoldTaps();
}

void BoosterBase::Use(Cell* target, BoosterItem* slot) {
  cellTarget = target;
  slot_ = eng::Ref<BoosterItem>(slot);
  running_ = true;
  Play();
}

BlockBase* BoosterBase::TargetBlock() const {
  BlockBase* b = cellTarget ? cellTarget->block : nullptr;
  return b && !b->isClearing() ? b : nullptr;
}

void BoosterBase::OnComplete() { Finish(true, false); }

void BoosterBase::EndWithoutCharge() { Finish(false, false); }

void BoosterBase::Finish(bool charge, bool despawning) {
  if (!running_) return;
  running_ = false;
  tapLock_.Release();
  GameplayControl* gc = GameplayControl::instance();
  BoosterItem* slot = slot_.Get();
  if (slot) {
    if (charge) {
      const int left = slot->Amount() > 0 ? slot->Amount() - 1 : 0;
      slot->SetAmount(left);
      slot->SetStatus(left >= 1 ? BoosterItemStatus::BOOSTER : BoosterItemStatus::LOCK);
      if (slot->Booster())
        AnalyticsEvents::Current().UseBooster(BoosterAnalyticsName(slot->Booster()->type), GameManager::CurrentLevel());
    } else {
      slot->SetStatus(slot->Amount() >= 1 ? BoosterItemStatus::BOOSTER : BoosterItemStatus::LOCK);
    }
  }
  if (gc && (!slot || gc->boosterItemUsing == slot)) gc->boosterItemUsing = nullptr;
  if (BoosterControl* control = BoosterControl::instance()) control->OnUseEnded(this);
  if (despawning) return;  // the board is being emptied: nothing to restart
  if (gc) {
    if (charge) gc->MoveDown(kGravityDelay);
  }
  eng::DOKill(gameObject, false);
  eng::GameObject* go = gameObject;
  // The tween is the object's own, killed when it goes back to the pool: the raw pointer holds.
  eng::DOScale(go, 0.f, kShrinkTime)->OnComplete([go] {
    go->world().pool().Despawn(go);
    go->localScale = eng::Vec3::One();
  });
}
