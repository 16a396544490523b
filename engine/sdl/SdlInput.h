#pragma once
// Turns SDL events into the engine's input: mouse and one finger become the pointer in logical
// pixels of the letterboxed screen (origin lower left, y up); keys and typed text pass through.
#include <SDL.h>

#include "engine/Input.h"
#include "engine/sdl/SdlRenderer.h"

namespace eng::sdl {

Key MapKey(SDL_Keycode key);

class EventTranslator {
 public:
  // Sizes of the window (as mouse events report positions) and of its drawable output.
  void SetSizes(SDL_Point window, SDL_Point output) { window_ = window; output_ = output; }
  // Feeds one event. Returns false when the player asked to quit.
  bool Feed(const SDL_Event& e, Input& input);

  // Focus changes since the last call: +1 regained, -1 lost, 0 none.
  int TakeFocusChange() {
    int f = focus_;
    focus_ = 0;
    return f;
  }
  bool TakeResized() {
    bool r = resized_;
    resized_ = false;
    return r;
  }
  bool pointerHeld() const { return held_; }

 private:
  // Window point -> logical point; a press outside the screen is ignored, later moves are clamped.
  std::optional<Vec2> Map(float windowX, float windowY, bool clamp) const;
  void Press(std::optional<Vec2> p, Input& input);
  void Move(std::optional<Vec2> p, Input& input);
  void Release(std::optional<Vec2> p, Input& input);

  SDL_Point window_{720, 1280}, output_{720, 1280};
  bool held_ = false;
  bool fingerDriven_ = false;
  SDL_FingerID finger_ = 0;
  int focus_ = 0;
  bool resized_ = false;
};

}  // namespace eng::sdl
