#pragma once
// The play window's own screen: the bottom bar with the booster space, the pause button and the
// banner space, over the board's top bar and goal displays. It records a win as soon as the board
// decides it (the board runs the win and loss sequences and opens their popups).
#include "core/Enums.h"
#include "engine/GameLocals.h"
#include "engine/GameObject.h"

class PlayScreen : public eng::Behaviour, public eng::GameInstance<PlayScreen> {
 public:
  eng::GameObject* bottomBar = nullptr;
  eng::GameObject* bannerSpace = nullptr;
  eng::GameObject* pauseButton = nullptr;

  void Awake() override;
  void OnEnable() override;
  void Update() override;

  void OnPauseButton();

 private:
  GameState lastState_ = GameState::Home;
};
