#pragma once
// Builds the play screen's objects in a world: the board controller with its board, the goal
// displays and the moves and score texts. The same scene runs headless and in the window.
namespace eng {
class World;
class GameObject;
}
class GameplayControl;

struct PlayScene {
  GameplayControl* control = nullptr;
  eng::GameObject* root = nullptr;
};

// Needs the world's templates (cells, blocks, effects); registers the component types first.
PlayScene BuildPlayScene(eng::World& world);
