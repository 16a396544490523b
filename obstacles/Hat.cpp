#include "obstacles/Hat.h"

#include "board/GameplayControl.h"
#include "engine/Log.h"
#include "obstacles/ItemFields.h"

void Hat::Configure(const nlohmann::json& f) {
  BlockBase::Configure(f);
  blockLevel = obstacles::TemplateLevel(f);
}

void Hat::OnSetBlockID() {
  // ID 0 keeps the template's skin.
  if (_blockID <= 0 || !ani) return;
  const std::string skin = "hat-" + IdToColor(_blockID);
  eng::LogDebug("Hat: skin ", skin);
  ani->SetSkin(skin);
  ani->SetToSetupPose();
}

void Hat::OnSetBlockLevel(int oldValue, int newValue) {
  if (!(oldValue > 0 && newValue <= 0)) return;
  Cell* c = _cellBase;
  Clear({.createNewBlockInInst = true, .createBreakEffect = true});
  if (!clearing_) {
    // A chain took the clear: the hat stays, with the level a later hit clears it from.
    blockLevel = oldValue;
    return;
  }
  if (auto* gc = GameplayControl::instance()) gc->CreateHatItem(c);
}

void Hat::OnHitSpecialEffect(Cell*) { SetBlockLevel(blockLevel - 1); }
