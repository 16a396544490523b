#pragma once
// Base of every cell item (obstacle, producer, boss) standing in a board cell. Kinds override the
// virtual operations; the board reaches items only through this class.
#include <nlohmann/json_fwd.hpp>

#include <string>
#include <vector>

#include "core/AudioClipType.h"
#include "core/Enums.h"
#include "engine/Components.h"
#include "engine/GameObject.h"
#include "engine/Skeleton.h"
#include "engine/SmallBlocks.h"

class Cell;
class Target;
class TargetEffect;
struct ItemDatabaseModule;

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
  // A neighbour's clear hit the item (id: the cleared block's colour, for the kinds that read it).
  virtual void DecreaseCellLevel(int id);
  // After every write of the level (set-up, hits); the base frees the cells when it reaches 0.
  virtual void OnSetCellLevel(int oldValue, int newValue);
  // Puts the item's sprite and skeleton at one drawing order.
  virtual void SetOrderLayerValue(int value);
  // Applies the item's drawing-order rule (first frame, and whenever a kind needs it again).
  virtual void OnSetOrderLayer();
  // A clip of the item's skeleton finished one play.
  virtual void HandleAnimationStateEvent(eng::TrackEntry& trackEntry);
  // Before the ID is stored: CellID() still reads oldValue, so kinds use newValue.
  virtual void OnSetCellID(int oldValue, int newValue);
  // The player pressed the item's cell.
  virtual void OnClick();
  // Once per area skill that covers the item; cellEffect is the cell of the skill's block.
  virtual void OnHitSpecialEffect(Cell* cellEffect);
  // The flying goal icon of the item got the item's animation data.
  virtual void OnSetTargetEffectAnim(eng::SkeletonAnimation* _ani);
  // Sends a flying goal icon to tg (already reserved); null when tg is null or no icon can fly.
  virtual TargetEffect* CreateTargetEffect(Target* tg);
  // A boss projectile or an area skill on a boss.
  virtual void OnBeingAttack(eng::Vec3 dir, int dmg, bool isHitSpecial);
  // Why the item, as set up, cannot be played (empty when it can): read by the level check after
  // a level's set-up. The base refuses an item left at level 0, which nothing could ever clear.
  virtual std::string SetUpProblem() const;

  void DecreaseCellLevelIvk();
  void SetCanDecreaseLevel();

  // Shared steps of the kinds.
  // The usual area hit: one level at once (no delay, no one-second guard); nothing below 0.
  void LowerLevelNow();
  // The catalogue entry of this kind for an ID, the index clamped into the kind's entries; null
  // when the catalogue has none of the kind.
  const ItemDatabaseModule* CatalogueEntry(int id) const;
  // The goal this item counts toward, if any (reserved), and its flying icon.
  void SendToGoal(bool checkID);
  // Counts toward a goal at once, without an icon, then checks the win.
  void CountGoalNow(bool checkID);
  // The skeleton's look of a level (skin "level-" and the level), for kinds whose worn look
  // stays after a clip ends.
  void ShowLevelSkin(int level);
  void SpawnEffect(const std::string& templateName) const;  // at the item; empty: none
  void PlaySound(AudioClipType clip) const;
  // Lets go of every cell that still points at the item, then goes back to the pool.
  void ReturnToPool();
  // The cells of the item (its base cell, and the three others of a 2 by 2 item).
  eng::SmallVector<Cell*> OwnCells() const;

  // Engine hooks.
  void Configure(const nlohmann::json& fields) override;
  void Awake() override;
  void Start() override;
  void OnSpawned() override;

 protected:
  // The part of the spawn set-up every kind keeps, also those with their own (no one-second
  // guard): a reused copy is the template's kind at the template's level, not busy, unplaced.
  void ResetToTemplate();

 private:
  bool startDone_ = false;
  bool placed_ = false;  // the level was written in this life
  // What the template gives a fresh copy: a reused one comes back with these, never with the
  // level 0 of its last life.
  ::CellType templateType_ = ::CellType::NORMAL;
  int templateLevel_ = 1;
  bool templateSolid_ = false;
};
