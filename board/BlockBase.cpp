/*
 * Holds what blocks share: skills, falling, clearing and goal counting. A block and its cell point
 * at each other through _cellBase and Cell::block; a fall or a clear rewrites these links at once,
 * and tweens and coroutines catch up on screen. Clear unlinks the block, ClearCrt then scores,
 * shows the effect, asks for the refill and returns the object to the pool, where OnDespawned
 * settles the pending count. Since copies are reused, Configure, OnSpawned and OnDespawned between
 * them reset what the last life left.
 */
#include "board/BlockBase.h"

#include <cmath>

#include <nlohmann/json.hpp>

#include "board/AttackBossEffect.h"
#include "board/Cell.h"
#include "board/CellBubble.h"
#include "board/CellItemBase.h"
#include "board/GameplayControl.h"
#include "board/Target.h"
#include "core/Vocabulary.h"
#include "engine/Log.h"
#include "engine/Pool.h"
#include "engine/Tween.h"
#include "engine/World.h"

namespace {
constexpr float kFallStep = 0.05f;      // one cell of a plain fall
// Slightly shorter than the step's tween, so the next step takes over before the block comes to a
// stop.
constexpr float kFallStepWait = 0.048f;
constexpr float kHopTime = 0.1f;        // out of the old place, through a hole or a teleport
// Longer than the hop's tween, so its completion has placed the block above the new cell before
// the next move starts.
constexpr float kHopWait = 0.11f;
constexpr float kBounceHeight = 0.1f;
constexpr float kBounceTime = 0.1f;
constexpr float kBigFallSpeed = 10;     // world units per second

bool IsChain(const Cell* c) {
  return c && c->cellItemBase && c->cellItemBase->CellType() == CellType::CHAIN;
}

BlockBase::Skills& TheSkills() {
  // Built on first use, so SetSkills does not depend on the order in which files are initialised.
  static BlockBase::Skills skills;
  return skills;
}

void NoSkill(const char* name) { eng::LogWarning("BlockBase: no skill ", name, " is plugged in; nothing happens"); }

// The table entry is read at the moment of the call, so blocks made before SetSkills get the
// skills too. An empty entry logs a warning and leaves the block as it is.
void RunSkill(BlockBase& self, BlockBase::Skills::Skill BlockBase::Skills::*which, const char* name) {
  if (auto skill = TheSkills().*which) skill(self);
  else NoSkill(name);
}
}  // namespace

// ---- Skills ----

void BlockBase::SetSkills(const Skills& skills) { TheSkills() = skills; }

void BlockBase::BlastRow() { RunSkill(*this, &Skills::BlastRow, "BlastRow"); }
void BlockBase::BlastColumn() { RunSkill(*this, &Skills::BlastColumn, "BlastColumn"); }
void BlockBase::BlastCross() { RunSkill(*this, &Skills::BlastCross, "BlastCross"); }
void BlockBase::BlastBigCross() { RunSkill(*this, &Skills::BlastBigCross, "BlastBigCross"); }
void BlockBase::BlastBomb() { RunSkill(*this, &Skills::BlastBomb, "BlastBomb"); }
void BlockBase::BlastBigBomb() { RunSkill(*this, &Skills::BlastBigBomb, "BlastBigBomb"); }
void BlockBase::BlastColor() { RunSkill(*this, &Skills::BlastColor, "BlastColor"); }
void BlockBase::BlastColorIntoRowRockets() {
  RunSkill(*this, &Skills::BlastColorIntoRowRockets, "BlastColorIntoRowRockets");
}
void BlockBase::BlastColorIntoColumnRockets() {
  RunSkill(*this, &Skills::BlastColorIntoColumnRockets, "BlastColorIntoColumnRockets");
}
void BlockBase::BlastColorIntoBombs() { RunSkill(*this, &Skills::BlastColorIntoBombs, "BlastColorIntoBombs"); }
void BlockBase::BlastBoard() { RunSkill(*this, &Skills::BlastBoard, "BlastBoard"); }
void BlockBase::ClearBlockBySpecialSkill() { RunSkill(*this, &Skills::ClearBlockBySpecialSkill, "ClearBlockBySpecialSkill"); }

void BlockBase::CreateLaser(eng::Vec3 startPos, eng::Vec3 endPos, float time, float lifeTime) {
  // Takes more arguments than the other skills, so it cannot go through RunSkill.
  if (auto* skill = TheSkills().CreateLaser) skill(*this, startPos, endPos, time, lifeTime);
  else NoSkill("CreateLaser");
}

