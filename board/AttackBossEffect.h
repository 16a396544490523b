#pragma once
// The projectile a block of a tapped group launches at a boss next to the group.
#include "engine/Components.h"
#include "engine/GameObject.h"

class CellItemBase;

// The projectile effect a cleared block throws at a boss.
class AttackBossEffect : public eng::Behaviour {
 public:
  eng::SpriteRenderer* render = nullptr;
  void MoveToTarget(CellItemBase* target, float speed);
  void Awake() override;
};
