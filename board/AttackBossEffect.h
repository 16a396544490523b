#pragma once
// The projectile a block of a tapped group launches at a boss next to the group.
#include "engine/Components.h"
#include "engine/GameObject.h"

class CellItemBase;

// The projectile effect a cleared block throws at a boss.
class AttackBossEffect : public eng::Behaviour {
 public:
  static constexpr float kMinSpeed = 1;  // world units per second
  eng::SpriteRenderer* render = nullptr;
  // Rises, flies to the boss and hits it (the speed given is replaced by FlightSpeed).
  void MoveToTarget(CellItemBase* target, float speed);
  // The flight speed over a distance d, never below kMinSpeed.
  static float FlightSpeed(float d);
  void Awake() override;
  void OnSpawned() override;
  void OnDespawned() override;

 private:
  void Arrived();  // no longer in flight (landed, or back in the pool)
  bool counted_ = false;  // counted in GameplayControl::bossAttacksInFlight (a big boss's)
};
