#pragma once
// The beam drawn from a rainbow to each block it picks: it grows towards its target, its texture
// scrolls, and it returns to the pool after its life time.
#include "engine/Components.h"
#include "engine/GameObject.h"

// The beam effect from a rainbow to a block it picks.
class Laser : public eng::Behaviour {
 public:
  eng::GameObject* endDot = nullptr;
  eng::LineRenderer* lineRender = nullptr;

 private:
  eng::Vec3 startPoint{};
  eng::Vec3 endPoint{};

 public:
  eng::Vec2 offset{};

  eng::Vec3 StartPoint() const { return startPoint; }
  void SetStartPoint(eng::Vec3 p);
  eng::Vec3 EndPoint() const { return endPoint; }
  void SetEndPoint(eng::Vec3 p);
  // Grows the end from where it is to `endPoint` over `time` seconds (default ease).
  void SetEndPoint(eng::Vec3 endPoint, float time);
  void SetLifeTime(float lifeTime);
  void Despawn();

  void Awake() override;
  void OnSpawned() override;
  void Update() override;

 private:
  float baseWidth_ = 0;
  bool firstFrame_ = true;
};
