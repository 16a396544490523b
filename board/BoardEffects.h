#pragma once
// Board-wide looks and rules shared by skills, obstacles and the play flow: the camera shake, the
// mascot's next clip, and the play screen's mascot and dimming layer.
#include <string>
#include <string_view>

#include "core/Enums.h"
#include "engine/GameObject.h"
#include "engine/Random.h"

namespace eng {
class World;
class Image;
class SkeletonAnimation;
}  // namespace eng
class GameplayControl;

// Shakes the world camera: the shake moves this object, and while it runs the camera follows it
// around where the camera stood when the shake began.
class CameraShake : public eng::Behaviour {
 public:
  void Shake(float time, float delay);
  bool shaking() const { return shaking_; }
  void Update() override;
  void OnDisable() override;

 private:
  void Restore();
  bool shaking_ = false;
  eng::Vec2 base_{};
};

// The mascot's clip after `completed` ends, with m moves left in game state `state`.
struct CharacterClip {
  std::string name;  // empty: nothing is set
  bool loop = false;
};
CharacterClip NextCharacterClip(int m, GameState state, std::string_view completed, eng::Random& rng);

// Adds the mascot beside the board and the full-screen dimming layer to the play screen.
void AddBoardEffectsToPlayScene(eng::World& world, eng::GameObject* root, GameplayControl* control);
