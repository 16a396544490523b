#pragma once
// The countdown bomb: a coloured block played like a normal one, whose count runs down by one with
// every move. A bomb still on the board at 0 when the board settles loses the level; a cleared
// bomb asks the refill for a new one.
#include "blocks/BlockNormal.h"
#include "engine/Components.h"
#include "engine/Event.h"
#include "engine/Ref.h"

class GameplayControl;

class BombTime : public BlockNormal {
 public:
  static constexpr int kStartCount = 30;

  int TimeCount() const { return _timeCount; }
  void SetTimeCount(int v);

  // The continue offer's reward: every bomb on the board at 0 or below gets `extra` more moves.
  // Returns how many were given time.
  static int AddTimeToExpired(GameplayControl& gc, int extra);

  void OnSpawned() override;
  void SetSortingLayerValue(int value) override;
  void Clear(const ClearOptions& options) override;
  void OnSetBlockLevel(int oldValue, int newValue) override;
  void SetBlockNormalSpecialIcon(::BlockType type) override;
  bool LosesLevelAtRest() const override { return _timeCount <= 0; }
  void Awake() override;
  void Start() override;
  void OnDestroy() override;

 private:
  void OnMove();

  int _timeCount = kStartCount;
  eng::TextRenderer* tTimeCount = nullptr;
  eng::Ref<GameplayControl> subscribedTo_;
  eng::Event<>::Token moveToken_ = 0;
};
