#pragma once
// The sprite that flies into the tapped cell when a large group merges into a special.
#include "engine/Components.h"
#include "engine/GameObject.h"

class Cell;

// The merge effect: a block flying into the cell where a special forms.
class CreateSpecialBlockEffect : public eng::Behaviour {
 public:
  eng::SpriteRenderer* render = nullptr;
  void MoveToTarget(Cell* target);
  void Awake() override;
  void OnDespawned() override;

 private:
  bool counted_ = false;
};
