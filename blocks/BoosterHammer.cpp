/*
 * Plays the hammer as a chain of tween completions: Play grows the sprite, a tremble follows,
 * Swing shrinks and turns it, and Land clears the target. The block is looked up only in Land,
 * about 1.3 s after Play (0.5 + 0.6 + 0.2), so whatever stands in the cell by then is hit; with
 * none there the booster ends through EndWithoutCharge.
 */
#include "blocks/BoosterHammer.h"

#include "board/BlockBase.h"
#include "board/GameplayControl.h"
#include "engine/Tween.h"

namespace {
constexpr float kGrowScale = 1.2f;
constexpr float kGrowTime = 0.5f;
constexpr float kTrembleTime = 0.6f;
constexpr float kTrembleStrength = 0.02f;
constexpr float kSwingScale = 0.7f;
constexpr float kSwingTime = 0.2f;
constexpr float kSwingAngle = 80;
constexpr float kCameraShake = 1;
constexpr float kRefillDelay = 1.2f;
constexpr float kEndDelay = 0.8f;
}  // namespace

void BoosterHammer::Awake() {
  sprite = gameObject->Find("sprite");
  dampEffect = gameObject->Find("dampEffect");
}

// The tweens and the delayed call are this object's (or its child's), stopped when it goes back to
// the pool, so their completions may hold `this`.
void BoosterHammer::Play() {
  GameplayControl* gc = GameplayControl::instance();
  if (gc) gc->PlaySound(AudioClipType::S_BOOSTER_APPEAR);
  HoldTaps();
  if (dampEffect) dampEffect->SetActive(false);
  // Without a sprite no tween could carry the completions, so the hit happens at once.
  if (!sprite) {
    Land();
    return;
  }
  sprite->localScale = eng::Vec3(0, 0, 0);
  sprite->localRotation = 0;
  eng::DOScale(sprite, kGrowScale, kGrowTime)->OnComplete([this] {
    eng::DOShakePosition(sprite, kTrembleTime, kTrembleStrength, 10, 90, true)->OnComplete([this] { Swing(); });
  });
}

void BoosterHammer::Swing() {
  // Scale and turn share the same 0.2 s; only the turn carries a completion, so Land runs once.
  eng::DOScale(sprite, kSwingScale, kSwingTime);
  eng::DOLocalRotate(sprite, kSwingAngle, kSwingTime)->SetEase(eng::Ease::Linear)->OnComplete([this] { Land(); });
}

void BoosterHammer::Land() {
  GameplayControl* gc = GameplayControl::instance();
  BlockBase* b = TargetBlock();
  if (!b) {
    EndWithoutCharge();
    return;
  }
  applied_ = true;
  if (gc) {
    gc->PlaySound(AudioClipType::S_BOOSTER_HAMMER);
    gc->ShakeCamera(kCameraShake, 0);
  }
  if (dampEffect) dampEffect->SetActive(true);
  b->Clear({.createNewBlockInInst = true, .createBreakEffect = true, .timeCreateBlockInInst = kRefillDelay,
            .activeSpecialSkill = true});
  // Ends 0.8 s after the impact, without waiting out the 1.2 s refill delay.
  Invoke("OnComplete", kEndDelay, [this] { OnComplete(); });
}
