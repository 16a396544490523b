#pragma once
// The cloud: hit by an area skill it covers the 3 by 3 cells around it with bubbles and gives way to
// a new cloud from the refill. Taps only make it move; it never counts toward a goal.
#include "board/BlockBase.h"

class Cloud : public BlockBase {
 public:
  static constexpr float kBubbleDelay = 0.5f;

  void OnClick() override;
  void OnAnimationComplete(eng::TrackEntry& trackEntry) override;
  void OnHitSpecialEffect(Cell* cellEffect) override;
  void OnSetBlockLevel(int oldValue, int newValue) override;
  void OnSpawned() override;
  void CreateBubble();
};
