#pragma once
// The ghost house: a solid item that only area skills wear down (clears beside it never do). Every
// level it loses lets a ghost out toward the ghost goal; it leaves at level 0. Its stage, 5 - level,
// names its clips.
#include <string>

#include "board/CellItemBase.h"

class GhostHouse : public CellItemBase {
 public:
  static constexpr int kMaxLevel = 4;
  std::string breakEffect;  // shown at every hit

  void OnSetCellLevel(int oldValue, int newValue) override;
  void HandleAnimationStateEvent(eng::TrackEntry& trackEntry) override;
  void OnClick() override;
  void OnHitSpecialEffect(Cell* cellEffect) override;
  std::string SetUpProblem() const override;

  void Configure(const nlohmann::json& fields) override;
};
