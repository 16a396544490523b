#pragma once
// Vertical scrolling of the level map with one finger: the camera follows a drag half way each
// frame, a release flings it on, scrolling is bounded by [lo, hi] and pulled back above the soft
// limit; a short press on a level button or the gift box is a tap.
#include <cstdint>

#include "engine/GameObject.h"

class CameraDrag : public eng::Behaviour {
 public:
  static constexpr float kTapPixels = 20;  // a press that moved less than this is a tap
  static constexpr float kFlingFactor = 10;
  static constexpr float kDragBlend = 0.5f, kIdleBlend = 0.1f;

  eng::Vec3 ResetCamera{}, Origin{}, Difference{};
  bool Drag = false;
  eng::Vec3 maxPoint{0, 40, 0}, minPoint{0, -6, 0};
  eng::Vec3 cameraSize{};
  eng::Vec2 inputMousePos{};
  eng::GameObject* limitPos = nullptr;  // soft limit of scrolling (set by the map)
  bool canMouseEffect = true;
  std::uint32_t ignoreLayer = 0, buttonLayer = 0;
  eng::Vec3 target{}, previousTarget{};  // the camera's goal, and the goal of the previous frame

  void Configure(const nlohmann::json& fields) override;
  void Awake() override;
  void Update() override;

  // The scroll bounds of the camera centre for the current camera.
  float Lo() const { return minPoint.y + 0.5f * cameraSize.y; }
  float Hi() const;
  float X() const;  // the map's column: the camera scrolls along it
  float Soft() const;
  void RecomputeCameraSize();

 private:
  bool pressOverUI_ = false;
  void Tap(eng::GameObject* hit);
  // The release of a press; true when it ends the frame (a tap, or a release the map ignores).
  bool Release(eng::Vec2 pointer, eng::Vec2 screen, float lo, float hi);
  void FollowDrag(eng::Vec2 pointer, eng::Vec3 camPos, float lo, float hi);
};
