#include "obstacles/JellyBox.h"

#include "board/GameplayControl.h"
#include "board/Target.h"
#include "engine/Ref.h"
#include "obstacles/ItemFields.h"

using obstacles::Clip;

void JellyBox::Configure(const nlohmann::json& f) {
  CellItemBase::Configure(f);
  obstacles::ReadNames(f, "listTJellySprites", listTJellySprites);
  eng::ReadField(f, "wfs", wfs);
}

void JellyBox::OnSpawned() {
  CellItemBase::OnSpawned();
  // A box from an earlier level starts over: a new box shows its first stage and needs three hits.
  SetLevelCount = 1;
  PlayIdle();
}

void JellyBox::OnSetCellLevel(int oldValue, int newValue) {
  // The box keeps its cell for the whole level; between a third hit and the end of its clip,
  // hits only lower the level.
  if (newValue >= oldValue || SetLevelCount > kStages) return;
  PlaySound(AudioClipType::S_JELLY_BOX_ATTACK);
  if (ani) ani->SetAnimation(0, Clip("being-attacked-", SetLevelCount), false);
  ++SetLevelCount;
  if (SetLevelCount <= kStages) return;
  auto* gc = GameplayControl::instance();
  int pieces = 0;
  Target* tg = gc ? gc->FindTargetCellMatch(this, false, &pieces) : nullptr;
  if (tg && pieces > 0) StartCoroutine(SendPiecesCrt(tg, pieces));
  if (!ani) SetLevelCount = 1;  // no clip will end the stage
}

eng::Routine JellyBox::SendPiecesCrt(Target* target, int pieces) {
  const eng::Ref<Target> tg(target);
  for (int i = 0; i < pieces; ++i) {
    Target* t = tg.Get();
    if (!t) co_return;  // the goal display went with its level
    if (TargetEffect* icon = CreateTargetEffect(t)) {
      if (icon->render) icon->render->sprite = obstacles::ClampedName(listTJellySprites, i);
    } else if (auto* gc = GameplayControl::instance()) {
      // No icon can fly: the reserved unit counts at once, so the goal never waits for it.
      t->SetAmount(t->Amount() - 1);
      gc->CheckWin();
    }
    PlaySound(AudioClipType::S_CLICK);
    co_await eng::WaitForSeconds(wfs);
  }
}

void JellyBox::OnClick() {
  if (SetLevelCount < 1 || SetLevelCount > kStages) return;
  PlaySound(AudioClipType::S_JELLY_BOX_TOUCH);
  if (ani) ani->SetAnimation(0, Clip("interact-", SetLevelCount), false);
}

void JellyBox::OnHitSpecialEffect(Cell*) { LowerLevelNow(); }

void JellyBox::HandleAnimationStateEvent(eng::TrackEntry&) {
  if (SetLevelCount > kStages) SetLevelCount = 1;
  PlayIdle();
}

void JellyBox::PlayIdle() {
  if (!ani) return;
  const eng::ClipName idle = Clip("idling-", SetLevelCount);
  eng::TrackEntry* now = ani->GetCurrent(0);
  if (!now || now->animationName != idle) ani->SetAnimation(0, idle, true);
}
