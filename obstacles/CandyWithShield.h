#pragma once
// The shielded candy: its shield comes up and goes down at the rests, at most once a second, and
// it can only be hit while the shield is down. Its last hit turns it into a plain candy, so it
// counts toward candy goals.
#include <string>

#include "board/BlockBase.h"
#include "engine/Event.h"
#include "engine/Ref.h"

class GameplayControl;

class CandyWithShield : public BlockBase {
 public:
  static constexpr int kShieldUp = 2;
  static constexpr float kCoolDown = 1;

  eng::GameObject* shield = nullptr;  // shown at level 2
  bool canChangeLevel = true;         // cool-down of the shield toggle
  std::string breakEffectPrefab;

  void OnSetBlockID() override;
  void OnSetBlockLevel(int oldValue, int newValue) override;
  void OnHitSpecialEffect(Cell* cellEffect) override;
  void OnSpawned() override;
  void SetSortingLayerValue(int value) override;
  void CreateBreakEffect() override;
  void Configure(const nlohmann::json& fields) override;
  void Awake() override;
  void Start() override;
  void OnDestroy() override;
  void SetCanChangeLevel() { canChangeLevel = true; }
  void ChangeLevel();

 private:
  void OnRest();
  void ShowShield(bool up);

  eng::SpriteRenderer* shieldRender_ = nullptr;
  eng::Ref<GameplayControl> subscribedTo_;
  eng::Event<>::Token restToken_ = 0;
};
