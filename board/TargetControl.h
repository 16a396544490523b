#pragma once
// The goal displays of a screen, in the order of the level's goals, and their parent, which the
// set-up shifts to keep the shown displays centred.
#include <vector>

#include "engine/GameObject.h"

class Target;

class TargetControl : public eng::Behaviour {
 public:
  std::vector<Target*> listTargets;
  eng::GameObject* container = nullptr;
  // Finds the displays: the Target children of "container" (or of this object), in child order.
  void Collect();
  void Awake() override;
};
