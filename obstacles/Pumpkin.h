#pragma once
// The pumpkin: a solid one-level item that the pumpkin house and the pumpkin spread put in place
// of a block. It counts toward its goal when it breaks, and a move that breaks one keeps the
// pumpkins from spreading at the next rest.
#include <string>

#include "board/CellItemBase.h"

class Pumpkin : public CellItemBase {
 public:
  static constexpr float kFadeIn = 1;
  std::string breakEffect;  // template shown when it breaks

  void OnSpawned() override;
  void OnSetCellLevel(int oldValue, int newValue) override;
  void HandleAnimationStateEvent(eng::TrackEntry& trackEntry) override;
  void OnClick() override;
  void OnHitSpecialEffect(Cell* cellEffect) override;
  void Configure(const nlohmann::json& fields) override;
  void AppearAnim();
};
