#pragma once
// The big boss: a solid 2 by 2 item with 80 hit points. Groups cleared beside it launch
// projectiles at it, area skills hurt it; at 59 and at 29 hit points it throws up to three
// obstacles or blocks onto the board. Defeated, it stays in its cells in its defeat pose and
// counts toward its goal.
#include <string>
#include <string_view>
#include <vector>

#include "board/CellItemBase.h"
#include "engine/Routine.h"
#include "engine/Skeleton.h"

class BlockBase;
namespace eng {
class ParticleBurst;
class TextRenderer;
}  // namespace eng

class BossBig : public CellItemBase {
 public:
  static constexpr int kHitPoints = 80;
  static constexpr int kAttacks = 2;
  static constexpr int kHitPointsPerAttack = 30;  // an attack is due when hp / 30 < attacks left
  static constexpr int kThrowsPerAttack = 3;
  static constexpr int kStillBoardLooks = 16;     // the attack waits for a still board, this long at most
  static constexpr float kStillBoardPoll = 0.2f;

  eng::GameObject* dieEffect = nullptr;
  eng::ParticleBurst* hitEffect = nullptr;
  std::vector<std::string> listAnimsData;  // the boss's look by CellID
  eng::TextRenderer* tHp = nullptr;
  int attackCount = kAttacks;
  bool isAttacking = false;
  std::vector<BlockBase*> listBlockAttackTo;  // scratch list of an attack
  std::string throwEffect;  // spawned where a thrown piece lands; empty: none

  void OnSetCellLevel(int oldValue, int newValue) override;
  void HandleAnimationStateEvent(eng::TrackEntry& trackEntry) override;
  void OnSetCellID(int oldValue, int newValue) override;
  void OnClick() override;
  void OnHitSpecialEffect(Cell* cellEffect) override;
  void OnBeingAttack(eng::Vec3 dir, int dmg, bool isHitSpecial) override;
  // Refuses a kind the boss has no animation data for: it would stand there invisible.
  std::string SetUpProblem() const override;

  // Starts an attack when hit points are left and none runs.
  void Attack();
  // The developer key: an attack at once; false (nothing done) while one runs.
  bool DevAttack();
  void SetAnimation(std::string_view name, bool loop);
  // Throws one piece from the catalogue at `target`, whose block `b` it replaces on landing: a
  // block (20 in 100) or a cell item. A kind this build cannot make throws nothing.
  void CreateAttackItem(Cell* target, BlockBase* b);
  void ThrowBlock(Cell* target, BlockBase* b);
  void ThrowCellItem(Cell* target, BlockBase* b);

  // The clips of a kind at hit points hp (after the hit, for hits). random: a draw from 0 to 99.
  // Empty: the kind has no such clip.
  static std::string IdleClip(int kind, int hp, int random);
  static eng::ClipName HitClip(int kind, int hp, bool even);  // longer than a string holds in place
  static std::string InteractClip(int kind, int hp);
  static std::string AttackClip(int kind, int hp);
  // What an area skill takes, by the kind the skill's block was made as.
  static int AreaDamage(BlockType skillBlockKind);

  // Engine hooks.
  void Configure(const nlohmann::json& fields) override;
  void Awake() override;
  void OnSpawned() override;
  void OnDespawned() override;

 private:
  eng::Routine AttackCrt();
  eng::Routine DefeatCrt();
  void PlayIdle();
  bool BoardBusy() const;
  eng::RoutineHandle attackCrt_;
};
