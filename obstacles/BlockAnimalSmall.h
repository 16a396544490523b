#pragma once
// The small animals (cat, dog, owl): never cleared, they fall with the board and are rescued when
// they land on the bottom cell of their column, flying to their goal (or off the board).
#include <string>
#include <vector>

#include "board/BlockBase.h"
#include "obstacles/CreatureFlight.h"

class BlockAnimalSmall : public BlockBase {
 public:
  std::vector<std::string> aniDatas;  // the animal's look, by BlockID
  bool isFlyingToTarget = false;

  enum Kind { Cat = 0, Dog = 1, Owl = 2 };
  // Seconds of the flight to the goal display.
  static float FlightTime(int blockID) { return blockID == Owl ? 1.2f : 1.0f; }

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
  void Rescue(Target* goal);
  void RequestReplacement();
  creatures::GoalFlight flight_;
  int templateLevel_ = 1;
};
