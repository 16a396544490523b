#pragma once
// The view of a world: an orthographic camera over the logical portrait screen.
#include "engine/Math.h"

namespace eng {

inline constexpr float kLogicalWidth = 720;
inline constexpr float kLogicalHeight = 1280;

// Orthographic camera in world units: `orthographicSize` is half the height of the view.
struct Camera {
  Vec2 position{0, 0};
  float orthographicSize = 6.4f;
  Color background{0.78f, 0.88f, 0.93f, 1};
  float UnitsPerPixel() const { return 2 * orthographicSize / kLogicalHeight; }
  // Logical screen pixels (origin lower left, y up) <-> world units.
  Vec2 ScreenToWorld(Vec2 screen) const;
  Vec2 WorldToScreen(Vec2 world) const;
};

}  // namespace eng
