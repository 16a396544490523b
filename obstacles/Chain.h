#pragma once
// The chain over a block: a tap on its cell does not reach the block, a clear of the block lowers
// the chain instead and leaves the block in place; area skills lower it too. Neighbour clears
// never touch it.
#include <string>

#include "board/CellItemBase.h"

class Chain : public CellItemBase {
 public:
  std::string breakEffect;  // shown when the chain breaks

  void OnSetCellLevel(int oldValue, int newValue) override;
  void OnSetOrderLayer() override;
  void OnHitSpecialEffect(Cell* cellEffect) override;

  void Configure(const nlohmann::json& fields) override;
};
