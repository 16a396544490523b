#pragma once
// The big flower: a solid 2 by 2 item whose ID sets its size (and so its levels), worn down by
// any clear beside it and by area skills. It counts toward its goal when its last clip ends.
#include <string>
#include <vector>

#include "board/CellItemBase.h"

class BigFlower : public CellItemBase {
 public:
  std::vector<std::string> listAnimsData;  // the flower's look by ID
  int lvMax = 6;  // stages of the flower, by ID: stage lvMax - level is shown

  void OnSetCellLevel(int oldValue, int newValue) override;
  void HandleAnimationStateEvent(eng::TrackEntry& trackEntry) override;
  void OnSetCellID(int oldValue, int newValue) override;
  void OnClick() override;
  void OnHitSpecialEffect(Cell* cellEffect) override;

  // The stages and starting level of a flower of an ID; false for an ID that fixes neither.
  static bool SizeOf(int cellID, int& stages, int& level);

  void Configure(const nlohmann::json& fields) override;
};
