/*
 * Toggles a candy between level 1, open, and level 2, shielded, when the board comes to rest.
 * Start subscribes to the rest event, OnRest filters out blocks that are not in play or still
 * cooling down, and ChangeLevel swaps the level, the shield object and the sound. The subscription
 * lasts until OnDestroy, so it spans stays in the pool. A drop from 1 to 0 turns the block into a
 * plain candy before the base class clears it.
 */
#include "obstacles/CandyWithShield.h"

#include <nlohmann/json.hpp>

#include "board/GameplayControl.h"
#include "engine/Log.h"
#include "engine/Pool.h"
#include "engine/World.h"

namespace {
constexpr float kShowSoundDelay = 0.1f;
constexpr float kHideSoundDelay = 0.05f;
}  // namespace

void CandyWithShield::Configure(const nlohmann::json& f) {
  BlockBase::Configure(f);
  // Copied into the copy's own strings: a copy restored from the pool allocates nothing.
  if (auto it = f.find("breakEffectPrefab"); it != f.end() && it->is_string())
    breakEffectPrefab = it->get_ref<const std::string&>();
}

void CandyWithShield::Awake() {
  shield = gameObject->Find("shield");
  if (shield) shieldRender_ = shield->GetComponent<eng::SpriteRenderer>();
  BlockBase::Awake();
}

void CandyWithShield::SetSortingLayerValue(int value) {
  BlockBase::SetSortingLayerValue(value);
  // One above the candy, so the shield covers it.
  if (shieldRender_) shieldRender_->sortingOrder = value + 1;
}

void CandyWithShield::CreateBreakEffect() {
  if (breakEffectPrefab.empty()) return;
  auto* gc = GameplayControl::instance();
  world().pool().Spawn(breakEffectPrefab, position(), gc ? gc->board : nullptr);
}

void CandyWithShield::Start() {
  // The rest event instead of the base's first-frame set-up.
  GameplayControl* gc = GameplayControl::instance();
  if (!gc) return;
  // Kept so that OnDestroy unsubscribes from the same control it subscribed to, and only if that
  // still exists.
  subscribedTo_ = eng::Ref<GameplayControl>(gc);
  restToken_ = gc->OnAllBlockMoveCompletedAction.Add([this] { OnRest(); });
}

void CandyWithShield::OnDestroy() {
  // The handler captures a bare this, so it must not outlive the block.
  if (GameplayControl* gc = subscribedTo_.Get()) gc->OnAllBlockMoveCompletedAction.Remove(restToken_);
  subscribedTo_ = nullptr;
}

void CandyWithShield::OnSpawned() {
  // A copy that last ended as a plain candy starts shielded again, its cool-down over.
  canChangeLevel = true;
  BlockBase::OnSpawned();
  ShowShield(BlockLevel() == kShieldUp);
}

void CandyWithShield::ShowShield(bool up) {
  if (shield) shield->SetActive(up);
}

void CandyWithShield::OnSetBlockID() {
  BlockBase::OnSetBlockID();
  ShowShield(BlockLevel() == kShieldUp);
}

void CandyWithShield::OnSetBlockLevel(int o, int n) {
  // The toggles 1 to 2 and 2 to 1 stop here and never reach the base class; only the last hit
  // does.
  if (o != 1 || n != 0) return;
  // The type has to change before the base step, which would otherwise clear a shielded candy
  // instead of a plain one.
  SetBlockType(::BlockType::CANDY);
  startBlockType = ::BlockType::CANDY;
  BlockBase::OnSetBlockLevel(1, 0);  // cleared, as a candy
}

void CandyWithShield::OnHitSpecialEffect(Cell*) {
  // At level 2 the shield is up and the skill takes nothing.
  if (BlockLevel() == 1) SetBlockLevel(0);
}

void CandyWithShield::OnRest() {
  // Pooled copies stay subscribed and hear the event too, so a block that is inactive, despawned,
  // clearing or without a cell must not toggle.
  if (!gameObject->activeInHierarchy() || !gameObject->isSpawned() || isClearing() || !cellBase()) return;
  if (!canChangeLevel) {
    eng::LogDebug("CandyWithShield: the shield changed less than a second ago");
    return;
  }
  // After a toggle at second 0, a rest at 0.6 is skipped and one at 1.2 toggles again.
  canChangeLevel = false;
  Invoke("SetCanChangeLevel", kCoolDown, [this] { SetCanChangeLevel(); });
  ChangeLevel();
}

void CandyWithShield::ChangeLevel() {
  GameplayControl* gc = GameplayControl::instance();
  eng::LogDebug("CandyWithShield: shield ", BlockLevel() == 1 ? "up" : "down");
  // Candies toggling at one rest play one sound between them: each renews the board's request.
  if (BlockLevel() == 1) {
    SetBlockLevel(kShieldUp);
    ShowShield(true);
    if (gc) gc->Invoke("PlayCandyShowShieldSound", kShowSoundDelay, [gc] { gc->PlayCandyShowShieldSound(); });
  } else if (BlockLevel() == kShieldUp) {
    SetBlockLevel(1);
    ShowShield(false);
    if (gc) gc->Invoke("PlayCandyHideShieldSound", kHideSoundDelay, [gc] { gc->PlayCandyHideShieldSound(); });
  } else {
    // Another level changes nothing, though the cool-down begun in OnRest still runs.
    return;
  }
  startBlockType = ::BlockType::CANDY_SHIELD;
  SetBlockType(::BlockType::CANDY_SHIELD);
}
