/*
 * Sets a bomb off once, by a merge or by another special's hit, and hands the blast to a delayed
 * call chosen by merge level.
 */
#include "blocks/BlockBomb.h"

#include "engine/Tween.h"
#include "engine/World.h"

void BlockBomb::OnSpawned() {
  BlockSpecial::OnSpawned();
  SetBlockType(::BlockType::BOMB);
  OnSetSortingLayer();
}

void BlockBomb::ActiveSpecialSkill(bool merge) {
  // inSkill turns away a further hit while the delayed skill is still waiting.
  if (!cellBase() || inSkill) return;
  inSkill = true;
  isEffecting = true;
  SetBlockType(::BlockType::NORMAL);
  // A hit pulls in no neighbours and takes level 0.
  const int level = merge ? PullNeighbours(false).level : 0;
  const CombinedSkill s = ChooseCombinedSkill(::BlockType::BOMB, level);
  BlockBase* self = this;
  // Its own delayed call, cancelled when it goes back to the pool: the raw pointer cannot outlive it.
  Invoke(s.name, s.delay, [self, run = s.run] { (self->*run)(); });
  CheckTarget();
}

void BlockBomb::OnHitSpecialEffect(Cell*) { ActiveSpecialSkill(false); }

void BlockBomb::BigBombEffect() {
  isEffecting = true;
  if (render) render->sortingOrder = 9999;
  eng::DOScale(gameObject, eng::Vec3(3, 3, 3), 0.5f)->SetEase(eng::Ease::OutQuad);
  eng::DOShakePosition(gameObject, 1, 0.05f, 10, 90, false)->SetDelay(0.3f);
}
