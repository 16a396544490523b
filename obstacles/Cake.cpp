/*
 * Wears a cake block down level by level and asks the board for a new one when too few are left.
 * Each lost level changes the sprite and spawns a break effect before the base class handles the
 * change. Once a cake has found its goal, a delayed check counts the cakes in play and may queue
 * another.
 */
#include "obstacles/Cake.h"

#include "board/Cell.h"
#include "board/CellItemBase.h"
#include "board/GameplayControl.h"
#include "board/Target.h"
#include "engine/Components.h"
#include "engine/Pool.h"
#include "engine/World.h"
#include "obstacles/ItemFields.h"

namespace {
constexpr float kRequestCheckDelay = 0.2f;
constexpr int kMostCakesInPlay = 4;
}  // namespace

void Cake::Configure(const nlohmann::json& f) {
  BlockBase::Configure(f);
  eng::ReadField(f, "breakPrefab", breakPrefab);
  obstacles::ReadNames(f, "listSprs", listSprs);
}

void Cake::OnSetBlockLevel(int oldValue, int newValue) {
  if (newValue < 0 || isClearing()) return;  // a hit after the last one finds nothing left
  if (newValue > 0 && render) render->sprite = obstacles::ClampedName(listSprs, newValue - 1);
  // Only a loss of exactly one level sounds and spawns the effect; setting the level up from 0 to
  // 3 does not.
  if (oldValue == newValue + 1) {
    if (auto* gc = GameplayControl::instance()) {
      gc->PlaySound(AudioClipType::S_CAKE_BREAK);
      if (!breakPrefab.empty()) world().pool().Spawn(breakPrefab, position(), gc->board);
    }
  }
  BlockBase::OnSetBlockLevel(oldValue, newValue);
}

void Cake::OnHitSpecialEffect(Cell*) { SetBlockLevel(BlockLevel() - 1); }

int Cake::CakesInPlay(const GameplayControl& gc) {
  int n = 0;
  for (const Cell* c : gc.listAllCells) {
    if (c->block && c->block->BlockType() == ::BlockType::CAKE) ++n;
    // The base cell test counts a plate once even if several cells point at it. Two cake blocks
    // and a plate at level 2 make 4.
    if (c->cellItemBase && c->cellItemBase->CellType() == ::CellType::CAKE_3 && c->cellItemBase->cellBase() == c)
      n += c->cellItemBase->CellLevel();
  }
  return n;
}

void Cake::OnTargetFindCompleted(Target* tg) {
  tgTemp = tg;
  auto* gc = GameplayControl::instance();
  if (!gc || !tg) return;
  // The cake is on its way to the pool: the board keeps the check.
  gc->DelayedCall(kRequestCheckDelay, [gc, tg] {
    const int inPlay = CakesInPlay(*gc);
    // With 3 in play and an amount of 5 one cake is queued; with 5 in play, or an amount of 3,
    // none is.
    if (inPlay <= kMostCakesInPlay && inPlay < tg->realTimeAmount) gc->NextBlocksInst.push_back({::BlockType::CAKE, 0, 3});
  });
}
