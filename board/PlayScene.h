#pragma once
// Builds the play screen's objects in a world: the board controller with its board, the goal
// displays and the moves and score texts. The same scene runs headless and in the window.
#include <vector>

#include "engine/Components.h"
#include "engine/GameObject.h"

namespace eng {
class World;
class GameObject;
}
class GameplayControl;

// Keeps the top bar's side columns (moves on the left, score on the right) inside the view with a
// margin, whatever camera size the level chose: the left column is left-aligned at the view's
// left edge, the right column right-aligned at its right edge.
class TopBarLayout : public eng::Behaviour {
 public:
  static constexpr float kMargin = 0.3f;  // world units between a column and the view's edge
  // The camera size the mascot is authored for; at other sizes it keeps its place and size on
  // screen against the view's bottom left corner.
  static constexpr float kReferenceCameraSize = 10;
  std::vector<eng::TextRenderer*> left, right;
  void SetMascot(eng::GameObject* m);
  void Start() override { Layout(); }
  void Update() override { Layout(); }
  void Layout();

 private:
  eng::GameObject* mascot_ = nullptr;
  eng::Vec3 mascotFromCorner_;  // from the view's bottom left corner at the reference size
  eng::Vec3 mascotScale_{1, 1, 1};
};

struct PlayScene {
  GameplayControl* control = nullptr;
  eng::GameObject* root = nullptr;
};

struct PlaySceneOptions {
  // The goal board shown at level start; without it taps are accepted at once (headless play).
  bool missionBoard = true;
};

// Needs the world's templates (cells, blocks, effects) and every component type they name
// registered (RegisterGameComponents, above the board).
PlayScene BuildPlayScene(eng::World& world, const PlaySceneOptions& options = {});
