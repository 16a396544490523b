#pragma once
// The bubble overlay a cell holds beside its block and cell item; it bursts when a block in its
// cell is cleared.
#include "engine/GameObject.h"

class Cell;

// The bubble overlay: a one-hit cover of a cell.
class CellBubble : public eng::Behaviour {
 public:
  Cell* cellBase = nullptr;
  void Clear();
  void OnSpawned() override { cellBase = nullptr; }
};
