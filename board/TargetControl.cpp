/*
 * Gathers the goal displays on waking; a repeated call starts from an empty list, so no display is
 * listed twice.
 */
#include "board/TargetControl.h"

#include "board/Target.h"

void TargetControl::Collect() {
  listTargets.clear();
  container = gameObject->Find("container");
  eng::GameObject* holder = container ? container : gameObject;
  for (eng::GameObject* child : holder->children())
    if (auto* t = child->GetComponent<Target>()) listTargets.push_back(t);
}

void TargetControl::Awake() { Collect(); }
