#include "obstacles/MiniBoss.h"

#include <algorithm>

#include "board/BlockBase.h"
#include "board/Cell.h"
#include "board/GameplayControl.h"
#include "board/TapLock.h"
#include "board/Target.h"
#include "engine/Log.h"
#include "engine/Pool.h"
#include "engine/Random.h"
#include "engine/Ref.h"
#include "engine/Tween.h"
#include "engine/World.h"

namespace {
constexpr const char* kIdle = "idling";
constexpr const char* kPose = "pose";
constexpr float kSweepStart = 1;
constexpr float kBusyPoll = 0.2f;
constexpr int kBusyWaits = 10;
constexpr float kStepMove = 0.5f;
constexpr float kStepPace = 0.6f;
constexpr float kJumpOutDelay = 0.2f;
constexpr float kJumpTime = 2;
constexpr float kJumpPower = 10;
constexpr float kJumpDepth = -10;
constexpr float kJumpSpread = 5;
constexpr float kGoalDelay = 1;
constexpr int kFlyingOrder = 9999;

int AreaDamage(const BlockBase& b) {
  switch (b.BlockType()) {
    case BlockType::ROW_ROCKET: return 5;
    case BlockType::BOMB: return 8;
    default: return 6;
  }
}

}  // namespace

// ---- Set-up ----

void MiniBoss::Configure(const nlohmann::json& f) {
  CellItemBase::Configure(f);
  eng::ReadField(f, "hitEffect", hitEffect);
}

void MiniBoss::Awake() {
  CellItemBase::Awake();
  if (eng::GameObject* t = gameObject->Find("hp")) tHp = t->GetComponent<eng::TextRenderer>();
  if (eng::GameObject* b = gameObject->Find("hpBadge")) hpBadge = b->GetComponent<eng::SpriteRenderer>();
}

void MiniBoss::Start() {
  // Only the clip notification: the drawing order is applied when the mini boss is placed.
  if (firstFrameDone_) return;
  firstFrameDone_ = true;
  if (ani) ani->onComplete.Add([this](eng::TrackEntry& e) { HandleAnimationStateEvent(e); });
}

void MiniBoss::OnSpawned() {
  // The base restores the template's kind, level and flags; the mini boss has no first-second
  // guard (neighbour clears never reach it).
  CellItemBase::OnSpawned();
  CancelInvoke("SetCanDecreaseLevel");
  timeFromEnable = 1;
  isAttacking = isJumpingOut = isDead = false;
  attackCount = kAttacks;
  listCellAttackMove.clear();
  defeatGoal_.Reset();
  goalReserved_ = false;
  gameObject->localRotation = 0;
  gameObject->localScale = eng::Vec3::One();
  ShowHitPoints(true);
  if (tHp) tHp->sortingOrder = kTextOrder;
}

void MiniBoss::ShowHitPoints(bool shown) {
  if (tHp) tHp->enabled = shown;
  if (hpBadge) hpBadge->enabled = shown;
}

void MiniBoss::OnSetCellID(int oldValue, int newValue) {
  SetCellLevel(kHitPoints);
  CellItemBase::OnSetCellID(oldValue, newValue);
  if (ani) {
    if (newValue > 0) ani->SetSkin("miniboss-" + std::to_string(newValue + 1));
    ani->SetToSetupPose();
  }
  OnSetOrderLayer();
  PlayIdle();
}

void MiniBoss::OnSetCellLevel(int, int newValue) {
  // Hit points only: the cell is freed by the jump, never by the level.
  if (tHp) tHp->text = std::to_string(newValue);
}

void MiniBoss::OnSetOrderLayer() {
  CellItemBase::OnSetOrderLayer();
  if (tHp) tHp->sortingOrder = kTextOrder;
}

// ---- Clips, taps, hits ----

void MiniBoss::PlayIdle() {
  if (!ani) return;
  eng::TrackEntry* now = ani->GetCurrent(0);
  if (!now || now->animationName != kIdle) ani->SetAnimation(0, kIdle, true);
}

void MiniBoss::HandleAnimationStateEvent(eng::TrackEntry& e) {
  if (e.animationName == kPose) {
    eng::LogDebug("MiniBoss: pose ended");
    return;
  }
  // A clip that ends while it sweeps starts nothing: the sweep's end plays the idle clip, whose
  // end starts the next attack, so two sweeps never run at once.
  if (isAttacking) return;
  const int level = CellLevel();
  if (level / kHitPointsPerAttack < attackCount && level > 0) {
    Attack();
    --attackCount;
  } else if (e.animationName != kIdle) {
    PlayIdle();
  }
}

