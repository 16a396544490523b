#pragma once
// The green ghost: a creature block that only area skills reach. Every time the board comes to
// rest it changes places with a plain block beside it, chosen at random.
#include "board/BlockBase.h"
#include "engine/Event.h"
#include "engine/Ref.h"

class GameplayControl;

class GhostGreen : public BlockBase {
 public:
  // At every rest of the board: the swap with a random idle normal neighbour, if there is one.
  void Move();

  void OnAnimationComplete(eng::TrackEntry& trackEntry) override;
  void OnClick() override;
  void OnHitSpecialEffect(Cell* cellEffect) override;

  void Configure(const nlohmann::json& fields) override;
  void OnSpawned() override;
  void OnDespawned() override;
  void OnDestroy() override;

 private:
  void StopListening();
  eng::Ref<GameplayControl> board_;  // whose rest event we listen to
  eng::Event<>::Token restToken_ = 0;
};