// ---- Properties ----

void BlockBase::SetBlockType(::BlockType t) {
  _blockType = t;
  OnSetBlockType();
}

void BlockBase::SetBlockID(int id) {
  _blockID = id;
  OnSetBlockID();
}

void BlockBase::SetBlockLevel(int v) {
  const int o = blockLevel;
  blockLevel = v;
  // The field already holds v here, and the hook may write the old level back when a chain
  // absorbed the clear.
  OnSetBlockLevel(o, v);
}

bool BlockBase::IsColorBlock() const { return ::IsColorBlock(_blockType); }
bool BlockBase::IsNormalOrSpecial() const { return ::IsNormalOrSpecial(_blockType); }
bool BlockBase::IsSpecial() const { return ::IsSpecial(_blockType); }
std::string BlockBase::IdToColor(int id) { return std::string(::IdToColor(id)); }

bool BlockBase::IsAlive(std::uint32_t lifeSeen) const {
  // spawnCount_ rises with each spawn: a caller that noted life 3 gets false once the same object
  // is reused as life 4, although its pointer still works.
  return spawnCount_ == lifeSeen && gameObject && gameObject->isSpawned() && !clearing_;
}

// ---- Engine hooks ----

void BlockBase::Configure(const nlohmann::json& f) {
  // Also run when a pooled copy is reused: kind and level start again from the template, as in a
  // fresh copy, whatever the last life turned them into.
  blockLevel = 0;
  if (auto it = f.find("blockType"); it != f.end()) {
    if (it->is_number_integer()) {
      if (auto t = FromInt<::BlockType>(it->get<int>())) _blockType = *t;
    } else if (it->is_string()) {
      if (auto t = FromName<::BlockType>(it->get<std::string>())) _blockType = *t;
    }
  }
  if (auto it = f.find("isBlockBig"); it != f.end() && it->is_boolean()) isBlockBig = it->get<bool>();
  if (auto it = f.find("blockLevel"); it != f.end() && it->is_number_integer()) blockLevel = it->get<int>();
  // On the first run Awake records the start type; for a copy already awake it is refreshed here,
  // so OnSpawned restores the type just read.
  if (awakeInited) startBlockType = _blockType;
}

void BlockBase::Awake() {
  render = gameObject->GetComponent<eng::SpriteRenderer>();
  ani = gameObject->GetComponent<eng::SkeletonAnimation>();
  if (auto* g = gameObject->Find("glow")) {
    glow = g->GetComponent<eng::SpriteRenderer>();
    if (glow) glow->enabled = false;
  }
  rainbowRainbowEffect = gameObject->Find("rainbowRainbowEffect");
  // Room for a fall of twice the board's height (teleports pass blocks on), made with the copy:
  // falls do not grow it in play.
  listMoveDownPoints.reserve(2 * kBoardSize);
  startBlockType = _blockType;
  awakeInited = true;
  OnSetSortingLayer();
}

void BlockBase::Start() {
  if (ani) ani->onComplete.Add([this](eng::TrackEntry& e) { OnAnimationComplete(e); });
}

// ---- Virtual operations (base behaviour) ----

void BlockBase::OnSetBlockType() {}
void BlockBase::OnSetBlockID() {}

void BlockBase::OnSetBlockLevel(int oldValue, int newValue) {
  // Only the step from 1 to 0 clears; 3 to 2 or 2 to 0 does nothing here. The types listed below
  // are left alone by this base hook.
  if (oldValue != 1 || newValue != 0) return;
  switch (_blockType) {
    case ::BlockType::NORMAL: case ::BlockType::ROW_ROCKET: case ::BlockType::COLUMN_ROCKET: case ::BlockType::BOMB:
    case ::BlockType::RAINBOW: case ::BlockType::BOMB_TIME: case ::BlockType::CHANGE_COLOR:
    case ::BlockType::JELLY_BIRD:
      return;
    default:
      Clear({.createNewBlockInInst = true, .createBreakEffect = true});
      // A chain took the clear and the block stays: it keeps the level a later hit clears it from.
      if (!clearing_) blockLevel = oldValue;
  }
}

void BlockBase::OnSpawned() {
  // Makes every life number noted earlier stale for IsAlive.
  ++spawnCount_;
  clearing_ = false;
  _cellBase = nullptr;
  oldCellBase = nullptr;
  isMoving = false;
  isEffecting = false;
  if (awakeInited) {
    _blockType = startBlockType;
    OnSetBlockType();
  }
  OnSetSortingLayer();
}