void MiniBoss::Attack() {
  if (realTimeCellLevel <= 0 || isDead || isJumpingOut) return;
  StartCoroutine(SweepCrt());
}

void MiniBoss::OnClick() {
  if (isAttacking || realTimeCellLevel <= 0) return;
  PlaySound(AudioClipType::S_MINI_BOSS_TOUCH);
  eng::LogDebug("MiniBoss: tapped");
  if (!ani) return;
  ani->ClearTracks();
  ani->SetAnimation(0, "interact", false);
}

void MiniBoss::OnHitSpecialEffect(Cell* c) {
  if (isAttacking || realTimeCellLevel <= 0) return;
  PlaySound(AudioClipType::S_MINI_BOSS_HIT);
  if (!c || !c->block) return;
  OnBeingAttack(c->position(), std::min(AreaDamage(*c->block), realTimeCellLevel), true);
}

void MiniBoss::OnBeingAttack(eng::Vec3, int dmg, bool isHitSpecial) {
  if (isDead || isJumpingOut) return;  // a projectile's reservation stays spoken for
  if (isAttacking) {
    // Immune while it sweeps: the hit points a projectile reserved at launch come back, and with
    // them the goal unit its defeat had spoken for.
    if (!isHitSpecial) realTimeCellLevel = std::min(CellLevel(), realTimeCellLevel + dmg);
    if (realTimeCellLevel > 0) GiveGoalBack();
    return;
  }
  if (CellLevel() >= dmg) {
    // A projectile reserved its damage at launch; an area hit speaks for it now.
    const int reserved = isHitSpecial ? realTimeCellLevel - dmg : realTimeCellLevel;
    SetCellLevel(CellLevel() - dmg);
    realTimeCellLevel = std::min(CellLevel(), reserved);
  }
  SpawnEffect(hitEffect);
  PlaySound(AudioClipType::S_MINI_BOSS_HIT);
  if (CellLevel() > 0) {
    if (ani) ani->SetAnimation(0, "being attacked", false);
    return;
  }
  eng::LogDebug("MiniBoss: defeated");
  isDead = true;
  ReserveGoal();
  if (ani) ani->SetAnimation(0, kPose, false);
  Invoke("JumpOut", kJumpOutDelay, [this] { JumpOut(); });
  StartCoroutine(DefeatCrt());
}

// ---- Defeat ----

void MiniBoss::Update() {
  // Projectiles in flight that take its last hit points decide the defeat at their launch: its
  // goal unit is spoken for at once, so a level whose last move beats it is being won and no
  // loss check ends it before they land.
  if (!isDead && !goalReserved_ && realTimeCellLevel <= 0 && CellLevel() > 0 && cellBase()) ReserveGoal();
}

void MiniBoss::ReserveGoal() {
  if (goalReserved_) return;
  goalReserved_ = true;
  if (auto* gc = GameplayControl::instance()) defeatGoal_ = eng::Ref<Target>(gc->FindTargetCellMatch(this, true));
}

void MiniBoss::GiveGoalBack() {
  if (!goalReserved_) return;
  goalReserved_ = false;
  if (Target* tg = defeatGoal_.Get()) tg->realTimeAmount += 1;
  defeatGoal_.Reset();
}

void MiniBoss::JumpOut() {
  if (isJumpingOut) return;
  isJumpingOut = true;
  PlaySound(AudioClipType::S_MINI_BOSS_DIE);
  ShowHitPoints(false);
  eng::LogDebug("MiniBoss: jumps out");
  if (Cell* c = cellBase()) {
    if (c->cellItemBase == this) {
      c->isSolid = false;
      c->cellItemBase = nullptr;
    }
  }
  SetCellBase(nullptr);
  if (auto* gc = GameplayControl::instance()) gc->MoveDown(0);
  SetOrderLayerValue(kFlyingOrder);
  eng::DOKill(gameObject, false);
  eng::DORotate(gameObject, gameObject->rotation() + 360, kJumpTime)->SetEase(eng::Ease::Linear);
  const float r = world().random().Range(-kJumpSpread, kJumpSpread);
  eng::DOJump(gameObject, eng::Vec3(r, kJumpDepth, 0), kJumpPower, 1, kJumpTime)
      ->SetEase(eng::Ease::Linear)
      ->OnComplete([this] { ReturnToPool(); });
}

