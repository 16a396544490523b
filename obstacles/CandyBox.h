#pragma once
// The candy box: a solid producer that stays all level. Every level it loses hands a candy to a
// random block of the board (one hand-out per level, each its own routine).
#include "board/CellItemBase.h"
#include "engine/Routine.h"

class CandyBox : public CellItemBase {
 public:
  void OnSetCellLevel(int oldValue, int newValue) override;
  void HandleAnimationStateEvent(eng::TrackEntry& trackEntry) override;
  void OnClick() override;
  void OnHitSpecialEffect(Cell* cellEffect) override;

 private:
  eng::Routine HandOutCrt();
};
