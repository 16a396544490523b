#pragma once
// The jelly bird: tapped, it draws in the touching birds of its colour and level and loses a
// level itself (level 2, then 1, then gone to its goal). Clears beside it never reach it; area
// skills take a level.
#include <string>

#include "board/BlockBase.h"

class JellyBird : public BlockBase {
 public:
  std::string featherEffect;  // shown when the bird leaves
  std::string breakEffect;    // shown at each level lost

  static constexpr float kMergeTime = 0.5f;

  void OnSetBlockLevel(int oldValue, int newValue) override;
  void OnAnimationComplete(eng::TrackEntry& trackEntry) override;
  void OnSetTargetEffectAnimation(eng::SkeletonAnimation* _ani) override;
  void OnTargetFindCompleted(Target* tg) override;
  void SetBlockNormalSpecialIcon(::BlockType type) override;
  void OnClick() override;
  void OnHitSpecialEffect(Cell* cellEffect) override;

  void Configure(const nlohmann::json& fields) override;
  void OnSpawned() override;

 private:
  void DecreaseLevel();
  void SpawnEffect(const std::string& name);
  int templateLevel_ = 2;
};
