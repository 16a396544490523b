#pragma once
// The biscuit: two levels, a biscuit with cream (2) and the bare biscuit (1). Any clear beside it
// and any area skill take a level; cream that broke grows back at the second rest after, unless the
// biscuit is finished off first.
#include <string>

#include "board/BlockBase.h"
#include "engine/Event.h"
#include "engine/Ref.h"

class GameplayControl;

class Biscuit : public BlockBase {
 public:
  eng::SpriteRenderer* biscuitRender = nullptr;  // the biscuit; the block's own sprite is the cream
  std::string breakCreamEffect;
  std::string breakEffectPrefab;  // crumbs of a biscuit cleared with no goal to fly to
  bool isLastDecreaseLevel = false;  // the cream broke since the last rest
  eng::Ref<Target> tgTemp;

  void OnSetBlockLevel(int oldValue, int newValue) override;
  void OnSetSortingLayer() override;
  void OnHitSpecialEffect(Cell* cellEffect) override;
  void CreateBreakEffect() override;
  void OnTargetFindCompleted(Target* tg) override;
  void OnSpawned() override;
  void OnDespawned() override;
  void Configure(const nlohmann::json& fields) override;
  void Awake() override;
  void Start() override;
  void OnDestroy() override;

 private:
  void OnRest();

  eng::Ref<GameplayControl> subscribedTo_;
  eng::Event<>::Token restToken_ = 0;
};
