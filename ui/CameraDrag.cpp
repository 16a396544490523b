/*
 * Turns pointer input into a goal for the camera's height and moves the camera part of the way
 * there each frame. Update sorts a press into one over a window, a drag, a fling or a tap, and
 * several of these end the frame before the camera moves. Dragging and flinging only set the
 * target; the blend at the end of Update does the moving, so a fling glides on after the finger
 * has left. Distances for taps are measured in screen pixels, while drags work in world units.
 */
#include "ui/CameraDrag.h"

#include <algorithm>
#include <cmath>

#include <nlohmann/json.hpp>

#include "engine/Input.h"
#include "engine/World.h"
#include "ui/LevelButton.h"
#include "ui/MapGiftBox.h"
#include "ui/UiLink.h"

namespace {
// A missing, negative or non-integer value keeps the fallback.
std::uint32_t ReadMask(const nlohmann::json& f, const char* key, std::uint32_t fallback) {
  auto it = f.find(key);
  if (it == f.end() || !it->is_number_unsigned()) return fallback;
  return it->get<std::uint32_t>();
}
}  // namespace

void CameraDrag::Configure(const nlohmann::json& f) {
  ignoreLayer = ReadMask(f, "ignoreLayer", ignoreLayer);
  buttonLayer = ReadMask(f, "buttonLayer", buttonLayer);
  if (auto it = f.find("minPointY"); it != f.end() && it->is_number()) minPoint.y = it->get<float>();
}

void CameraDrag::RecomputeCameraSize() {
  const auto& cam = world().camera;
  const float aspect = eng::kLogicalWidth / eng::kLogicalHeight;
  // orthographicSize is half the view's height, so 5 gives a height of 10 and Lo() is -6 + 5 = -1.
  // Lo() reads this stored size but Hi() reads the camera, so call this again whenever the
  // camera's size changes.
  cameraSize = eng::Vec3(2 * cam.orthographicSize * aspect, 2 * cam.orthographicSize, 0);
}

void CameraDrag::Awake() {
  RecomputeCameraSize();
  ResetCamera = eng::Vec3(world().camera.position.x, world().camera.position.y, -10);
  target = ResetCamera;
  previousTarget = target;
}

float CameraDrag::X() const { return gameObject->position().x; }

float CameraDrag::Hi() const { return maxPoint.y - world().camera.orthographicSize; }

float CameraDrag::Soft() const {
  return limitPos ? limitPos->position().y - cameraSize.y : Hi();
}

void CameraDrag::Update() {
  eng::World& w = world();
  if (w.clock.timeScale == 0) return;
  // Only the map's own state drives the camera: once a level starts it belongs to the board.
  if (uilink::HasGame() && uilink::State() != GameState::Map) return;
  eng::Input& in = w.input();
  eng::Camera& cam = w.camera;
  // hi is raised to lo when the map is shorter than the view, because std::clamp needs ordered
  // bounds.
  const float lo = Lo(), hi = std::max(Lo(), Hi()), soft = Soft();
  const eng::Vec2 screen = in.mousePosition();
  const eng::Vec2 pointer = cam.ScreenToWorld(screen);
  const eng::Vec3 camPos(cam.position.x, cam.position.y, -10);

  if (in.GetMouseButtonDown()) {
    inputMousePos = screen;
    canMouseEffect = true;
    pressOverUI_ = in.IsPointerOverUI();
  }
  // A press that began over a window belongs to the window until it ends.
  if ((in.GetMouseButton() || in.GetMouseButtonUp()) && pressOverUI_) {
    canMouseEffect = false;
    if (in.GetMouseButtonUp()) pressOverUI_ = false;
    return;
  }
  if (in.GetMouseButtonUp() && Release(pointer, screen, lo, hi)) return;

  float blend = kIdleBlend;
  if (in.GetMouseButton() && !in.GetMouseButtonUp()) {
    if (buttonLayer && w.Raycast(pointer, buttonLayer)) return;  // a press on a button does not drag
    FollowDrag(pointer, camPos, lo, hi);
    blend = kDragBlend;
  } else {
    Drag = false;
  }
  // Halves the excess each frame: with soft at 20, a target of 24 becomes 22, then 21. A drag sets
  // the target afresh each frame, so there it only gives half the pull.
  if (target.y > soft) target.y -= 0.5f * (target.y - soft);
  const eng::Vec3 next = eng::Lerp(camPos, target, blend);
  cam.position = eng::Vec2(next.x, next.y);
  previousTarget = target;
}

bool CameraDrag::Release(eng::Vec2 pointer, eng::Vec2 screen, float lo, float hi) {
  eng::World& w = world();
  if (ignoreLayer && w.Raycast(pointer, ignoreLayer)) {
    canMouseEffect = false;
    return true;
  }
  eng::GameObject* hit = buttonLayer ? w.Raycast(pointer, buttonLayer) : nullptr;
  const float dx = std::fabs(screen.x - inputMousePos.x), dy = std::fabs(screen.y - inputMousePos.y);
  if (dy > kTapPixels && canMouseEffect) {
    eng::Vec3 p = eng::Vec3(pointer) - Difference;
    // Overshoots in the direction of travel: with p.y at 5 and the previous target at 5.2, the
    // goal becomes 5 + 10 * 0.2 = 7, before clamping.
    p.y = p.y - kFlingFactor * (p.y - previousTarget.y);
    target = eng::Vec3(X(), std::clamp(p.y, lo, hi), -10);
  }
  if (dx < kTapPixels && dy < kTapPixels && canMouseEffect && hit) {
    Drag = false;
    Tap(hit);
    return true;
  }
  return false;
}

void CameraDrag::FollowDrag(eng::Vec2 pointer, eng::Vec3 camPos, float lo, float hi) {
  Difference = eng::Vec3(pointer) - camPos;
  if (!Drag) {
    Drag = true;
    Origin = eng::Vec3(pointer);
  }
  // Keeps the world point first grabbed under the finger. With the camera at 10 and a grab at 12,
  // a finger that moves down to 9 gives a Difference of -1 and a target of 13.
  target = eng::Vec3(X(), std::clamp((Origin - Difference).y, lo, hi), -10);
}

void CameraDrag::Tap(eng::GameObject* hit) {
  // The hit object may be a child of the button, so the search climbs until a parent has a
  // handler; the nearest one gets the click.
  for (eng::GameObject* o = hit; o; o = o->parent()) {
    if (auto* b = o->GetComponent<LevelButton>()) {
      b->OnClick();
      return;
    }
    if (auto* g = o->GetComponent<MapGiftBox>()) {
      g->OnClick();
      return;
    }
  }
}
