#pragma once
// The chocolate: a solid item worn down by any clear beside it and by area skills. Its ID picks
// its look (plain, or with cream) and the goal that counts it.
#include <string>

#include "board/CellItemBase.h"

class Chocolate : public CellItemBase {
 public:
  std::string breakEffect;       // shown when a plain chocolate (ID 0) breaks
  std::string breakCreamEffect;  // shown when any other chocolate breaks

  void OnSetCellLevel(int oldValue, int newValue) override;
  void OnSetCellID(int oldValue, int newValue) override;
  void OnHitSpecialEffect(Cell* cellEffect) override;

  void Configure(const nlohmann::json& fields) override;
};
