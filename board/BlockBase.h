#pragma once
// Base of every block that can stand in a board cell: its cell link, kind, ID and level with their
// change hooks, drawing order, the fall along its column, landing, and clearing (score, goal icon
// or break effect, refill of a spawn cell, return to the pool).
#include <cstdint>
#include <string>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "board/BlockRef.h"
#include "core/Enums.h"
#include "engine/Components.h"
#include "engine/GameObject.h"
#include "engine/Routine.h"
#include "engine/Skeleton.h"

class Cell;
class CellItemBase;
class Target;

// How a block leaves the board. The default only takes it off: no refill, no effect, no score.
struct ClearOptions {
  bool createNewBlockInInst = false;  // a spawn cell it leaves gets a new block
  bool createBreakEffect = false;     // it scores and flies to its goal, or breaks where it stands
  float timeCreateBlockInInst = 0;    // delay of that new block
  bool activeSpecialSkill = false;    // a plain block hits its neighbours (a chain takes the clear)
};

// Base of every block kind.
class BlockBase : public eng::Behaviour {
 public:
  eng::SpriteRenderer* glow = nullptr;
  eng::GameObject* rainbowRainbowEffect = nullptr;
  bool isMoving = false;
  eng::SpriteRenderer* render = nullptr;
  eng::SkeletonAnimation* ani = nullptr;

 protected:
  Cell* _cellBase = nullptr;

 public:
  Cell* oldCellBase = nullptr;
  bool isBlockBig = false;
  ::BlockType startBlockType = ::BlockType::NOONE;

 protected:
  ::BlockType _blockType = ::BlockType::NOONE;
  int _blockID = 0;
  int blockLevel = 0;

 public:
  bool awakeInited = false;
  std::vector<eng::Vec3> listMoveDownPoints;
  eng::RoutineHandle mvDownCrt;
  // What an area skill gathered; its hits land frames later, so each piece is held by reference.
  std::vector<BlockRef> listBlockToClearWithSpecialSkill;
  std::vector<eng::Ref<CellItemBase>> listCellItemsToClearWithSpecialSkill;
  bool isEffecting = false;

  // Properties.
  Cell* cellBase() const { return _cellBase; }
  void SetCellBase(Cell* c) { _cellBase = c; }
  ::BlockType BlockType() const { return _blockType; }
  void SetBlockType(::BlockType t);
  int BlockID() const { return _blockID; }
  void SetBlockID(int id);
  int BlockLevel() const { return blockLevel; }
  void SetBlockLevel(int v);
  bool IsColorBlock() const;
  bool IsNormalOrSpecial() const;
  bool IsSpecial() const;
  static std::string IdToColor(int id);

  // What each block kind may override.
  virtual void OnSetBlockType();
  virtual void OnSetBlockID();
  virtual void OnSetBlockLevel(int oldValue, int newValue);
  void OnSpawned() override;
  virtual void OnAnimationComplete(eng::TrackEntry& trackEntry);
  virtual void SetSortingLayerValue(int value);
  virtual void OnSetSortingLayer();
  virtual void Clear(const ClearOptions& options);
  virtual void OnSetTargetEffectAnimation(eng::SkeletonAnimation* _ani);
  virtual void OnTargetFindCompleted(Target* tg);
  virtual void CreateBreakEffect();
  virtual void OnGetScore();
  virtual void HintEffect();
  virtual void StopHint();
  virtual void OnMoveDownStart();
  virtual void OnMoveDownCompleted();
  virtual void ActiveSpecialSkill(bool merge);
  virtual void SetBlockNormalSpecialIcon(::BlockType type);
  void OnDespawned() override;
  virtual void OnClick();
  virtual void OnHitSpecialEffect(Cell* cellEffect);
  virtual void RainbowEffect();
  // A countdown that has run out: the level is lost if the block is still here when the board
  // settles.
  virtual bool LosesLevelAtRest() const { return false; }
  // This block's skill holds b until it ends (a rainbow pulled into a special waits for it).
  // Why the block, as set up, cannot be played (empty when it can): read by the level check
  // after a level's set-up.
  virtual std::string SetUpProblem() const { return {}; }
  virtual bool Holds(const BlockBase& b) const {
    (void)b;
    return false;
  }

