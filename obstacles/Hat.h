#pragma once
// The hat: a coloured creature block worn by clears of its colour beside it and by area skills.
// When its last level goes it leaves a random obstacle (rarely a random block) in its cell.
#include "board/BlockBase.h"

class Hat : public BlockBase {
 public:
  void OnSetBlockID() override;
  void OnSetBlockLevel(int oldValue, int newValue) override;
  void OnHitSpecialEffect(Cell* cellEffect) override;

  void Configure(const nlohmann::json& fields) override;
};
