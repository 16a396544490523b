#pragma once
// The mini boss: a one-cell character with 40 hit points. Projectiles of the groups cleared
// beside it take one each and area skills five to eight. Below 30, 20 and 10 it strikes back
// once each: it sweeps along its row, knocking out two or three blocks, and stays where the
// sweep ends. Defeated, it jumps off the board, its column falls in, and 1 s later it counts
// toward the mini boss goal of its ID.
#include <string>
#include <vector>

#include "board/CellItemBase.h"
#include "engine/Ref.h"
#include "engine/Routine.h"
#include "engine/SmallBlocks.h"

class Target;

class MiniBoss : public CellItemBase {
 public:
  static constexpr int kHitPoints = 40;
  static constexpr int kAttacks = 3;
  static constexpr int kHitPointsPerAttack = 10;
  static constexpr int kTextOrder = 998;
  static constexpr int kLastRightColumn = 7;  // the rightward walk ends here at the latest
  static constexpr int kLastLeftColumn = 1;   // the leftward walk never reaches column 0

  std::string hitEffect;  // effect template played at every hit
  eng::TextRenderer* tHp = nullptr;
  eng::SpriteRenderer* hpBadge = nullptr;  // drawn behind the hit points
  int attackCount = kAttacks;
  bool isDead = false;
  std::vector<Cell*> listCellAttackMove;  // the cells of the current sweep
  bool isAttacking = false;
  bool isJumpingOut = false;

  // Starts a sweep unless the mini boss is defeated or its last hit points are spoken for.
  void Attack();
  // Leaves the board (once): frees its cell, lets the column fall in, jumps off and goes back to
  // the pool.
  void JumpOut();
  // The cells a sweep of up to n blocks would take now, walking from the mini boss's column.
  eng::SmallVector<Cell*> SweepCells(int n) const;
  // The walk goes left (towards column 1) for a mini boss right of the board's middle.
  bool SweepsLeft() const;

  void OnSetCellLevel(int oldValue, int newValue) override;
  void OnSetCellID(int oldValue, int newValue) override;
  void OnSetOrderLayer() override;
  void HandleAnimationStateEvent(eng::TrackEntry& trackEntry) override;
  void OnClick() override;
  void OnHitSpecialEffect(Cell* cellEffect) override;
  void OnBeingAttack(eng::Vec3 dir, int dmg, bool isHitSpecial) override;

  void Configure(const nlohmann::json& fields) override;
  void Awake() override;
  void Start() override;
  void Update() override;
  void OnSpawned() override;

 private:
  eng::Routine SweepCrt();
  eng::Routine DefeatCrt();
  void MoveToCell(Cell* cell);
  bool BoardBusy() const;  // what the sweep waits for before it starts
  void PlayIdle();
  void ShowHitPoints(bool shown);
  bool firstFrameDone_ = false;
  // Its goal unit, spoken for once its defeat is certain and counted 1 s after it.
  void ReserveGoal();
  void GiveGoalBack();  // the defeat is no longer certain (hits came back)
  bool goalReserved_ = false;
  eng::Ref<Target> defeatGoal_;
};
