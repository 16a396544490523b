#pragma once
// The egg: whole at level 2, cracked at level 1, hatched at 0 (the bird flies to its goal or off
// the board). Clears beside it of its colour (any colour for the basic egg) and area skills crack it.
#include <string>
#include <vector>

#include "board/BlockBase.h"

class Egg : public BlockBase {
 public:
  std::string featherEffect;             // shown when the bird hatches
  std::vector<std::string> breakEffect;  // shown at every crack, by egg colour
  int TotalEggNestInBoard = 0;

  static constexpr int kBasic = 6;  // the egg any colour cracks
  // The skin of an egg colour: "blue" .. "yellow", "basic"; "" for an ID that names none.
  static std::string SkinName(int blockID);

  // Eggs on the board; the same pass counts the egg nests into TotalEggNestInBoard.
  int TotalEggInBoard();

  void OnSetBlockID() override;
  void OnSetBlockLevel(int oldValue, int newValue) override;
  void OnAnimationComplete(eng::TrackEntry& trackEntry) override;
  void OnSetTargetEffectAnimation(eng::SkeletonAnimation* _ani) override;
  void OnTargetFindCompleted(Target* tg) override;
  void CreateBreakEffect() override;
  void OnClick() override;
  void OnHitSpecialEffect(Cell* cellEffect) override;

  void Configure(const nlohmann::json& fields) override;
  void OnSpawned() override;

 private:
  void Idle();
  int templateLevel_ = 2;
};
