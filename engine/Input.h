#pragma once
// Pointer (mouse or one finger) and keys, fed by the platform back end or by tests, read by the
// game in Update: pressed this frame, held, released this frame.
#include <string>
#include <unordered_set>
#include <vector>

#include "engine/Math.h"

namespace eng {

enum class Key { Escape, Space, Enter, Left, Right, Up, Down, Backspace, Tab, F1, F2, F3, F4,
                 A, B, C, D, E, F, G, H, I, J, K, L, M, N, O, P, Q, R, S, T, U, V, W, X, Y, Z,
                 Num0, Num1, Num2, Num3, Num4, Num5, Num6, Num7, Num8, Num9, Other };

class Input {
 public:
  // Fed by the back end (or a test) before the frame: logical pixels, origin lower left, y up.
  void PointerDown(Vec2 screen);
  void PointerMove(Vec2 screen);
  void PointerUp(Vec2 screen);
  void KeyDown(Key k);
  void KeyUp(Key k);
  void TextInput(const std::string& utf8) { queuedTyped_ += utf8; }

  // Read by the game during the frame.
  bool GetMouseButtonDown() const { return pressedThisFrame_; }
  bool GetMouseButton() const { return held_; }
  bool GetMouseButtonUp() const { return releasedThisFrame_; }
  Vec2 mousePosition() const { return pointer_; }
  bool GetKeyDown(Key k) const { return keysDown_.count(static_cast<int>(k)) != 0; }
  bool GetKey(Key k) const { return keysHeld_.count(static_cast<int>(k)) != 0; }
  const std::string& typedText() const { return typed_; }
  // The press of this frame landed on a user-interface element (buttons, raycast images).
  bool IsPointerOverUI() const { return overUI_; }

  // The world calls these around a frame.
  void BeginFrame();
  void EndFrame();
  void SetOverUI(bool v) { overUI_ = v; }
  // Events in the order they arrived this frame (for the UI dispatcher).
  struct PointerEvent {
    enum Kind { Down, Move, Up } kind;
    Vec2 screen;
  };
  const std::vector<PointerEvent>& pointerEvents() const { return frameEvents_; }

 private:
  std::vector<PointerEvent> queued_, frameEvents_;
  std::vector<std::pair<Key, bool>> queuedKeys_;
  Vec2 pointer_;
  bool held_ = false, pressedThisFrame_ = false, releasedThisFrame_ = false, overUI_ = false;
  std::unordered_set<int> keysDown_, keysHeld_;
  std::string typed_, queuedTyped_;
};

}  // namespace eng
