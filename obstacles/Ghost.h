#pragma once
// The ghost: a creature block that only area skills reach, one level a skill; clears beside it
// never touch it. Its skin shows the levels left ("candy-1" full, "candy-3" at its last level).
#include <string>

#include "board/BlockBase.h"

class Ghost : public BlockBase {
 public:
  std::string breakEffect;                   // shown when its level reaches 0
  eng::SkeletonAnimation* aniMesh = nullptr;  // the renderer of its skeleton

  // The skin of a level: 1 "candy-3", 2 "candy-2", 3 and more "candy-1".
  static std::string SkinOf(int level);

  void OnSetBlockID() override;
  void OnSetBlockLevel(int oldValue, int newValue) override;
  void OnAnimationComplete(eng::TrackEntry& trackEntry) override;
  void OnMoveDownCompleted() override;
  void OnClick() override;
  void OnHitSpecialEffect(Cell* cellEffect) override;

  void Configure(const nlohmann::json& fields) override;
  void Awake() override;

 private:
  void ApplyMeshOrder();
};