  // Falling and landing.
  bool MoveDown();
  void Bounce();
  void CheckOldCellBaseMove();
  // Goals and bosses.
  void CheckTarget();
  void AttackBoss(CellItemBase* boss, float speed);

  // Area skills of the specials (rows, columns, areas, rainbow skills, the laser). Every block can
  // run them (boosters run them on the block in the target cell); the specials define them in
  // blocks/, which plugs them in at start-up (SetSkills). Without them a call logs and does nothing.
  void BlastRow();
  void BlastColumn();
  void BlastCross();
  void BlastBigCross();
  void BlastBomb();
  void BlastBigBomb();
  void BlastColor();
  void BlastColorIntoRowRockets();
  void BlastColorIntoColumnRockets();
  void BlastColorIntoBombs();
  void BlastBoard();
  void ClearBlockBySpecialSkill();
  void CreateLaser(eng::Vec3 startPos, eng::Vec3 endPos, float time, float lifeTime);
  // Beside listBlockToClearWithSpecialSkill, entry for entry: the cell each block was gathered in,
  // so a hit that lands later skips a block that moved; `picked` marks blocks the skill itself set
  // effecting (rainbow picks).
  struct SkillGatherMark {
    Cell* cell = nullptr;
    bool picked = false;
  };
  std::vector<SkillGatherMark> listBlockMarksForSpecialSkill;

  // What the named skill entry points above run.
  struct Skills {
    using Skill = void (*)(BlockBase& self);
    Skill BlastRow = nullptr;
    Skill BlastColumn = nullptr;
    Skill BlastCross = nullptr;
    Skill BlastBigCross = nullptr;
    Skill BlastBomb = nullptr;
    Skill BlastBigBomb = nullptr;
    Skill BlastColor = nullptr;
    Skill BlastColorIntoRowRockets = nullptr;
    Skill BlastColorIntoColumnRockets = nullptr;
    Skill BlastColorIntoBombs = nullptr;
    Skill BlastBoard = nullptr;
    Skill ClearBlockBySpecialSkill = nullptr;
    void (*CreateLaser)(BlockBase& self, eng::Vec3 startPos, eng::Vec3 endPos, float time, float lifeTime) = nullptr;
  };
  // Set once at start-up, before any world builds a board; the same for every running game.
  static void SetSkills(const Skills& skills);

  // The block has left its cell for good (its clear started) and waits for the pool; a second
  // Clear does nothing. Reset on every spawn.
  bool isClearing() const { return clearing_; }
  // Counts the lives of this pooled object: a holder that remembered (block, spawnCount) knows the
  // reference is stale once the count differs or the object is back in the pool.
  std::uint32_t spawnCount() const { return spawnCount_; }
  bool IsAlive(std::uint32_t lifeSeen) const;
  // Stamp of the group search (Cell::GetNormalBlockAround): "already in the group" in O(1).
  std::uint32_t matchStamp = 0;

  // Engine hooks.
  void Configure(const nlohmann::json& fields) override;
  void Awake() override;
  void Start() override;

  // World position of the block.
  eng::Vec3 position() const { return gameObject->position(); }

 protected:
  eng::Routine MoveDownCrt(eng::SmallVector<eng::Vec3> points);
  eng::Routine ClearCrt(float time, ClearOptions options, Cell* cellbaseTemp);
  bool MoveDownBig();
  bool clearing_ = false;
  bool clearPending_ = false;  // a clear routine runs (counted by the board)
  std::uint32_t spawnCount_ = 0;
};

// BlockRef's members, here where BlockBase is complete.
inline BlockRef::BlockRef(BlockBase* b) : block(b), life(b ? b->spawnCount() : 0) {}
inline BlockBase* BlockRef::Get() const {
  BlockBase* b = block.Get();
  return b && b->IsAlive(life) ? b : nullptr;
}