eng::Routine MiniBoss::DefeatCrt() {
  co_await eng::WaitForSeconds(kGoalDelay);
  while (isAttacking) co_await eng::NextFrame();
  Target* tg = defeatGoal_.Get();
  defeatGoal_.Reset();
  auto* gc = GameplayControl::instance();
  if (!tg || !gc) co_return;
  tg->SetAmount(tg->Amount() - 1);
  gc->CheckWin();
}

// ---- The sweep ----

bool MiniBoss::BoardBusy() const {
  auto* gc = GameplayControl::instance();
  if (!gc) return false;
  for (const Cell* c : gc->listAllCells) {
    if (c->CanMoveTo()) return true;
    const CellItemBase* item = c->cellItemBase;
    if (c != cellBase() && item && item->isEffecting && item->CellType() != CellType::BOSS) return true;
    if (c->block && (c->block->isMoving || c->block->isEffecting)) return true;
  }
  return false;
}

bool MiniBoss::SweepsLeft() const { return gameObject->position().x > 0; }

eng::SmallVector<Cell*> MiniBoss::SweepCells(int n) const {
  eng::SmallVector<Cell*> out;
  auto* gc = GameplayControl::instance();
  const Cell* own = cellBase();
  if (!gc || !own) return out;
  // The walk to the right stops at the level's last column on a narrower board.
  int lastColumn = 0;
  for (const Cell* c : gc->listAllCells)
    if (c->CellType() != CellType::NOONE) lastColumn = std::max(lastColumn, c->x);
  const bool left = SweepsLeft();
  const int end = left ? kLastLeftColumn : std::min(kLastRightColumn, lastColumn);
  const int step = left ? -1 : 1;
  for (int x = own->x; left ? x >= end : x <= end; x += step) {
    if (static_cast<int>(out.size()) >= n) break;
    Cell* c = gc->GetCell(x, own->y);
    // Only a plain or special block standing free in a cell of its own: never an item's cell, a
    // 2 by 2 block, or a creature that counts toward a goal of its own.
    if (!c || c->CellType() == CellType::NOONE || c->cellItemBase) continue;
    BlockBase* b = c->block;
    if (!b || b->isMoving || b->isEffecting || b->isBlockBig || !b->IsNormalOrSpecial()) continue;
    out.push_back(c);
  }
  return out;
}

eng::Routine MiniBoss::SweepCrt() {
  auto* gc = GameplayControl::instance();
  // Taps stay off while it sweeps; the lock goes with the routine however it ends (cut short, or
  // dropped with the mini boss going back to the pool).
  TapLock taps = gc ? gc->HoldTaps() : TapLock();
  isAttacking = true;
  isEffecting = true;
  co_await eng::WaitForSeconds(kSweepStart);
  for (int waits = 0; waits < kBusyWaits && BoardBusy(); ++waits) co_await eng::WaitForSeconds(kBusyPoll);
  if (isJumpingOut) {
    isAttacking = isEffecting = false;
    co_return;
  }
  const int n = world().random().Range(2, 3);
  const eng::SmallVector<Cell*> sweep = SweepCells(n);
  listCellAttackMove.assign(sweep.begin(), sweep.end());
  if (!listCellAttackMove.empty()) {
    const bool left = SweepsLeft();
    if (ani) {
      ani->ClearTracks();
      ani->SetToSetupPose();
      ani->SetAnimation(0, left ? "attack-R" : "attack-L", false);
    }
    eng::LogDebug("MiniBoss: sweeps ", listCellAttackMove.size(), " cells");
    for (Cell* c : listCellAttackMove) {
      if (c->block && !c->block->isEffecting && !c->cellItemBase) MoveToCell(c);
      co_await eng::WaitForSeconds(kStepPace);
    }
  }
  listCellAttackMove.clear();
  isAttacking = isEffecting = false;
  taps.Release();
  PlayIdle();  // its end looks at the hit points again
  if (gc) gc->MoveDown(0);
}

void MiniBoss::MoveToCell(Cell* cell) {
  Cell* old = cellBase();
  eng::DOMove(gameObject, cell->position(), kStepMove)->OnComplete([old] {
    // The column above the cell it left falls in (cells live as long as the board).
    if (old && old->cellUp && old->cellUp->block) old->cellUp->block->MoveDown();
  });
  if (BlockBase* b = cell->block) {
    PlaySound(AudioClipType::S_MINI_BOSS_ATTACK);
    // Knocked out where it stands: its break shows, no score, no goal, no refill.
    b->CreateBreakEffect();
    b->Clear({});
  }
  cell->isSolid = true;
  cell->cellItemBase = this;
  if (old && old->cellItemBase == this) {
    old->cellItemBase = nullptr;
    old->isSolid = false;
  }
  SetCellBase(cell);
}
