#pragma once
// Map decorations that animate only while on screen: a sign, a mine, cars driving by and
// butterflies.
#include "engine/GameObject.h"
#include "engine/Skeleton.h"

// Shared: the visible band is the camera height plus or minus the orthographic size.
class MapDecoration : public eng::Behaviour {
 public:
  eng::SkeletonAnimation* ani = nullptr;
  bool isVisible = false;
  void Awake() override;
  void Update() override;

 protected:
  virtual void OnEnterView() {}
  virtual void OnLeaveView() {}
};

class DashBoard : public MapDecoration {
 public:
  std::string skinName = "board-1";
  void Configure(const nlohmann::json& fields) override;

 protected:
  void OnEnterView() override;
  void OnLeaveView() override;
};

class Mine : public MapDecoration {
 public:
  void Awake() override;
  void OnDestroy() override;

 protected:
  void OnEnterView() override;
  void OnLeaveView() override;

 private:
  eng::Event<eng::TrackEntry&>::Token token_ = 0;
};

class Car : public eng::Behaviour {
 public:
  eng::Vec3 startPos{};
  bool isMoveToRight = true;
  static constexpr float kRunX = 8.5f;
  void Configure(const nlohmann::json& fields) override;
  void Awake() override;
  void OnEnable() override;
  void Run();
};

class Butterfly : public eng::Behaviour {
 public:
  eng::Vec3 startPos{};
  void Awake() override;
  void OnEnable() override;
  void Fly();
};
