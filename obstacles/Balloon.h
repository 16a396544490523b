#pragma once
// The balloon: a coloured creature block that pops when a block of its colour is cleared beside
// it, or under any area skill. While its goal is open, each popped balloon asks the refill for
// another one, unless the level already feeds balloons through a column's spawn rule.
#include <string>

#include "board/BlockBase.h"

class Balloon : public BlockBase {
 public:
  std::string breakEffect;  // shown when the balloon pops
  Target* tgTemp = nullptr;  // the goal the last popped balloon flew to (for the delayed request)

  // "balloon-" and the colour + 1: the skins of the balloon and of its flying icon.
  static std::string SkinOf(int blockID);
  // The balloons on the board plus what the balloon nests still hold.
  static int BalloonsLeft();

  void OnSetBlockID() override;
  void OnAnimationComplete(eng::TrackEntry& trackEntry) override;
  void Clear(const ClearOptions& options) override;
  void OnSetTargetEffectAnimation(eng::SkeletonAnimation* _ani) override;
  void OnTargetFindCompleted(Target* tg) override;
  void OnClick() override;

  void Configure(const nlohmann::json& fields) override;
};
