#pragma once
// The play screen's displays of goals, moves and score beside the board's own ones: the score bar
// with its three stars, the moves-left warning, the win layer (backdrop, fireworks, banner), the
// goal board, and the watch that ends a level whose end was missed. Authored as templates
// (ScoreBar, MovesWarning, WinLayer, MissionBoard); the builder wires them to the controller.
#include "engine/GameObject.h"

namespace eng {
class World;
class Image;
class SpriteRenderer;
}
class GameplayControl;

// The moves-left warning: activating its object pops it in; it hides itself again.
class MovesWarning : public eng::Behaviour {
 public:
  static constexpr float kPopTime = 0.3f;
  static constexpr float kShowTime = 1.6f;
  void OnEnable() override;
};

// The score bar's drawn fill: world sprites draw in sorting layers, so the bar's fill Image (which
// the controller fills) is mirrored onto a sprite that grows from the bar's left end.
class ScoreBarFill : public eng::Behaviour {
 public:
  float width = 4.42f;  // of the full bar, in world units
  void Configure(const nlohmann::json& fields) override;
  void Awake() override;
  void Update() override;

 private:
  eng::Image* source_ = nullptr;
  eng::SpriteRenderer* sprite_ = nullptr;
  float height_ = 0;
};

// A firework: bursts again and again while its object is active.
class FireworksLoop : public eng::Behaviour {
 public:
  float interval = 0.7f;
  float firstDelay = 0;
  void Configure(const nlohmann::json& fields) override;
  void OnEnable() override;

 private:
  void Burst();
};

// Ends a level that would otherwise wait forever. With the board quiet and no icon in flight for
// a while: a level whose every goal is met but whose win never started is won; a level whose every
// goal is reserved (state Win) gets the units whose icons never arrived. Also gives the taps back
// when the player took the continue offer and the level is played again.
class LevelEndWatch : public eng::Behaviour {
 public:
  static constexpr int kQuietFrames = 60;
  void Update() override;

 private:
  int quietFrames_ = 0;
  int lastState_ = -1;
};

// Registers the component types of the goals and the goal board.
void RegisterGoalComponents();

// Adds the score bar, the moves warning, the win layer, the goal board (unless left out) and the
// watch to the play screen built by the board, and connects them to the controller.
void AddGoalDisplaysToPlayScene(eng::World& world, eng::GameObject* root, GameplayControl* control,
                                bool missionBoard = true);
