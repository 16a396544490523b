#pragma once
// The big animals (bear, hippo, elephant), 2 by 2 blocks: never cleared, rescued when their base
// cell (the lower left) lands on the bottom of its column while a goal takes them; otherwise they
// stay where they landed.
#include <string>
#include <vector>

#include "board/BlockBase.h"
#include "obstacles/CreatureFlight.h"

class BlockAnimalBig : public BlockBase {
 public:
  std::vector<std::string> aniDatas;  // the animal's look, by BlockID

  enum Kind { Bear = 0, Hippo = 1, Elephant = 2 };
  static constexpr float kFlightTime = 1.0f;

  void OnSetBlockID() override;
  void OnAnimationComplete(eng::TrackEntry& trackEntry) override;
  void OnSetSortingLayer() override;
  void Clear(const ClearOptions& options) override;
  void OnMoveDownCompleted() override;
  void OnClick() override;
  void OnHitSpecialEffect(Cell* cellEffect) override;
  std::string SetUpProblem() const override;

  void Configure(const nlohmann::json& fields) override;
  void OnSpawned() override;
  void OnDespawned() override;

 private:
  creatures::GoalFlight flight_;
  bool flying_ = false;
  int templateLevel_ = 1;
};
