#include "board/CellItemBase.h"

#include <cmath>

#include <nlohmann/json.hpp>

#include "board/Cell.h"
#include "board/GameplayControl.h"
#include "board/Target.h"
#include "core/Vocabulary.h"
#include "engine/Pool.h"
#include "engine/World.h"

void CellItemBase::Configure(const nlohmann::json& f) {
  if (auto it = f.find("isSolid"); it != f.end() && it->is_boolean()) isSolid = it->get<bool>();
  if (auto it = f.find("isBigCellItem"); it != f.end() && it->is_boolean()) isBigCellItem = it->get<bool>();
  if (auto it = f.find("setOrderInStart"); it != f.end() && it->is_boolean()) setOrderInStart = it->get<bool>();
  if (auto it = f.find("cellType"); it != f.end()) {
    if (it->is_number_integer()) {
      if (auto t = FromInt<::CellType>(it->get<int>())) _cellType = *t;
    } else if (it->is_string()) {
      if (auto t = FromName<::CellType>(it->get<std::string>())) _cellType = *t;
    }
  }
}

void CellItemBase::Awake() {
  render = gameObject->GetComponent<eng::SpriteRenderer>();
  ani = gameObject->GetComponent<eng::SkeletonAnimation>();
}

void CellItemBase::Start() {
  if (startDone_) return;
  startDone_ = true;
  if (ani) ani->onComplete.Add([this](eng::TrackEntry& e) { HandleAnimationStateEvent(e); });
  if (setOrderInStart) OnSetOrderLayer();
}

void CellItemBase::OnSpawned() {
  isEffecting = false;
  timeFromEnable = 0;
  Invoke("SetCanDecreaseLevel", 1, [this] { SetCanDecreaseLevel(); });
}

void CellItemBase::SetCellLevel(int v) {
  if (v < 0) return;
  const int o = _cellLevel;
  _cellLevel = v;
  realTimeCellLevel = v;
  OnSetCellLevel(o, v);
}

void CellItemBase::SetCellID(int v) {
  OnSetCellID(_cellID, v);  // the hook still reads the old ID through the property
  _cellID = v;
}

void CellItemBase::DecreaseCellLevel(int) {
  realTimeCellLevel -= 1;
  // Our own call: returning to the pool cancels it, so the hit of a gone item never lands.
  Invoke("DecreaseCellLevelIvk", 0.1f, [this] { DecreaseCellLevelIvk(); });
}

void CellItemBase::DecreaseCellLevelIvk() {
  if (timeFromEnable < 1) return;
  const int o = _cellLevel;
  const int n = o - 1;
  if (n < 0) return;
  _cellLevel = n;
  realTimeCellLevel = n;
  OnSetCellLevel(o, n);
}

void CellItemBase::SetCanDecreaseLevel() { timeFromEnable = 1; }

void CellItemBase::OnSetCellLevel(int oldValue, int newValue) {
  if (!(oldValue > 0 && newValue == 0)) return;
  if (_cellBase) {
    if (_cellBase->cellItemBase == this) {
      _cellBase->isSolid = false;
      _cellBase->cellItemBase = nullptr;
    }
    if (isBigCellItem)
      for (Cell* k : _cellBase->listChildrenBigCells)
        if (k->cellItemBase == this) {
          k->isSolid = false;
          k->cellItemBase = nullptr;
        }
  }
  if (auto* gc = GameplayControl::instance()) gc->MoveDown(0.1f);
}

void CellItemBase::SetOrderLayerValue(int value) {
  if (render) render->sortingOrder = value;
  if (ani) ani->sortingOrder = value;
}

void CellItemBase::OnSetOrderLayer() {
  const int order = static_cast<int>(std::trunc((gameObject->position().y + 10) * 2)) + 42;
  if (ani) {
    ani->sortingOrder = order;
    ani->SetToSetupPose();
  }
  if (render && _cellType != ::CellType::PUMPKIN) render->sortingOrder = order;
}

void CellItemBase::HandleAnimationStateEvent(eng::TrackEntry&) {}
void CellItemBase::OnSetCellID(int, int) {}
void CellItemBase::OnClick() {}
void CellItemBase::OnHitSpecialEffect(Cell*) {}
void CellItemBase::OnBeingAttack(eng::Vec3, int, bool) {}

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
  const ItemDatabaseModule* e = gc->itemDatabase.CellItem(_cellType, _cellID);
  if (e && !e->targetEffectAnim.empty() && icon->ani) {
    icon->ani->enabled = true;
    if (icon->render) icon->render->enabled = false;
    icon->ani->SetSkeletonData(e->targetEffectAnim);
    OnSetTargetEffectAnim(icon->ani);
  } else {
    if (icon->ani) icon->ani->enabled = false;
    if (icon->render) {
      icon->render->enabled = true;
      if (e) icon->render->sprite = !e->sprTargetEffectIcon.empty() ? e->sprTargetEffectIcon : e->spr;
      else if (render) icon->render->sprite = render->sprite;
    }
  }
  icon->MoveToTarget(tg);
  return icon;
}
