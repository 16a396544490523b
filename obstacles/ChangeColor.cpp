/*
 * Subscribes the block to the board's rest event and draws a new colour ID at each rest while it
 * is in play.
 */
#include "obstacles/ChangeColor.h"

#include "board/GameplayControl.h"
#include "core/Vocabulary.h"
#include "engine/Random.h"
#include "engine/World.h"

void ChangeColor::Start() {
  GameplayControl* gc = GameplayControl::instance();
  if (!gc) return;
  subscribedTo_ = eng::Ref<GameplayControl>(gc);
  restToken_ = gc->OnAllBlockMoveCompletedAction.Add([this] { OnRest(); });
}

void ChangeColor::OnDestroy() {
  if (GameplayControl* gc = subscribedTo_.Get()) gc->OnAllBlockMoveCompletedAction.Remove(restToken_);
  subscribedTo_ = nullptr;
}

void ChangeColor::OnRest() {
  if (!gameObject->activeInHierarchy() || !gameObject->isSpawned() || isClearing() || !cellBase()) return;
  // Nothing rules out the current ID, so the colour may stay the same.
  SetBlockID(world().random().Range(0, kColorCount - 1));
}

// Left empty so that a level change does not run the base class's step.
void ChangeColor::OnSetBlockLevel(int, int) {}
void ChangeColor::SetBlockNormalSpecialIcon(::BlockType) {}
