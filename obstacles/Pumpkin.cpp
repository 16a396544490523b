/*
 * Fades a pumpkin in when it spawns and, on the step from level 1 to 0, runs the whole break:
 * sound, effect, goal, flag, pool, then the fall.
 */
#include "obstacles/Pumpkin.h"

#include "board/GameplayControl.h"
#include "engine/Components.h"
#include "engine/Tween.h"

void Pumpkin::Configure(const nlohmann::json& f) {
  CellItemBase::Configure(f);
  eng::ReadField(f, "breakEffect", breakEffect);
}

void Pumpkin::OnSpawned() {
  // The base set-up (a fresh life and the one-second guard), then the fade-in.
  CellItemBase::OnSpawned();
  if (render) {
    render->color.a = 0;
    eng::DOFade(render, 1, kFadeIn);
  }
}

void Pumpkin::OnSetCellLevel(int oldValue, int newValue) {
  CellItemBase::OnSetCellLevel(oldValue, newValue);
  // Other level changes, such as 0 to 1, pass through here too and must not break it.
  if (oldValue != 1 || newValue != 0) return;
  PlaySound(AudioClipType::S_PUMPKIN_BREAK);
  SpawnEffect(breakEffect);
  AppearAnim();
  SendToGoal(false);
  GameplayControl* gc = GameplayControl::instance();
  if (gc) gc->isLastMoveBreakPumpkin = true;
  ReturnToPool();
  // Comes after ReturnToPool, so the fall starts once the pumpkin has been handed back.
  if (gc) gc->MoveDown(0);
}

void Pumpkin::OnClick() {
  PlaySound(AudioClipType::S_PUMPKIN_TOUCH);
  if (ani) ani->SetAnimation(0, "interact", false);
}

void Pumpkin::HandleAnimationStateEvent(eng::TrackEntry&) {
  if (ani) ani->SetAnimation(0, "idling", true);
}

void Pumpkin::OnHitSpecialEffect(Cell*) { LowerLevelNow(); }

void Pumpkin::AppearAnim() {
  if (ani) ani->SetAnimation(0, "appear", false);
}
