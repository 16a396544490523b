#pragma once
// The candy block that keeps candy goals supplied.
#include <string>

#include "board/BlockBase.h"

// The candy block (CANDY).
class BlockCandy : public BlockBase {
 public:
  std::string breakEffectPrefab;
  int TotalCandyBoxInBoard = 0;

  // Candies (plain and shielded) on the board; the same pass counts the candy boxes.
  int TotalCandyInBoard();

  void Clear(const ClearOptions& options) override;
  void CreateBreakEffect() override;
  void Configure(const nlohmann::json& fields) override;
};
