/*
 * Checks an effect's age each frame and returns it to the pool when its burst stops or, without a
 * burst, when its lifetime has passed.
 */
#include "board/EffectEnd.h"

#include <nlohmann/json.hpp>

#include "engine/Components.h"
#include "engine/Pool.h"
#include "engine/World.h"

void OnEnd::Configure(const nlohmann::json& f) {
  if (auto it = f.find("lifetime"); it != f.end() && it->is_number()) lifetime = it->get<float>();
}

void OnEnd::OnSpawned() { spawnedAt_ = world().time(); }

void OnEnd::Despawn() { world().pool().Despawn(gameObject); }

void OnEnd::Update() {
  if (!gameObject->isSpawned()) return;
  const double age = world().time() - spawnedAt_;
  if (age < 0.05) return;  // the burst starts on its first frame
  auto* burst = gameObject->GetComponent<eng::ParticleBurst>();
  // While a burst plays, lifetime has no say, even if the age exceeds it.
  if ((burst && !burst->isPlaying()) || (!burst && age >= lifetime)) Despawn();
}
