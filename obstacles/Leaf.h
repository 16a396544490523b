#pragma once
// The leaf: a solid item of three stages, worn down by any clear beside it and by area skills. It
// counts toward its goal as its last level goes and leaves when that clip ends.
#include "board/CellItemBase.h"

class Leaf : public CellItemBase {
 public:
  int lvMax = 3;  // stages of the leaf: stage lvMax - level is shown

  void OnSetCellLevel(int oldValue, int newValue) override;
  void HandleAnimationStateEvent(eng::TrackEntry& trackEntry) override;
  void OnSetCellID(int oldValue, int newValue) override;
  void OnClick() override;
  void OnHitSpecialEffect(Cell* cellEffect) override;
};