void BlockBase::OnAnimationComplete(eng::TrackEntry&) {}

void BlockBase::SetSortingLayerValue(int value) {
  if (render) render->sortingOrder = value;
  if (ani) ani->sortingOrder = value;
}

void BlockBase::OnSetSortingLayer() {
  // Higher blocks get a larger order: y = 0 gives 20 + 20 = 40, y = -4.5 gives 11 + 20 = 31, and
  // one unit of height makes a difference of 2.
  const int order = static_cast<int>(std::trunc((gameObject->position().y + 10) * 2)) + 20;
  SetSortingLayerValue(order);
}

void BlockBase::Clear(const ClearOptions& options) {
  // A second clear of a block already on its way to the pool would score and return it twice.
  if (clearing_) return;
  // The chain takes the hit for its block: it loses a level and the block stays, with no score and
  // no refill. This comes before clearing_ is set, which is how OnSetBlockLevel can tell that the
  // block survived.
  if (IsChain(_cellBase)) {
    CellItemBase* chain = _cellBase->cellItemBase;
    chain->SetCellLevel(chain->CellLevel() - 1);
    return;
  }
  // Kept for the refill, since _cellBase is dropped now. clearing_ is set before the bubble is
  // cleared, so a call that comes back to this block returns at the top.
  Cell* c = _cellBase;
  _cellBase = nullptr;
  clearing_ = true;
  if (c) {
    if (c->bubble && _blockType != ::BlockType::CLOUD) c->bubble->Clear();
    // Only our own links: the cell may already hold the block that came after us.
    if (c->block == this) c->block = nullptr;
    if (isBlockBig)
      for (Cell* k : c->listChildrenBigCells)
        if (k->block == this) k->block = nullptr;
  }
  auto* gc = GameplayControl::instance();
  if (gameObject->activeInHierarchy()) {
    // Given back in OnDespawned, not in ClearCrt, so the count is settled even if the coroutine is
    // cut short by a return to the pool.
    if (gc) ++gc->pendingClears;
    clearPending_ = true;
    StartCoroutine(ClearCrt(0, options, c));
    return;
  }
  // An inactive block skips ClearCrt: no score, goal or effect, but the refill is still asked for.
  world().pool().Despawn(gameObject);
  if (options.createNewBlockInInst && c && c->isInstCell && gc) gc->CreateNewBlock(c, options.timeCreateBlockInInst);
}

// Options are taken by value because the coroutine outlives the caller's temporary.
eng::Routine BlockBase::ClearCrt(float time, ClearOptions options, Cell* cellbaseTemp) {
  co_await eng::WaitForSeconds(time);
  auto* gc = GameplayControl::instance();
  // Score and goal need both flags; a clear lacking either one passes silently. A block that
  // matches a goal sends an icon instead of breaking.
  if (options.createBreakEffect && options.createNewBlockInInst) {
    OnGetScore();
    Target* g = gc ? gc->FindTargetMatch(this) : nullptr;
    if (g) {
      eng::GameObject* go = gc->prefabDatabase.targetEffectPrefab.empty()
                                ? nullptr
                                : world().pool().Spawn(gc->prefabDatabase.targetEffectPrefab, position());
      TargetEffect* icon = go ? go->GetComponent<TargetEffect>() : nullptr;
      if (icon) {
        const ItemDatabaseModule* e = gc->itemDatabase.Block(_blockType, _blockID);
        // An animation from the database wins, then its still icon, then the block's own sprite.
        // The part not used is switched off, as a pooled icon may still show its last use.
        if (e && !e->targetEffectAnim.empty() && icon->ani) {
          if (icon->render) icon->render->enabled = false;
          icon->ani->enabled = true;
          icon->ani->SetSkeletonData(e->targetEffectAnim);
          OnSetTargetEffectAnimation(icon->ani);
        } else {
          if (icon->render) {
            icon->render->enabled = true;
            if (e && !e->sprTargetEffectIcon.empty()) icon->render->sprite = e->sprTargetEffectIcon;
            else if (render) icon->render->sprite = render->sprite;
          }
          if (icon->ani) icon->ani->enabled = false;
        }
        icon->MoveToTarget(g);
      } else {
        // No icon can fly: the goal is counted at once.
        g->SetAmount(g->Amount() - 1);
        gc->CheckWin();
      }
      OnTargetFindCompleted(g);
    } else {
      CreateBreakEffect();
    }
  }
  if (options.createNewBlockInInst && cellbaseTemp && cellbaseTemp->isInstCell && gc)
    gc->CreateNewBlock(cellbaseTemp, options.timeCreateBlockInInst);
  _cellBase = nullptr;
  isEffecting = false;
  // Comes last: it leads to OnDespawned, which lowers pendingClears.
  world().pool().Despawn(gameObject);
}

