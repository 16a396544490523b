#pragma once
// The pumpkin house: a solid item of three stages. Every time the board comes to rest it turns
// one neighbouring block into a pumpkin; clears beside it and area skills wear it down, and it
// leaves at level 0.
#include <string>

#include "board/CellItemBase.h"
#include "engine/Event.h"

class PumpkinHouse : public CellItemBase {
 public:
  static constexpr int kStages = 3;
  // The stage shown: 1 at level 3, 3 at level 1.
  int Stage() const { return kStages + 1 - CellLevel(); }

  void OnSetCellLevel(int oldValue, int newValue) override;
  void HandleAnimationStateEvent(eng::TrackEntry& trackEntry) override;
  void OnClick() override;
  void OnHitSpecialEffect(Cell* cellEffect) override;
  std::string SetUpProblem() const override;
  void Start() override;
  void OnDestroy() override;

  // The board came to rest: one pumpkin beside the house, if a neighbour can take one.
  void OnBoardAtRest();

 private:
  eng::Event<>::Token restToken_ = 0;
  bool subscribed_ = false;
};
