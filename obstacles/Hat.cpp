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
  // The release goes only into a cell the hat really left (a chain may have taken the clear).
  if (auto* gc = GameplayControl::instance()) gc->CreateHatItem(c);
}

void Hat::OnHitSpecialEffect(Cell*) { SetBlockLevel(blockLevel - 1); }
