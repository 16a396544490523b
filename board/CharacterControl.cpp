/*
 * Finds the mascot's skeleton and passes each finished clip to the board controller; with no
 * skeleton or no animation data it logs a warning and connects nothing.
 */
#include "board/CharacterControl.h"

#include <nlohmann/json.hpp>

#include "board/GameplayControl.h"
#include "engine/Log.h"

void CharacterControl::Configure(const nlohmann::json&) {}

void CharacterControl::Awake() {
  // A skeleton that is already set is kept; the children are searched only without one.
  if (!character) character = gameObject->GetComponentInChildren<eng::SkeletonAnimation>(true);
}

void CharacterControl::Start() {
  if (!character) {
    eng::LogWarning("Character  null");
    return;
  }
  if (character->dataName.empty()) {
    eng::LogWarning("Character AnimationState null");
    return;
  }
  // The handler holds nothing of ours: it may outlive this component.
  character->onComplete.Add([](eng::TrackEntry& e) {
    if (auto* gc = GameplayControl::instance()) gc->CharacterAnimationComplete(e);
  });
}