void BlockBase::OnSetTargetEffectAnimation(eng::SkeletonAnimation* a) {
  if (a) a->SetAnimation(0, "fly", true);
}
void BlockBase::OnTargetFindCompleted(Target*) {}
void BlockBase::CreateBreakEffect() {}
void BlockBase::OnGetScore() {}
void BlockBase::HintEffect() {}
void BlockBase::StopHint() {
  if (render) eng::DOKill(static_cast<const void*>(render), true);
}
void BlockBase::OnMoveDownStart() {}

void BlockBase::OnMoveDownCompleted() {
  // The block counts as at rest before the board is told, and its order is taken from the resting
  // place before Bounce lifts it.
  isMoving = false;
  OnSetSortingLayer();
  Bounce();
  if (auto* gc = GameplayControl::instance()) gc->OnABlockMoveCompleted();
}

void BlockBase::ActiveSpecialSkill(bool) {}
void BlockBase::SetBlockNormalSpecialIcon(::BlockType) {}

void BlockBase::OnDespawned() {
  if (clearPending_) {
    clearPending_ = false;
    if (auto* gc = GameplayControl::instance()) --gc->pendingClears;
  }
  eng::DOKill(gameObject, true);
  gameObject->localScale = eng::Vec3::One();
  isEffecting = false;
  isMoving = false;
  if (glow) {
    glow->enabled = false;
    glow->sortingOrder = 0;
  }
}

void BlockBase::OnClick() {}

void BlockBase::OnHitSpecialEffect(Cell*) {
  Clear({.createNewBlockInInst = true, .createBreakEffect = true, .timeCreateBlockInInst = 1.2f, .activeSpecialSkill = true});
}

void BlockBase::RainbowEffect() {}

// ---- Falling ----

bool BlockBase::MoveDown() {
  if (isBlockBig) return MoveDownBig();
  listMoveDownPoints.clear();
  // A solid cell, a running effect or a clear pins the block. False means nothing moved.
  if (!_cellBase || _cellBase->isSolid || isEffecting || clearing_) return false;
  Cell* d = _cellBase->cellDown;
  if (!d || d->block || d->isSolid) return false;
  // A teleport loop authored into a level would walk forever: no fall passes more cells than the
  // board has.
  auto* gc = GameplayControl::instance();
  const int maxSteps = gc ? gc->boardW * gc->boardH : 81;
  for (int steps = 0; steps < maxSteps; ++steps) {
    Cell* below = d->cellDown;
    // Each cell passed becomes a waypoint and the last is added after the loop. From row 5 with
    // rows 4, 3 and 2 free and 1 taken, the points are 4, 3, 2 and the block links to 2.
    if (!below || below->block || d->isSolid || below->isSolid || below == _cellBase) break;
    listMoveDownPoints.push_back(d->position());
    d = below;
  }
  listMoveDownPoints.push_back(d->position());

  oldCellBase = _cellBase;
  // The links move before any animation, so other blocks at once see the old cell free and the new
  // one taken.
  _cellBase->block = nullptr;
  _cellBase = d;
  d->block = this;

  eng::DOKill(gameObject, false);
  OnMoveDownStart();
  if (!listMoveDownPoints.empty()) {
    isMoving = true;
    StopCoroutine(mvDownCrt);
    eng::DOKill(gameObject, false);
    // The route is copied, because the next MoveDown clears listMoveDownPoints while a coroutine
    // may still be walking it.
    mvDownCrt = StartCoroutine(MoveDownCrt({listMoveDownPoints.begin(), listMoveDownPoints.end()}));
  }
  Invoke("CheckOldCellBaseMove", 0.01f, [this] { CheckOldCellBaseMove(); });
  if (oldCellBase->isInstCell && oldCellBase->block == nullptr && gc) gc->CreateNewBlock(oldCellBase, 0);
  return true;
}

