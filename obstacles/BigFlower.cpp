#include "obstacles/BigFlower.h"

#include "obstacles/ItemFields.h"

using obstacles::Clip;

bool BigFlower::SizeOf(int cellID, int& stages, int& level) {
  switch (cellID) {
    case 0: stages = 6; level = 5; return true;
    case 1: stages = 7; level = 6; return true;
    case 2: stages = 9; level = 8; return true;
    default: return false;
  }
}

void BigFlower::Configure(const nlohmann::json& f) {
  CellItemBase::Configure(f);
  obstacles::ReadNames(f, "listAnimsData", listAnimsData);
  eng::ReadField(f, "lvMax", lvMax);
}

void BigFlower::OnSetCellID(int, int newValue) {
  // The size wins over the level written before it (set-up writes the level first).
  int stages = 0, level = 0;
  if (SizeOf(newValue, stages, level)) {
    lvMax = stages;
    _cellLevel = level;
    realTimeCellLevel = level;
  }
  if (ani) {
    if (const std::string& data = obstacles::ClampedName(listAnimsData, newValue); !data.empty()) ani->SetSkeletonData(data);
    ShowLevelSkin(CellLevel());
    ani->SetAnimation(0, Clip("idling-", lvMax - CellLevel()), true);
  }
  PlaySound(AudioClipType::S_FLOWER_APPEAR);
}

void BigFlower::OnSetCellLevel(int oldValue, int newValue) {
  // At 0 its cells are freed at once, so blocks fall in while its last clip plays.
  CellItemBase::OnSetCellLevel(oldValue, newValue);
  ShowLevelSkin(newValue);
  if (newValue < oldValue && newValue >= 0) {
    PlaySound(AudioClipType::S_FLOWER_CUT);
    if (ani) {
      ani->ClearTracks();
      ani->SetAnimation(0, Clip("being-attacked-", lvMax - newValue - 1), false);
    }
  }
  if (newValue == 0 && oldValue > 0 && !ani) {  // no clip to wait for
    CountGoalNow(false);
    ReturnToPool();
  }
}

void BigFlower::OnClick() {
  PlaySound(AudioClipType::S_FLOWER_TOUCH);
  // A flower whose last level is already spoken for only answers with the sound.
  if (realTimeCellLevel <= 0 || !ani) return;
  ani->ClearTracks();
  ani->SetAnimation(0, Clip("interact-", lvMax - CellLevel()), false);
}

void BigFlower::HandleAnimationStateEvent(eng::TrackEntry&) {
  if (CellLevel() <= 0) {
    PlaySound(AudioClipType::S_FLOWER_CUT);
    CountGoalNow(false);
    ReturnToPool();
    return;
  }
  const eng::ClipName idle = Clip("idling-", lvMax - CellLevel());
  eng::TrackEntry* now = ani ? ani->GetCurrent(0) : nullptr;
  if (ani && (!now || now->animationName != idle)) ani->SetAnimation(0, idle, true);
}

void BigFlower::OnHitSpecialEffect(Cell*) { LowerLevelNow(); }
