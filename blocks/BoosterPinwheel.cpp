#include "blocks/BoosterPinwheel.h"

#include "board/GameplayControl.h"
#include "engine/Tween.h"

namespace {
constexpr float kGrowTime = 0.4f;
constexpr float kShuffleDelay = 1;
constexpr float kEndDelay = 3;
constexpr float kTurnsPerSecond = 1.5f;
}  // namespace

void BoosterPinwheel::Awake() { effect = gameObject->Find("effect"); }

// The tweens and delayed calls are this object's, stopped when it goes back to the pool, so they
// may hold `this`.
void BoosterPinwheel::Play() {
  GameplayControl* gc = GameplayControl::instance();
  if (gc) gc->PlaySound(AudioClipType::S_BOOSTER_APPEAR);
  HoldTaps();
  if (effect) effect->SetActive(false);
  gameObject->SetPosition(eng::Vec3(0, 0, 0));
  gameObject->localScale = eng::Vec3(0, 0, 0);
  eng::DOScale(gameObject, 1.f, kGrowTime)->OnComplete([this] { Grown(); });
}

void BoosterPinwheel::Grown() {
  GameplayControl* gc = GameplayControl::instance();
  if (effect) {
    effect->SetActive(true);
    effect->localRotation = 0;
    eng::DOLocalRotate(effect, -360 * kTurnsPerSecond * kEndDelay, kEndDelay)->SetEase(eng::Ease::Linear);
  }
  if (gc) gc->PlaySound(AudioClipType::S_SHUFFLE_BOARD);
  applied_ = true;  // the shuffle needs no block
  Invoke("ShuffleBoard", kShuffleDelay, [] {
    if (GameplayControl* g = GameplayControl::instance()) g->ShuffleBoard();
  });
  Invoke("OnComplete", kEndDelay, [this] { OnComplete(); });
}
