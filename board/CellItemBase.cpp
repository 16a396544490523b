/*
 * Holds the life shared by the cell items, from template values through placing and hits to the
 * return to the pool. Configure stores what the template gives, and OnSpawned puts a reused copy
 * back to it. Level writes, set directly or by a delayed neighbour hit, end in OnSetCellLevel,
 * where the base frees the item's cells on the drop to 0 and asks the board to let blocks fall.
 * The goal helpers reserve a unit first and count it when the icon arrives, or at once when none
 * flies. Kinds build on these steps through the virtual hooks.
 */
#include "board/CellItemBase.h"

#include <algorithm>
#include <cmath>

#include <nlohmann/json.hpp>

#include "board/Cell.h"
#include "board/GameplayControl.h"
#include "board/Target.h"
#include "core/Vocabulary.h"
#include "engine/Pool.h"
#include "engine/World.h"

void CellItemBase::Configure(const nlohmann::json& f) {
  // Every flag is read with its default: a reused copy is configured again and must not keep what
  // play wrote into it (the hat writes isSolid from the catalogue).
  auto flag = [&f](const char* key) {
    auto it = f.find(key);
    return it != f.end() && it->is_boolean() && it->get<bool>();
  };
  isSolid = templateSolid_ = flag("isSolid");
  isBigCellItem = flag("isBigCellItem");
  if (auto it = f.find("setOrderInStart"); it != f.end() && it->is_boolean()) setOrderInStart = it->get<bool>();
  if (auto it = f.find("cellType"); it != f.end()) {
    if (it->is_number_integer()) {
      // A number or name that matches no cell type leaves templateType_ as it was.
      if (auto t = FromInt<::CellType>(it->get<int>())) templateType_ = *t;
    } else if (it->is_string()) {
      if (auto t = FromName<::CellType>(it->get<std::string>())) templateType_ = *t;
    }
  }
  _cellType = templateType_;
  templateLevel_ = 1;
  // A template level below 1 is raised to 1, so a fresh copy can still make the drop to 0 that
  // frees its cells.
  if (auto it = f.find("cellLevel"); it != f.end() && it->is_number_integer()) templateLevel_ = std::max(1, it->get<int>());
}

void CellItemBase::Awake() {
  render = gameObject->GetComponent<eng::SpriteRenderer>();
  ani = gameObject->GetComponent<eng::SkeletonAnimation>();
}

void CellItemBase::Start() {
  // Runs once per object, not once per spawn: a second pass would add the completion handler again
  // and each clip end would be handled twice.
  if (startDone_) return;
  startDone_ = true;
  if (ani) ani->onComplete.Add([this](eng::TrackEntry& e) { HandleAnimationStateEvent(e); });
  if (setOrderInStart) OnSetOrderLayer();
}

void CellItemBase::OnSpawned() {
  ResetToTemplate();
  timeFromEnable = 0;
  // timeFromEnable is a switch rather than a running clock: it stays 0 for one second after
  // spawning, then jumps to 1.
  Invoke("SetCanDecreaseLevel", 1, [this] { SetCanDecreaseLevel(); });
}

void CellItemBase::ResetToTemplate() {
  isEffecting = false;
  // A new life starts as the template made it: its kind, a level that can be cleared, its flags.
  _cellBase = nullptr;
  _cellType = templateType_;
  _cellLevel = templateLevel_;
  realTimeCellLevel = templateLevel_;
  _cellID = 0;
  isSolid = templateSolid_;
  placed_ = false;
}

void CellItemBase::SetCellLevel(int v) {
  if (v < 0) return;
  // The first write of a life is the placing: the kinds see it as a write over 0, whatever
  // level the fresh copy carried.
  const int o = placed_ ? _cellLevel : 0;
  placed_ = true;
  _cellLevel = v;
  realTimeCellLevel = v;
  OnSetCellLevel(o, v);
}

void CellItemBase::SetCellID(int v) {
  // The hook runs even when the new ID equals the old one.
  OnSetCellID(_cellID, v);  // the hook still reads the old ID through the property
  _cellID = v;
}

