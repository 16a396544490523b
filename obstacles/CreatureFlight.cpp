/*
 * Takes creatures off the board either as a separate pooled icon or as their own flight to a goal.
 * GoalFlight keeps the goal from Begin until Land or Drop, and a goal_ that is not empty means one
 * unit is still owed. The board's flyingEffects goes up in Begin and down in End, so the two must
 * pair up.
 */
#include "obstacles/CreatureFlight.h"

#include "board/GameLink.h"
#include "board/GameplayControl.h"
#include "board/ItemDatabase.h"
#include "engine/Pool.h"
#include "engine/World.h"

namespace creatures {

TargetEffect* SpawnIcon(BlockBase& block, BlockType kind, int id) {
  auto* gc = GameplayControl::instance();
  if (!gc || gc->prefabDatabase.targetEffectPrefab.empty()) return nullptr;
  eng::GameObject* go = block.world().pool().Spawn(gc->prefabDatabase.targetEffectPrefab, block.position());
  TargetEffect* icon = go ? go->GetComponent<TargetEffect>() : nullptr;
  if (!icon) {
    // An instance without the component is no use as an icon, so it goes back to the pool instead
    // of staying on the board.
    if (go) block.world().pool().Despawn(go);
    return nullptr;
  }
  const ItemDatabaseModule* e = gc->itemDatabase.Block(kind, id);
  if (e && !e->targetEffectAnim.empty() && icon->ani) {
    // Sprite and skeleton are switched as a pair in both branches, because a pooled icon may still
    // carry the state of its last use.
    if (icon->render) icon->render->enabled = false;
    icon->ani->enabled = true;
    icon->ani->SetSkeletonData(e->targetEffectAnim);
    block.OnSetTargetEffectAnimation(icon->ani);
  } else {
    // No animation authored: the icon still leaves, with a picture of the creature.
    if (icon->ani) icon->ani->enabled = false;
    if (icon->render) {
      icon->render->enabled = true;
      if (e && !e->sprTargetEffectIcon.empty()) icon->render->sprite = e->sprTargetEffectIcon;
      else if (e && !e->spr.empty()) icon->render->sprite = e->spr;
      else if (block.render) icon->render->sprite = block.render->sprite;
    }
  }
  return icon;
}

void FlyOff(BlockBase& block, BlockType kind, int id) {
  if (TargetEffect* icon = SpawnIcon(block, kind, id)) icon->MoveOut();
}

void GoalFlight::Begin(Target* goal) {
  if (!goal) return;
  goal_ = eng::Ref<Target>(goal);
  // Saved so that landing can tell whether the goal still has the generation this flight set out
  // for; if not, no unit is taken.
  generation_ = goal->generation();
  if (auto* gc = GameplayControl::instance()) ++gc->flyingEffects;
}

void GoalFlight::End() {
  goal_.Reset();
  if (auto* gc = GameplayControl::instance()) --gc->flyingEffects;
}

void GoalFlight::Land() {
  if (goal_.empty()) return;
  Target* t = goal_.Get();
  const bool same = t && t->generation() == generation_;
  // Ends the flight before the amount changes: CheckWin then sees the lowered count, and a nested
  // Land or Drop finds goal_ empty and delivers nothing twice.
  End();
  if (!same) return;
  t->SetAmount(t->Amount() - 1);
  if (auto* gc = GameplayControl::instance()) gc->CheckWin();
}

void GoalFlight::Drop(const eng::World& world) {
  if (goal_.empty()) return;
  // During teardown only the reference is let go; neither the board's count nor the goal is
  // touched.
  if (world.tearingDown()) {
    goal_.Reset();
    return;
  }
  const GameState s = gamelink::State();
  const bool running = s == GameState::Playing || s == GameState::Win || s == GameState::MoreMove || s == GameState::Pause;
  Target* t = goal_.Get();
  const bool same = t && t->generation() == generation_;
  // The count drops in whatever state the level is; only the unit depends on the state and the
  // generation.
  End();
  if (same && running) {
    t->SetAmount(t->Amount() - 1);
    if (auto* gc = GameplayControl::instance()) gc->CheckWin();
  }
}

}  // namespace creatures
