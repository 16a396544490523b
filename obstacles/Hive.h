#pragma once
// The hive: a solid item that never leaves the board. Clears of its colour beside it (any colour
// for the basic hive) and area skills each take one level at once, and every level lost while the
// player may tap sends a bee to the hive goal.
#include <string>

#include "board/CellItemBase.h"

class Hive : public CellItemBase {
 public:
  static constexpr int kPermanentLevel = 9999;  // never reached in play
  static constexpr int kAnyColour = 6;          // the basic hive: every colour wears it
  std::string breakEffect;                      // shown at every hit that counts

  // The skin of a hive ID; empty for an ID that names no hive.
  static std::string SkinName(int cellID);

  void DecreaseCellLevel(int id) override;
  void OnSetCellLevel(int oldValue, int newValue) override;
  void OnSetCellID(int oldValue, int newValue) override;
  void OnClick() override;
  void OnHitSpecialEffect(Cell* cellEffect) override;
  void HandleAnimationStateEvent(eng::TrackEntry& trackEntry) override;
  std::string SetUpProblem() const override;

  void Configure(const nlohmann::json& fields) override;
};