void CellItemBase::DecreaseCellLevel(int) {
  // Until the delayed call lands, realTimeCellLevel is already one lower while _cellLevel still
  // holds the old value.
  realTimeCellLevel -= 1;
  // Our own call: returning to the pool cancels it, so the hit of a gone item never lands.
  Invoke("DecreaseCellLevelIvk", 0.1f, [this] { DecreaseCellLevelIvk(); });
}

void CellItemBase::DecreaseCellLevelIvk() {
  // The guard is read when the hit lands, not when it is dealt: a hit 0.95 s after spawning lands
  // at about 1.05 s and counts.
  if (timeFromEnable < 1) return;
  const int o = _cellLevel;
  const int n = o - 1;
  // An item already at 0 would give -1; stopping here keeps the hook from running for a level that
  // does not exist.
  if (n < 0) return;
  _cellLevel = n;
  realTimeCellLevel = n;
  OnSetCellLevel(o, n);
}

void CellItemBase::SetCanDecreaseLevel() { timeFromEnable = 1; }

eng::SmallVector<Cell*> CellItemBase::OwnCells() const {
  eng::SmallVector<Cell*> out;
  // Without a base cell the list is empty, so callers that loop over it do nothing.
  if (!_cellBase) return out;
  out.push_back(_cellBase);
  if (isBigCellItem)
    for (Cell* k : _cellBase->listChildrenBigCells)
      if (k != _cellBase) out.push_back(k);
  return out;
}

void CellItemBase::OnSetCellLevel(int oldValue, int newValue) {
  // Only a drop from above 0 to 0 frees the cells. Placing at level 0 reports (0, 0) and passes
  // by.
  if (!(oldValue > 0 && newValue == 0)) return;
  for (Cell* c : OwnCells())
    if (c->cellItemBase == this) {
      // Only a cell that still points at this item is released, so one that has since received
      // another item keeps it and its solid flag.
      c->isSolid = false;
      c->cellItemBase = nullptr;
    }
  // Asked once, after the loop, so that all the item's cells are already free when blocks start to
  // fall.
  if (auto* gc = GameplayControl::instance()) gc->MoveDown(0.1f);
}

void CellItemBase::SetOrderLayerValue(int value) {
  if (render) render->sortingOrder = value;
  if (ani) ani->sortingOrder = value;
}

void CellItemBase::OnSetOrderLayer() {
  // Items higher on the board get a higher order: y = 1.3 gives 11.3 * 2 = 22.6, cut to 22, plus
  // 42 is 64. Half a unit of height is one step.
  const int order = static_cast<int>(std::trunc((gameObject->position().y + 10) * 2)) + 42;
  if (ani) {
    ani->sortingOrder = order;
    ani->SetToSetupPose();
  }
  // A PUMPKIN keeps the order its sprite already has; only its skeleton, if any, follows the rule.
  if (render && _cellType != ::CellType::PUMPKIN) render->sortingOrder = order;
}

void CellItemBase::HandleAnimationStateEvent(eng::TrackEntry&) {}
void CellItemBase::OnSetCellID(int, int) {}
void CellItemBase::OnClick() {}
void CellItemBase::OnHitSpecialEffect(Cell*) {}
void CellItemBase::OnBeingAttack(eng::Vec3, int, bool) {}

std::string CellItemBase::SetUpProblem() const {
  if (_cellLevel <= 0) return "starts at level 0, so nothing could ever clear it";
  return {};
}

void CellItemBase::OnSetTargetEffectAnim(eng::SkeletonAnimation* a) {
  if (a) a->SetAnimation(0, "fly", true);
}