bool BlockBase::MoveDownBig() {
  auto* gc = GameplayControl::instance();
  if (!_cellBase || !gc || clearing_) return false;
  auto usable = [](Cell* c) {
    return c && c->CellType() != ::CellType::NOONE && !c->block && !c->isSolid;
  };
  Cell* d = _cellBase->cellDown;
  // The block stands on d and its right neighbour, and both columns must be free at each step:
  // with three free cells on the left and two on the right it falls two.
  Cell* r = d ? gc->GetCell(d->x + 1, d->y) : nullptr;
  if (!usable(d) || !usable(r)) return false;
  for (int steps = 0; steps < gc->boardH; ++steps) {
    Cell* dn = d->cellDown;
    Cell* rn = r->cellDown;
    if (!usable(dn) || !usable(rn)) break;
    d = dn;
    r = rn;
  }
  Cell* old = _cellBase;
  // Old links go before new ones are set: after a short fall the two areas can overlap, and the
  // reverse order would erase links just made.
  if (old->block == this) old->block = nullptr;
  for (Cell* k : old->listChildrenBigCells)
    if (k->block == this) k->block = nullptr;
  _cellBase = d;
  d->block = this;
  for (Cell* k : d->listChildrenBigCells) k->block = this;
  eng::DOKill(gameObject, false);
  OnMoveDownStart();
  eng::DOMove(gameObject, d->position() + eng::Vec3(0.5f, 0.5f, 0), kBigFallSpeed)
      ->SetSpeedBased()
      ->SetEase(eng::Ease::Linear)
      ->OnComplete([this] {
        // A block cleared in mid-fall must not report a finished move or bounce on its way to the
        // pool.
        if (!clearing_) OnMoveDownCompleted();
      });
  for (Cell* k : old->listChildrenBigCells)
    if (k->isInstCell) gc->CreateNewBlock(k, 0);
  return true;
}

eng::Routine BlockBase::MoveDownCrt(eng::SmallVector<eng::Vec3> points) {
  eng::Vec3 target = gameObject->position();
  for (const eng::Vec3 t : points) {
    const eng::Vec3 p = target;
    target = t;
    eng::DOKill(gameObject, false);
    // A plain step is one unit down and stays under 1.1; a two-row gap gives 2 and hops, as does a
    // change of column.
    if (std::fabs(t.x - p.x) > 0.1f || p.y - t.y > 1.1f) {
      // Not directly below (a teleport or a gap): out of the old place, in above the new one.
      eng::DOMove(gameObject, p + eng::Vec3(0, -0.5f, 0), kHopTime)->OnComplete([this, t] {
        gameObject->SetPosition(t + eng::Vec3(0, 0.5f, 0));
      });
      co_await eng::WaitForSeconds(kHopWait);
    }
    eng::DOMove(gameObject, t, kFallStep)->SetEase(eng::Ease::Linear);
    co_await eng::WaitForSeconds(kFallStepWait);
  }
  // The last wait ends 0.002 s before its tween, so the place is set exactly; Bounce takes it as
  // the resting position.
  gameObject->SetPosition(target);
  OnMoveDownCompleted();
}

void BlockBase::Bounce() {
  const eng::Vec3 pos = gameObject->position();
  eng::DOMove(gameObject, pos + eng::Vec3(0, kBounceHeight, 0), kBounceTime)->OnComplete([this, pos] {
    eng::DOMove(gameObject, pos, kBounceTime);
  });
}

// Lets the column follow: if the cell just left can be entered, the block above it falls 0.05 s
// later. That fall books the same check, so the gap travels upwards block by block.
void BlockBase::CheckOldCellBaseMove() {
  Cell* old = oldCellBase;
  if (!old || !old->CanMoveTo() || !old->cellUp || !old->cellUp->block) return;
  BlockBase* above = old->cellUp->block;
  above->Invoke("MoveDown", 0.05f, [above] { above->MoveDown(); });  // above's own call: gone with it
}

// ---- Goals and bosses ----

void BlockBase::CheckTarget() {
  auto* gc = GameplayControl::instance();
  if (!gc) return;
  // Counts the goal at once, without an icon and without looking for a win.
  if (Target* g = gc->FindTargetMatch(this)) g->SetAmount(g->Amount() - 1);
}

void BlockBase::AttackBoss(CellItemBase* bossItem, float speed) {
  auto* gc = GameplayControl::instance();
  if (!gc || gc->prefabDatabase.attackBossEffect.empty()) return;
  eng::GameObject* go = world().pool().Spawn(gc->prefabDatabase.attackBossEffect, position());
  if (!go) return;
  auto* e = go->GetComponent<AttackBossEffect>();
  if (!e) {
    world().pool().Despawn(go);
    return;
  }
  if (e->render && render) e->render->sprite = render->sprite;
  // A null boss is accepted: MoveToTarget then sends the projectile back to the pool.
  e->MoveToTarget(bossItem, speed);
}
