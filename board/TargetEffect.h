#pragma once
// The flying goal icon: a pooled copy of the targetEffectPrefab template that flies to its goal
// display and lowers the display's Amount when it lands. The unit it carries was reserved when it
// was launched, so it is delivered whatever happens to the icon on the way (returned to the pool,
// its tweens killed): a level never waits for an icon that will not come.
#include <cstdint>

#include "engine/Components.h"
#include "engine/GameObject.h"
#include "engine/Ref.h"
#include "engine/Skeleton.h"

class Target;

// The flying goal icon effect.
class TargetEffect : public eng::Behaviour {
 public:
  eng::SpriteRenderer* render = nullptr;
  eng::SkeletonAnimation* ani = nullptr;

  void MoveToTarget(Target* target);
  void MoveOut();

  // An icon is on its way to a display (its unit is not yet counted).
  bool flying() const { return !target_.empty(); }

  void Awake() override;
  void OnSpawned() override;
  void OnDespawned() override;

 private:
  void Land(bool sound);
  eng::Ref<Target> target_;  // by Ref: the display can go away while the icon flies
  std::uint32_t targetGeneration_ = 0;
  bool counted_ = false;  // counted in GameplayControl::flyingEffects
};
