#include "obstacles/Ghost.h"

#include <cmath>

#include <nlohmann/json.hpp>

#include "board/GameplayControl.h"
#include "engine/Pool.h"
#include "engine/World.h"
#include "obstacles/ItemFields.h"

void Ghost::Configure(const nlohmann::json& f) {
  BlockBase::Configure(f);
  blockLevel = obstacles::TemplateLevel(f);
  eng::ReadField(f, "breakEffect", breakEffect);
}

void Ghost::Awake() {
  // The base set-up first: the kind goal matching reads (startBlockType) and the first-life flags.
  BlockBase::Awake();
  aniMesh = ani;
}

std::string Ghost::SkinOf(int level) {
  if (level <= 1) return "candy-3";
  if (level == 2) return "candy-2";
  return "candy-1";
}

void Ghost::ApplyMeshOrder() {
  if (aniMesh) aniMesh->sortingOrder = static_cast<int>(std::trunc((gameObject->position().y + 10) * 2)) + 20;
}

void Ghost::OnSetBlockID() {
  ApplyMeshOrder();
  BlockBase::OnSetBlockID();
}

void Ghost::OnMoveDownCompleted() {
  ApplyMeshOrder();
  BlockBase::OnMoveDownCompleted();
}

void Ghost::OnSetBlockLevel(int oldValue, int newValue) {
  BlockBase::OnSetBlockLevel(oldValue, newValue);  // from 1 to 0 the ghost is cleared
  auto* gc = GameplayControl::instance();
  if (newValue == 0) {
    // Only a ghost that left: one a chain held keeps its level and its look.
    if (isClearing() && !breakEffect.empty() && gc) world().pool().Spawn(breakEffect, position(), gc->board);
    return;
  }
  if (!ani) return;
  ani->SetSkin(SkinOf(newValue));
  if (newValue == 1 && oldValue == 2) ani->SetAnimation(0, "being-attacked", false);
  ani->SetToSetupPose();
}

void Ghost::OnHitSpecialEffect(Cell*) {
  if (blockLevel > 0) SetBlockLevel(blockLevel - 1);
}

void Ghost::OnClick() {
  if (ani) ani->SetAnimation(0, "interact", false);
}

void Ghost::OnAnimationComplete(eng::TrackEntry&) {
  if (ani) ani->SetAnimation(0, "idling", true);
}
