#pragma once
// Map decorations that animate only while on screen: a sign, a mine, cars driving by and
// butterflies.
#include "engine/GameObject.h"
#include "engine/Skeleton.h"

// The map's idle motion (a decoration's clips, a car's drive, a butterfly's flight, the gift
// box's bounce) holds where it is while a popup dims the map, and goes on from there when the
// popup closes: nobody watches it behind the dim, and a map that holds still costs nothing to
// show. The timers of the map (lives, the level popups) are not its motion and run on.
class MapIdleMotion : public eng::Behaviour {
 public:
  void Update() override;
  void OnDisable() override;
  bool held() const { return held_; }

 protected:
  virtual bool ShouldHold() const;

 private:
  // Pauses (or plays again) the tweens of this object and the ones below it, and its clips.
  void Hold(bool hold);
  bool held_ = false;
  eng::SkeletonAnimation* heldClips_ = nullptr;
  float clipTimeScale_ = 1;
};

// Shared: the visible band is the camera height plus or minus the orthographic size.
class MapDecoration : public MapIdleMotion {
 public:
  eng::SkeletonAnimation* ani = nullptr;
  bool isVisible = false;
  void Awake() override;
  void Update() override;

 protected:
  virtual void OnEnterView() {}
  virtual void OnLeaveView() {}
};

// The map's sign: plays its board clip half a second after it comes into view.
class DashBoard : public MapDecoration {
 public:
  std::string skinName = "board-1";
  void Configure(const nlohmann::json& fields) override;

 protected:
  void OnEnterView() override;
  void OnLeaveView() override;
};

// The mine: runs its clips one after another while in view, and rests on the first otherwise.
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

// A car driving across the map from its start, over and over, with a random skin and speed.
class Car : public MapIdleMotion {
 public:
  eng::Vec3 startPos{};
  bool isMoveToRight = true;
  static constexpr float kRunX = 8.5f;
  void Configure(const nlohmann::json& fields) override;
  void Awake() override;
  void OnEnable() override;
  void Run();
};

// A butterfly fluttering about its start point.
class Butterfly : public MapIdleMotion {
 public:
  eng::Vec3 startPos{};
  void Awake() override;
  void OnEnable() override;
  void Fly();
};
