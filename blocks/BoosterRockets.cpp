#include "blocks/BoosterRockets.h"

#include "blocks/BlockSpecial.h"
#include "board/GameplayControl.h"
#include "engine/Tween.h"

namespace {
constexpr float kGrowTime = 0.3f;
constexpr float kShakeTime = 1;
constexpr float kShakeStrength = 0.05f;
constexpr float kRocketShrink = 0.5f;
constexpr float kRocketShrinkTime = 0.3f;
constexpr float kBombSwell = 1.3f;
}  // namespace

// The sequence's tweens are the object's own, killed when it goes back to the pool, so their
// completions may hold `this`.
void BoosterAreaSkill::Play() {
  GameplayControl* gc = GameplayControl::instance();
  if (appearSound_ && gc) gc->PlaySound(AudioClipType::S_BOOSTER_APPEAR);
  gameObject->localScale = eng::Vec3(0, 0, 0);
  eng::DOScale(gameObject, 1.f, kGrowTime)->OnComplete([this] { Shaken(); });
}

void BoosterAreaSkill::Shaken() {
  if (swells_) {
    eng::DOScale(gameObject, kBombSwell, kShakeTime)->SetEase(eng::Ease::OutQuad);
    eng::DOShakePosition(gameObject, kShakeTime, kShakeStrength, 10, 90, false)->OnComplete([this] { RunSkill(); });
    return;
  }
  eng::DOShakePosition(gameObject, kShakeTime, kShakeStrength, 10, 90, false)->OnComplete([this] {
    eng::DOScale(gameObject, kRocketShrink, kRocketShrinkTime)->OnComplete([this] { RunSkill(); });
  });
}

void BoosterAreaSkill::RunSkill() {
  BlockBase* b = TargetBlock();
  if (!b) {
    EndWithoutCharge();  // the block was cleared or fell away meanwhile, and none took its place
    return;
  }
  applied_ = true;
  // The centre is the skill's: no tap, hit or merge reaches it until the skill clears it.
  b->isEffecting = true;
  if (auto* s = dynamic_cast<BlockSpecial*>(b)) s->inSkill = true;
  b->CheckTarget();  // it leaves the board with the skill, as a fired special does
  (b->*skill_)();
  OnComplete();
}
