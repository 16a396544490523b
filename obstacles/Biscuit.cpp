/*
 * Turns level changes into the cream's look, sounds and effects, and into the final clear. Hits
 * lower the level and the board's rest event raises it, both through SetBlockLevel, and
 * OnSetBlockLevel reads the old and new level to tell set-up from play. A flag set when the cream
 * breaks is used up by the next rest, which delays the regrowth. Once a goal takes the biscuit,
 * the board later counts what is left and may queue another.
 */
#include "obstacles/Biscuit.h"

#include <nlohmann/json.hpp>

#include "board/Cell.h"
#include "board/GameplayControl.h"
#include "board/Target.h"
#include "engine/Log.h"
#include "engine/Pool.h"
#include "engine/Tween.h"
#include "engine/World.h"

namespace {
constexpr int kCreamLevel = 2;
constexpr float kCreamGrowTime = 1;
constexpr float kReplacementCheckDelay = 0.2f;
constexpr int kMostBiscuitsForRequest = 4;
}  // namespace

void Biscuit::Configure(const nlohmann::json& f) {
  BlockBase::Configure(f);
  // Copied into the copy's own strings: a copy restored from the pool allocates nothing.
  if (auto it = f.find("breakCreamEffect"); it != f.end() && it->is_string())
    breakCreamEffect = it->get_ref<const std::string&>();
  if (auto it = f.find("breakEffectPrefab"); it != f.end() && it->is_string())
    breakEffectPrefab = it->get_ref<const std::string&>();
}

void Biscuit::Awake() {
  if (eng::GameObject* b = gameObject->Find("biscuit")) biscuitRender = b->GetComponent<eng::SpriteRenderer>();
  BlockBase::Awake();
}

void Biscuit::Start() {
  // The rest event instead of the base's first-frame set-up.
  GameplayControl* gc = GameplayControl::instance();
  if (!gc) return;
  subscribedTo_ = eng::Ref<GameplayControl>(gc);
  // The handler captures this, so the token is kept for OnDestroy to take it off before the object
  // goes.
  restToken_ = gc->OnAllBlockMoveCompletedAction.Add([this] { OnRest(); });
}

void Biscuit::OnDestroy() {
  if (GameplayControl* gc = subscribedTo_.Get()) gc->OnAllBlockMoveCompletedAction.Remove(restToken_);
  subscribedTo_ = nullptr;
}

void Biscuit::OnSpawned() {
  isLastDecreaseLevel = false;
  tgTemp = nullptr;
  BlockBase::OnSpawned();
}

void Biscuit::OnDespawned() {
  BlockBase::OnDespawned();
  // A cream fade still running would go on changing the sprite of a pooled copy.
  if (render) eng::DOKill(static_cast<const void*>(render), false);
}

void Biscuit::OnSetSortingLayer() {
  BlockBase::OnSetSortingLayer();
  if (!render) return;
  if (biscuitRender) biscuitRender->sortingOrder = render->sortingOrder;
  // The base must have set the order first: if it gave 20, the biscuit draws at 20 and the cream
  // at 21.
  render->sortingOrder += 1;  // the cream lies on the biscuit
}

void Biscuit::OnSetBlockLevel(int o, int n) {
  auto* gc = GameplayControl::instance();
  if (n == 1) {
    // Only 2 to 1 counts as breaking. Any other way to 1, such as 0 to 1, hides the cream without
    // sound, effect or flag.
    if (o != kCreamLevel) {
      if (render) render->color.a = 0;  // set up bare: no cream to break
      return;
    }
    isLastDecreaseLevel = true;
    if (render) {
      // Stops a regrowth in progress, which would otherwise fade the broken cream back in.
      eng::DOKill(static_cast<const void*>(render), false);
      render->color.a = 0;
    }
    if (!breakCreamEffect.empty()) world().pool().Spawn(breakCreamEffect, position(), gc ? gc->board : nullptr);
    if (gc) gc->PlaySound(AudioClipType::S_BISCUIT_BREAK);
  } else if (n == kCreamLevel) {
    if (!render) return;
    eng::DOKill(static_cast<const void*>(render), false);
    if (o <= 0 || o == n) {
      render->color.a = 1;  // set up with its cream: nothing grows back
      return;
    }
    eng::DOFade(render, 1, kCreamGrowTime);
    if (gc) gc->PlaySound(AudioClipType::S_BISCUIT_CHANGE_LEVEL);
  } else if (o == 1 && n == 0) {
    // Only the step from 1 to 0 clears; a jump from 2 straight to 0 matches no branch.
    Clear({.createNewBlockInInst = true, .createBreakEffect = true});
  }
}

void Biscuit::OnHitSpecialEffect(Cell*) { SetBlockLevel(BlockLevel() - 1); }

void Biscuit::CreateBreakEffect() {
  if (breakEffectPrefab.empty()) return;
  auto* gc = GameplayControl::instance();
  world().pool().Spawn(breakEffectPrefab, position(), gc ? gc->board : nullptr);
}

void Biscuit::OnRest() {
  // The subscription outlasts a stay in the pool, so copies off the board hear this event too and
  // must ignore it.
  if (!gameObject->activeInHierarchy() || !gameObject->isSpawned() || isClearing() || !cellBase()) return;
  // After a break from 2 to 1, the first rest only resets the flag and the second raises the level
  // to 2.
  if (isLastDecreaseLevel) {
    isLastDecreaseLevel = false;
    return;
  }
  if (BlockLevel() < kCreamLevel) SetBlockLevel(BlockLevel() + 1);
}

void Biscuit::OnTargetFindCompleted(Target* tg) {
  tgTemp = eng::Ref<Target>(tg);
  GameplayControl* gc = GameplayControl::instance();
  if (!gc) return;
  // The biscuit itself goes back to the pool now: the board keeps the delayed check.
  gc->DelayedCall(kReplacementCheckDelay, [gc, goal = tgTemp] {
    Target* g = goal.Get();
    if (!g) return;
    int biscuits = 0;
    for (Cell* c : gc->listAllCells)
      if (c->block && c->block->BlockType() == ::BlockType::BISCUIT) ++biscuits;
    // With 3 biscuits and 5 wanted, one is queued; with 3 and 3, or 5 and 9, none is.
    if (biscuits <= kMostBiscuitsForRequest && biscuits < g->realTimeAmount) {
      eng::LogDebug("Biscuit: ", biscuits, " biscuits on the board, ", g->realTimeAmount, " still wanted: one more asked for");
      gc->NextBlocksInst.push_back({::BlockType::BISCUIT, 0, kCreamLevel});
    }
  });
}
