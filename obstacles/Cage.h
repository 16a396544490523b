#pragma once
// The wooden cage: a solid 2 by 2 item of levels 1 to 3, worn down by any clear beside it and by
// area skills. Each lost level plays a touch clip; it leaves when its last clip ends.
#include <string>

#include "board/CellItemBase.h"

class Cage : public CellItemBase {
 public:
  static constexpr int kMaxLevel = 3;

  void OnSetCellLevel(int oldValue, int newValue) override;
  void HandleAnimationStateEvent(eng::TrackEntry& trackEntry) override;
  void OnHitSpecialEffect(Cell* cellEffect) override;
  std::string SetUpProblem() const override;
};
