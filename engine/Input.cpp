/*
 * Turns events queued between frames into the state one frame reads. The feed calls only append;
 * BeginFrame drains the queues and EndFrame clears what lasts a single frame. Held keys and the
 * pointer position carry over.
 */
#include "engine/Input.h"

namespace eng {

void Input::PointerDown(Vec2 screen) { queued_.push_back({PointerEvent::Down, screen}); }
void Input::PointerMove(Vec2 screen) { queued_.push_back({PointerEvent::Move, screen}); }
void Input::PointerUp(Vec2 screen) { queued_.push_back({PointerEvent::Up, screen}); }
void Input::KeyDown(Key k) { queuedKeys_.emplace_back(k, true); }
void Input::KeyUp(Key k) { queuedKeys_.emplace_back(k, false); }

void Input::BeginFrame() {
  frameEvents_.swap(queued_);
  queued_.clear();
  for (const PointerEvent& e : frameEvents_) {
    pointer_ = e.screen;
    if (e.kind == PointerEvent::Down) {
      // A press and release in one batch set both flags and leave held_ false, so a quick click is
      // not lost.
      pressedThisFrame_ = true;
      held_ = true;
    } else if (e.kind == PointerEvent::Up) {
      // A release without a press (the press went to another window) is still a release.
      releasedThisFrame_ = true;
      held_ = false;
    }
  }
  for (const auto& [key, down] : queuedKeys_) {
    const int k = static_cast<int>(key);
    if (down) {
      if (keysHeld_.insert(k).second) keysDown_.insert(k);  // auto-repeat is not a new press
    } else {
      // keysDown_ keeps the key, so a tap within one batch still counts as pressed.
      keysHeld_.erase(k);
    }
  }
  queuedKeys_.clear();
  typed_.swap(queuedTyped_);
  queuedTyped_.clear();
}

void Input::EndFrame() {
  frameEvents_.clear();
  pressedThisFrame_ = releasedThisFrame_ = false;
  overUI_ = false;
  keysDown_.clear();
  typed_.clear();
}

}  // namespace eng
