/*
 * Clears the plain blocks sharing the target's BlockID in two passes. Play grows the star and
 * starts PickCrt, which marks each match and keeps a BlockRef to it, then clears the blocks its
 * refs still yield. The board can change during the waits, so a block is tested when its turn
 * comes and looked up again before its clear.
 */
#include "blocks/BoosterStar.h"

#include "board/BlockBase.h"
#include "board/Cell.h"
#include "board/GameplayControl.h"
#include "engine/Tween.h"

namespace {
constexpr float kGrowTime = 0.3f;
// Outlasts the picking: even 81 picks take 81 * 0.05 + 0.3 = 4.35 s.
constexpr float kShakeTime = 5;
constexpr float kShakeStrength = 0.05f;
constexpr float kPickPace = 0.05f;
constexpr float kBeforeClear = 0.3f;
constexpr float kRefillDelay = 1.2f;

bool IsPlain(BlockType t) { return t == BlockType::NORMAL || t == BlockType::BOMB_TIME || t == BlockType::CHANGE_COLOR; }
}  // namespace

// The tweens and the routine are this object's, stopped when it goes back to the pool, so they
// may hold `this`.
void BoosterStar::Play() {
  GameplayControl* gc = GameplayControl::instance();
  if (gc) gc->PlaySound(AudioClipType::S_BOOSTER_APPEAR);
  picked_.clear();
  gameObject->SetPosition(eng::Vec3(0, 0, 0));
  gameObject->localScale = eng::Vec3(0, 0, 0);
  eng::DOScale(gameObject, 1.f, kGrowTime)->OnComplete([this] {
    eng::DOShakePosition(gameObject, kShakeTime, kShakeStrength, 10, 90, false);
    StartCoroutine(PickCrt());
  });
}

eng::Routine BoosterStar::PickCrt() {
  GameplayControl* gc = GameplayControl::instance();
  const BlockBase* target = TargetBlock();
  if (!gc || !target) {
    EndWithoutCharge();
    co_return;
  }
  applied_ = true;
  // Copied before the first wait; the raw target pointer is not used after it.
  const int colour = target->BlockID();
  // The loop suspends after each pick, so listAllCells must not be resized meanwhile.
  for (Cell* c : gc->listAllCells) {
    BlockBase* b = c->block;
    if (!b || !IsPlain(b->BlockType()) || b->isMoving || b->isEffecting || b->isClearing() || b->BlockID() != colour)
      continue;
    gc->PlaySound(AudioClipType::S_CLICK);
    picked_.emplace_back(b);
    b->RainbowEffect();
    co_await eng::WaitForSeconds(kPickPace);
  }
  co_await eng::WaitForSeconds(kBeforeClear);
  gc->PlaySound(AudioClipType::S_BLOCK_NORMAL_BREAK);
  for (const BlockRef& r : picked_)
    if (BlockBase* b = r.Get())
      b->Clear({.createNewBlockInInst = true, .createBreakEffect = true, .timeCreateBlockInInst = kRefillDelay,
                .activeSpecialSkill = true});
  picked_.clear();
  OnComplete();
}
