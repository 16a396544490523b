#pragma once
// The rocket trail of a row skill: two rocket halves fly out to both ends of the row, each pulling
// a glowing trail behind it; the object goes back to the pool when they have left the board.
#include "engine/Components.h"
#include "engine/GameObject.h"

// The rocket trail effect of a row skill.
class RowRocketEffect : public eng::Behaviour {
 public:
  float distance = 10;  // how far each half flies without a board (world units); else to its edge
  float flyTime = 0.45f;
  float fadeTime = 0.25f;
  bool vertical = false;

  void Configure(const nlohmann::json& fields) override;
  void Awake() override;
  void OnSpawned() override;
  void Update() override;

 private:
  void Launch();
  void FitTrails();
  bool launched_ = false;
  eng::GameObject* heads_[2]{};
  eng::GameObject* trails_[2]{};
  eng::SpriteRenderer* trailRender_[2]{};
  eng::Vec3 Axis() const { return vertical ? eng::Vec3(0, 1, 0) : eng::Vec3(1, 0, 0); }
};
