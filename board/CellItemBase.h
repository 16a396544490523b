#pragma once
// Base of every cell item (obstacle, producer, boss) standing in a board cell. Kinds override the
// virtual operations; the board reaches items only through this class.
#include <nlohmann/json_fwd.hpp>

#include "core/Enums.h"
#include "engine/Components.h"
#include "engine/GameObject.h"
#include "engine/Skeleton.h"

class Cell;
class Target;
class TargetEffect;

// Base of every cell item kind.
class CellItemBase : public eng::Behaviour {
 public:
  float timeFromEnable = 0;  // below 1: neighbour hits are lost (the first second after spawning)
  eng::SpriteRenderer* render = nullptr;
  eng::SkeletonAnimation* ani = nullptr;
  bool isSolid = false;
  bool isBigCellItem = false;
  bool isEffecting = false;

 protected:
  Cell* _cellBase = nullptr;
  ::CellType _cellType = ::CellType::NORMAL;
  int _cellLevel = 0;

 public:
  int realTimeCellLevel = 0;

 protected:
  int _cellID = 0;

 public:
  bool setOrderInStart = true;

  // Properties.
  Cell* cellBase() const { return _cellBase; }
  void SetCellBase(Cell* c) { _cellBase = c; }
  ::CellType CellType() const { return _cellType; }
  void SetCellType(::CellType t) { _cellType = t; }
  int CellLevel() const { return _cellLevel; }
  void SetCellLevel(int v);
  int CellID() const { return _cellID; }
  void SetCellID(int v);

  // What each cell item kind may override.
  virtual void DecreaseCellLevel(int id);
  virtual void OnSetCellLevel(int oldValue, int newValue);
  virtual void SetOrderLayerValue(int value);
  virtual void OnSetOrderLayer();
  virtual void HandleAnimationStateEvent(eng::TrackEntry& trackEntry);
  virtual void OnSetCellID(int oldValue, int newValue);
  virtual void OnClick();
  virtual void OnHitSpecialEffect(Cell* cellEffect);
  virtual void OnSetTargetEffectAnim(eng::SkeletonAnimation* _ani);
  virtual TargetEffect* CreateTargetEffect(Target* tg);
  virtual void OnBeingAttack(eng::Vec3 dir, int dmg, bool isHitSpecial);

  void DecreaseCellLevelIvk();
  void SetCanDecreaseLevel();

  // Engine hooks.
  void Configure(const nlohmann::json& fields) override;
  void Awake() override;
  void Start() override;
  void OnSpawned() override;

 private:
  bool startDone_ = false;
};
