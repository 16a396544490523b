#pragma once
// The goal board at level start: a panel with the level's goals slides in, rests and slides away;
// only then are taps accepted and the state becomes Playing (or Tutorial, for a level listed in
// the tutorial database). Begin() runs the sequence: 1 + 0.5 + 1.5 + 0.5 = 3.5 s from Play.
#include "board/TapLock.h"
#include "board/Tutorial.h"
#include "engine/GameObject.h"

class TargetControl;

class StartNewGameMissionBoard : public eng::Behaviour {
 public:
  static constexpr float kDelayIn = 1;
  static constexpr float kMoveTime = 0.5f;
  static constexpr float kRest = 1.5f;
  static constexpr float kSlide = 1000;  // local units below and above the rest place
  static constexpr float kSlotShift = 60;
  static constexpr float kTutorialDelay = 0.5f;

  TargetControl* targetControl = nullptr;  // its own goal displays
  eng::GameObject* board = nullptr;        // the panel that slides

  void Awake() override;
  void OnDisable() override;  // gone: its lock on taps goes with it
  // Starts the sequence now. The play window it belongs to shows only halfway through the fade
  // from the map; the board's time runs from Play all the same, so it is not tied to being shown.
  void Begin();

  // Fills the board's displays from the current level's goals (the level popup shows the same).
  void FillTargets();

 private:
  void Arrived();
  void Left();
  TapLock tapLock_;  // from Begin until the board has left
};
