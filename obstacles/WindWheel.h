#pragma once
// The wind wheel: a solid producer that stays all level. Every level it loses blows a bubble onto
// a random block of the board that has none, a second later.
#include "board/CellItemBase.h"

class WindWheel : public CellItemBase {
 public:
  static constexpr float kBubbleDelay = 1;
  static constexpr float kBubbleFlight = 0.5f;

  void OnSetCellLevel(int oldValue, int newValue) override;
  void HandleAnimationStateEvent(eng::TrackEntry& trackEntry) override;
  void OnClick() override;
  void OnHitSpecialEffect(Cell* cellEffect) override;
  void CreateBubble();
};
