#pragma once
// The colour-changing block: played like a normal block, it takes a random colour every time the
// board comes to rest.
#include "blocks/BlockNormal.h"
#include "engine/Event.h"
#include "engine/Ref.h"

class GameplayControl;

class ChangeColor : public BlockNormal {
 public:
  void OnSetBlockLevel(int oldValue, int newValue) override;
  void SetBlockNormalSpecialIcon(::BlockType type) override;
  void Start() override;
  void OnDestroy() override;

 private:
  void OnRest();

  eng::Ref<GameplayControl> subscribedTo_;
  eng::Event<>::Token restToken_ = 0;
};
