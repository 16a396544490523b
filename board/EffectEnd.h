#pragma once
// On effect templates: returns the object to the pool when its particles are done (or after its
// authored lifetime), or when Despawn() is called.
#include <nlohmann/json_fwd.hpp>

#include "engine/GameObject.h"

// Returns an effect object to the pool when it is done.
class OnEnd : public eng::Behaviour {
 public:
  float lifetime = 0.8f;  // seconds, used when the object has no particle burst
  void Despawn();
  void Configure(const nlohmann::json& fields) override;
  void OnSpawned() override;
  void Update() override;

 private:
  double spawnedAt_ = 0;
};
