#pragma once
// The egg nest: every level it loses hands out a basic egg, which jumps from the nest onto a
// random normal or special block and takes its cell. It never leaves the board; at level 0 it no
// longer reacts to hits.
#include "board/CellItemBase.h"
#include "engine/Routine.h"

class EggNest : public CellItemBase {
 public:
  static constexpr int kMaxStillLooks = 16;  // 0.2 s apart, before a hand-out goes on regardless

  void OnSetCellLevel(int oldValue, int newValue) override;
  void HandleAnimationStateEvent(eng::TrackEntry& trackEntry) override;
  void OnClick() override;
  void OnHitSpecialEffect(Cell* cellEffect) override;

 private:
  eng::Routine HandOutCrt();
};
