#pragma once
// The star booster: shines in the middle of the board, picks every plain block of the target
// block's colour one by one, then clears them all as a tap would.
#include <vector>

#include "blocks/BoosterBase.h"
#include "board/BlockRef.h"
#include "engine/Routine.h"

class BoosterStar : public BoosterBase {
 protected:
  void Play() override;

 private:
  eng::Routine PickCrt();
  std::vector<BlockRef> picked_;
};
