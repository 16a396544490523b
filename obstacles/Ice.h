#pragma once
// The ice that holds an animal: worn down by any clear beside it and by area skills; when it
// breaks it frees the animal, which jumps to a cell at least three rows above the bottom of its
// column (taking the place of the block there) or stays in the ice's cell.
#include <string>
#include <vector>

#include "board/CellItemBase.h"
#include "engine/Routine.h"

class Cell;

class Ice : public CellItemBase {
 public:
  std::string breakPrefab;                 // shown when the ice breaks
  std::vector<std::string> listAnimsData;  // the ice's look, by CellID (the animal inside)
  std::vector<Cell*> listCells;            // scratch: the freed animal's possible destinations

  static constexpr int kMaxBusyWaits = 10;  // 0.2 s apart
  static constexpr float kJumpTime = 0.5f;

  void OnSetCellLevel(int oldValue, int newValue) override;
  void OnSetCellID(int oldValue, int newValue) override;
  void OnClick() override;
  void OnHitSpecialEffect(Cell* cellEffect) override;

  void Configure(const nlohmann::json& fields) override;

  // Frees the animal now (the breaking routine's steps after its wait for a quiet board).
  void Break();
};