TargetEffect* CellItemBase::CreateTargetEffect(Target* tg) {
  if (!tg) return nullptr;
  auto* gc = GameplayControl::instance();
  if (!gc || gc->prefabDatabase.targetEffectPrefab.empty()) return nullptr;
  eng::GameObject* go = world().pool().Spawn(gc->prefabDatabase.targetEffectPrefab, gameObject->position());
  TargetEffect* icon = go ? go->GetComponent<TargetEffect>() : nullptr;
  if (!icon) return nullptr;
  const ItemDatabaseModule* e = CatalogueEntry(_cellID);
  // The skeleton is used only when the catalogue names one and the icon can show it; otherwise a
  // sprite is. Both branches switch both parts, because a pooled icon may still carry the choice
  // of its last flight.
  if (e && !e->targetEffectAnim.empty() && icon->ani) {
    icon->ani->enabled = true;
    if (icon->render) icon->render->enabled = false;
    icon->ani->SetSkeletonData(e->targetEffectAnim);
    OnSetTargetEffectAnim(icon->ani);
  } else {
    if (icon->ani) icon->ani->enabled = false;
    if (icon->render) {
      icon->render->enabled = true;
      // The sprite comes from the entry's goal icon, then the entry's own sprite; the item's
      // current sprite serves only when there is no entry.
      if (e) icon->render->sprite = !e->sprTargetEffectIcon.empty() ? e->sprTargetEffectIcon : e->spr;
      else if (render) icon->render->sprite = render->sprite;
    }
  }
  icon->MoveToTarget(tg);
  return icon;
}

// ---- Shared steps of the kinds ----

void CellItemBase::LowerLevelNow() {
  const int n = _cellLevel - 1;
  if (n >= 0) SetCellLevel(n);
}

const ItemDatabaseModule* CellItemBase::CatalogueEntry(int id) const {
  auto* gc = GameplayControl::instance();
  if (!gc) return nullptr;
  auto it = gc->itemDatabase.cellDict.find(_cellType);
  if (it == gc->itemDatabase.cellDict.end() || it->second.Items.empty()) return nullptr;
  const int last = static_cast<int>(it->second.Items.size()) - 1;
  // With three entries, ID 7 reads entry 2 and ID -1 reads entry 0. The pointer refers into the
  // controller's database, so the caller does not own it.
  return &it->second.Items[static_cast<std::size_t>(std::clamp(id, 0, last))];
}

void CellItemBase::SendToGoal(bool checkID) {
  auto* gc = GameplayControl::instance();
  if (!gc) return;
  Target* tg = gc->FindTargetCellMatch(this, checkID);
  if (!tg) return;
  // No icon can fly (no template): the reserved unit is counted at once, so the goal never waits.
  if (!CreateTargetEffect(tg)) {
    tg->SetAmount(tg->Amount() - 1);
    gc->CheckWin();
  }
}

void CellItemBase::CountGoalNow(bool checkID) {
  auto* gc = GameplayControl::instance();
  if (!gc) return;
  if (Target* tg = gc->FindTargetCellMatch(this, checkID)) {
    // The unit was reserved by the search above; with no icon to wait for, the amount follows at
    // once.
    tg->SetAmount(tg->Amount() - 1);
    gc->CheckWin();
  }
}

void CellItemBase::ShowLevelSkin(int level) {
  if (ani) ani->SetSkin("level-" + std::to_string(std::max(0, level)));
}

void CellItemBase::SpawnEffect(const std::string& templateName) const {
  if (templateName.empty()) return;
  auto* gc = GameplayControl::instance();
  world().pool().Spawn(templateName, gameObject->position(), gc ? gc->board : nullptr);
}

void CellItemBase::PlaySound(AudioClipType clip) const {
  if (auto* gc = GameplayControl::instance()) gc->PlaySound(clip);
}

void CellItemBase::ReturnToPool() {
  bool freed = false;
  // The cells must be gathered before _cellBase is cleared, since OwnCells starts from it. If the
  // drop to level 0 already released them, freed stays false and no second fall is requested.
  for (Cell* c : OwnCells())
    if (c->cellItemBase == this) {
      c->isSolid = false;
      c->cellItemBase = nullptr;
      freed = true;
    }
  _cellBase = nullptr;
  world().pool().Despawn(gameObject);
  // Cells let go only now are filled like any freed cell.
  if (freed)
    if (auto* gc = GameplayControl::instance()) gc->MoveDown(0.1f);
}
