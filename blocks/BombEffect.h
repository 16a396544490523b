#pragma once
// The blast of a bomb: a flash, one or more rings that grow to the blast's edge and fade, and a
// burst of sparks; the object goes back to the pool when the rings have faded.
#include <vector>

#include "engine/Components.h"
#include "engine/GameObject.h"

// The blast effect of a bomb.
class BombEffect : public eng::Behaviour {
 public:
  float radius = 1.6f;     // world units the rings reach
  float growTime = 0.35f;
  float ringDelay = 0.12f;  // between one ring and the next
  float lifeTime = 0.8f;

  void Configure(const nlohmann::json& fields) override;
  void Awake() override;
  void OnSpawned() override;

 private:
  std::vector<eng::GameObject*> rings_;
  eng::GameObject* flash_ = nullptr;
};
