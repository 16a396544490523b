#include "obstacles/BossBig.h"

#include <algorithm>
#include <cmath>

#include <nlohmann/json.hpp>

#include "board/BlockBase.h"
#include "board/Cell.h"
#include "board/GameplayControl.h"
#include "board/TapLock.h"
#include "engine/Log.h"
#include "engine/Pool.h"
#include "engine/Random.h"
#include "engine/Tween.h"
#include "engine/World.h"
#include "obstacles/ItemFields.h"

namespace {

constexpr float kDefeatCountDelay = 0.1f;
constexpr float kBeforeThrow = 0.8f;
constexpr float kAfterThrow = 1.0f;
constexpr int kBlockThrowChance = 20;  // in 100: a block, else a cell item
constexpr float kBlockFlight = 0.8f;
constexpr float kItemFlight = 1.0f;
constexpr int kFlyingOrder = 9999;
constexpr float kHitShake = 0.2f;

bool Above50(int random) { return random > 50; }

}  // namespace

// ---- Clips by kind and hit points ----

std::string BossBig::IdleClip(int kind, int hp, int random) {
  if (kind == 0) {
    if (hp <= 0) return "idling-normal-1";
    if (hp >= 51) return Above50(random) ? "idling-normal-1" : "idling-normal-2";
    if (hp >= 31) return Above50(random) ? "idling-angry-1" : "idling-angry-2";
    if (hp >= 21) return "idling-angry-3";
    return Above50(random) ? "idling-sad" : "idling-sad2";
  }
  if (kind == 1) {
    if (hp <= 0) return "idling-normal-1";
    if (hp >= 51) return "idling-normal";
    if (hp >= 26) return Above50(random) ? "idling-angry-1" : "idling-angry-2";
    if (hp >= 16) return "idling-sad-1";
    return "idling-sad-2";
  }
  return "idling-normal-1";
}

eng::ClipName BossBig::HitClip(int kind, int hp, bool even) {
  int pair = 0;  // 1: clips 1 and 2, 2: clips 3 and 4 ...
  if (hp <= 0) return "";
  if (kind == 0) pair = hp >= 31 ? 1 : 2;
  else if (kind == 1) pair = hp >= 51 ? 1 : hp >= 26 ? 2 : hp >= 16 ? 3 : 4;
  else return "";
  return obstacles::Clip("being attacked-", 2 * pair - (even ? 0 : 1));
}

std::string BossBig::InteractClip(int kind, int hp) {
  if (kind == 0) return hp >= 31 ? "interact-1" : "interact-2";
  if (kind == 1) return hp >= 51 ? "interact-01" : hp >= 26 ? "interact-02" : "interact-03";
  return "interact";
}

std::string BossBig::AttackClip(int kind, int hp) {
  if (kind == 0) return hp >= 31 ? "attack-01" : "attack-02";
  if (kind == 1) return hp >= 51 ? "attack-01" : hp >= 26 ? "attack-02" : "attack-03";
  return "";
}

int BossBig::AreaDamage(BlockType skillBlockKind) {
  if (skillBlockKind == BlockType::ROW_ROCKET) return 5;
  if (skillBlockKind == BlockType::BOMB) return 8;
  return 6;
}

// ---- Set-up ----

void BossBig::Configure(const nlohmann::json& f) {
  CellItemBase::Configure(f);
  obstacles::ReadNames(f, "listAnimsData", listAnimsData);
  eng::ReadField(f, "throwEffect", throwEffect);
}

void BossBig::Awake() {
  CellItemBase::Awake();
  dieEffect = gameObject->Find("dieEffect");
  if (eng::GameObject* h = gameObject->Find("hitEffect")) hitEffect = h->GetComponent<eng::ParticleBurst>();
  if (eng::GameObject* t = gameObject->Find("hp")) tHp = t->GetComponent<eng::TextRenderer>();
}

void BossBig::OnSpawned() {
  // No one-second guard: neighbour clears never wear a boss down.
  ResetToTemplate();
  attackCount = kAttacks;
  isAttacking = false;
  listBlockAttackTo.clear();
}

void BossBig::OnDespawned() {
  // Its attack stops with it (the attack's hold on taps lets go as its routine ends).
  isAttacking = false;
  isEffecting = false;
}

void BossBig::OnSetCellID(int oldValue, int newValue) {
  if (dieEffect) dieEffect->SetActive(false);
  SetCellLevel(kHitPoints);  // the boss's own hit points win over the file's level
  CellItemBase::OnSetCellID(oldValue, newValue);
  if (ani) {
    const bool known = newValue >= 0 && newValue < static_cast<int>(listAnimsData.size());
    if (known && !listAnimsData[static_cast<std::size_t>(newValue)].empty())
      ani->SetSkeletonData(listAnimsData[static_cast<std::size_t>(newValue)]);
    else
      eng::LogWarning("BossBig: no animation data for kind ", newValue);
    ani->ClearTracks();
    if (newValue == 0) ani->SetToSetupPose();
    ani->SetAnimation(0, IdleClip(newValue, CellLevel(), world().effectsRandom().Range(0, 99)), true);
  }
  // Placed where it stays: its drawing order follows its row from now on.
  OnSetOrderLayer();
  PlaySound(AudioClipType::S_BOSS_APPEAR);
}

void BossBig::OnSetCellLevel(int, int newValue) {
  // The base is not run: a defeated boss keeps its cells.
  if (tHp) tHp->text = std::to_string(std::max(0, newValue));
}

std::string BossBig::SetUpProblem() const {
  if (std::string p = CellItemBase::SetUpProblem(); !p.empty()) return p;
  const int id = CellID();
  if (id < 0 || id >= static_cast<int>(listAnimsData.size()) || listAnimsData[static_cast<std::size_t>(id)].empty())
    return "big boss kind " + std::to_string(id) + " has no animation data";
  if (!ani || !ani->HasAnimation(IdleClip(id, CellLevel(), 0)))
    return "big boss kind " + std::to_string(id) + ": its animation data has no clip " + IdleClip(id, CellLevel(), 0);
  return {};
}

// ---- Clips ----

void BossBig::SetAnimation(std::string_view name, bool loop) {
  if (!ani || name.empty()) return;
  ani->ClearTracks();
  if (CellID() == 0) ani->SetToSetupPose();
  ani->SetAnimation(0, name, loop);
}

// Which idle plays is a look: it draws from the effects generator, never shifting the game's own.
void BossBig::PlayIdle() { SetAnimation(IdleClip(CellID(), CellLevel(), world().effectsRandom().Range(0, 99)), true); }

void BossBig::HandleAnimationStateEvent(eng::TrackEntry& e) {
  if (e.animationName == "defeat-pose" || e.animationName == "defeat-pose-2") return;
  if (e.animationName == "defeat-pose-1") {
    SetAnimation("defeat-pose-2", true);
    return;
  }
  const int hp = CellLevel();
  // An attack due while one still runs waits for a later clip: two at once would throw twice as
  // much and hand taps back while the other still throws.
  if (hp / kHitPointsPerAttack >= attackCount || hp <= 0 || isAttacking) {
    PlayIdle();
    return;
  }
  Attack();
  attackCount -= 1;
}

// ---- Hits ----

void BossBig::OnClick() {
  if (realTimeCellLevel <= 0) return;
  PlaySound(AudioClipType::S_BOSS_CRAZY);
  SetAnimation(InteractClip(CellID(), CellLevel()), false);
}

void BossBig::OnHitSpecialEffect(Cell* c) {
  if (realTimeCellLevel <= 0) return;
  if (c && c->block) {
    // A fired special is already a plain block: the kind it was made as tells the skill.
    const int dmg = std::min(AreaDamage(c->block->startBlockType), CellLevel());
    OnBeingAttack(c->position(), dmg, true);
  } else {
    OnBeingAttack(gameObject->position(), 1, true);
  }
}

void BossBig::OnBeingAttack(eng::Vec3 dir, int dmg, bool isHitSpecial) {
  if (CellLevel() < 1 || CellLevel() < dmg) return;
  SetCellLevel(CellLevel() - dmg);
  if (CellLevel() < 1) {
    if (dieEffect) dieEffect->SetActive(true);
    SetAnimation(CellID() == 0 ? "defeat-pose-1" : "defeat-pose", true);
    StartCoroutine(DefeatCrt());
    PlaySound(AudioClipType::S_BOSS_DIE);
    return;
  }
  PlaySound(AudioClipType::S_BOSS_HIT);
  if (hitEffect) hitEffect->Play();
  if (auto* gc = GameplayControl::instance()) gc->ShakeCamera(kHitShake, 0);
  const bool ownRow = isHitSpecial && std::fabs(dir.y - gameObject->position().y) <= 1;
  SetAnimation(HitClip(CellID(), CellLevel(), ownRow), false);
}

eng::Routine BossBig::DefeatCrt() {
  co_await eng::WaitForSeconds(kDefeatCountDelay);
  CountGoalNow(false);
}

// ---- Attack ----

void BossBig::Attack() {
  if (realTimeCellLevel <= 0 || isAttacking) return;
  eng::LogDebug("BossBig: attack, ", CellLevel(), " hit points, ", attackCount, " attacks to come");
  attackCrt_ = StartCoroutine(AttackCrt());
}

bool BossBig::DevAttack() {
  if (isAttacking) return false;
  Attack();
  return isAttacking;
}

bool BossBig::BoardBusy() const {
  auto* gc = GameplayControl::instance();
  if (!gc) return false;
  for (const Cell* c : gc->listAllCells) {
    if (c->CanMoveTo()) return true;
    const CellItemBase* item = c->cellItemBase;
    if (c != cellBase() && item && item->isEffecting && item->CellType() != ::CellType::BOSS) return true;
    if (c->block && (c->block->isMoving || c->block->isEffecting)) return true;
  }
  // A paced skill sweep still hits the board's blocks: nothing is thrown into it.
  return gc->runningSkillSweeps > 0;
}

eng::Routine BossBig::AttackCrt() {
  auto* gc = GameplayControl::instance();
  if (!gc) co_return;
  // Held as a local: however the attack ends (its end, an early end, its routine stopped with the
  // boss going back to the pool) the lock goes with it, and taps never come back to an ended level.
  TapLock taps = gc->HoldTaps();
  isAttacking = true;
  isEffecting = true;
  PlayIdle();
  for (int looks = 0; looks < kStillBoardLooks && BoardBusy(); ++looks) co_await eng::WaitForSeconds(kStillBoardPoll);
  if (realTimeCellLevel <= 0) {  // defeated meanwhile: nothing to throw
    isAttacking = false;
    isEffecting = false;
    co_return;
  }
  PlaySound(AudioClipType::S_BOSS_CRAZY);
  SetAnimation(InteractClip(CellID(), CellLevel()), false);
  co_await eng::WaitForSeconds(kBeforeThrow);
  SetAnimation(AttackClip(CellID(), CellLevel()), false);
  // Free blocks in cells a thrown piece can take: no item there (a chain, a box) and no 2 by 2 block.
  listBlockAttackTo.clear();
  for (Cell* c : gc->listAllCells) {
    BlockBase* b = c->block;
    if (!b || !b->IsNormalOrSpecial() || b->isEffecting || b->isMoving || b->isBlockBig || c->cellItemBase) continue;
    listBlockAttackTo.push_back(b);
  }
  eng::ShuffleList::Shuffle(listBlockAttackTo, world().random());
  const std::size_t throws = std::min<std::size_t>(kThrowsPerAttack, listBlockAttackTo.size());
  // A throw marks its block effecting once its piece is made: one that makes nothing (a kind this
  // build has no piece for) leaves the block free instead of stuck in an effect.
  for (std::size_t i = 0; i < throws; ++i) CreateAttackItem(listBlockAttackTo[i]->cellBase(), listBlockAttackTo[i]);
  listBlockAttackTo.clear();
  co_await eng::WaitForSeconds(kAfterThrow);
  isAttacking = false;
  isEffecting = false;
  taps.Release();
  for (Cell* c : gc->listAllCells) c->GetListBlockMatch();
  gc->CheckHaveMatch();
}

void BossBig::CreateAttackItem(Cell* target, BlockBase* b) {
  if (!target || !b) return;
  if (world().random().Range(0, 99) < kBlockThrowChance) ThrowBlock(target, b);
  else ThrowCellItem(target, b);
}

namespace {

// What stands in the target cell when a thrown piece lands is taken off: the block the throw was
// aimed at, or whatever took its place meanwhile.
void ClearLandingCell(Cell* target, const BlockBase* thrown) {
  BlockBase* now = target->block;
  if (!now || now == thrown) return;
  now->isEffecting = false;
  now->Clear({});
}

}  // namespace

void BossBig::ThrowBlock(Cell* target, BlockBase* b) {
  auto* gc = GameplayControl::instance();
  auto& rng = world().random();
  if (!gc || gc->listBlockTypeForHatEffect.empty()) return;
  eng::ShuffleList::Shuffle(gc->listBlockTypeForHatEffect, rng);
  const BlockType k = gc->listBlockTypeForHatEffect.front();
  auto it = gc->itemDatabase.blockDict.find(k);
  if (it == gc->itemDatabase.blockDict.end() || it->second.Items.empty()) {
    eng::LogDebug("BossBig: no catalogue entry for block kind ", ToInt(k), ", nothing thrown");
    return;
  }
  const auto& items = it->second.Items;
  const ItemDatabaseModule& e = items[static_cast<std::size_t>(rng.Range(0, static_cast<int>(items.size()) - 1))];
  BlockBase* nb = gc->CreateBlock(gameObject->position(), k);
  if (!nb) return;  // a kind this build cannot make yet
  b->isEffecting = true;
  nb->SetCellBase(target);
  nb->SetBlockID(e.blockID);
  nb->SetBlockLevel(e.blockLevel);
  nb->SetSortingLayerValue(kFlyingOrder);
  nb->isMoving = true;
  nb->isEffecting = true;
  const BlockRef ref(nb);
  const std::string landEffect = throwEffect;
  eng::DOJump(nb->gameObject, target->position(), 1, 1, kBlockFlight)->OnComplete([ref, target, landEffect] {
    BlockBase* n = ref.Get();
    if (!n) return;
    ClearLandingCell(target, n);
    target->block = n;
    n->SetCellBase(target);
    n->isMoving = false;
    n->isEffecting = false;
    n->OnSetSortingLayer();
    auto* g = GameplayControl::instance();
    if (!landEffect.empty()) n->world().pool().Spawn(landEffect, target->position(), g ? g->board : nullptr);
  });
}

void BossBig::ThrowCellItem(Cell* target, BlockBase* b) {
  auto* gc = GameplayControl::instance();
  auto& rng = world().random();
  if (!gc || gc->listCellTypeForHatEffect.empty()) return;
  eng::ShuffleList::Shuffle(gc->listCellTypeForHatEffect, rng);
  const ::CellType k = gc->listCellTypeForHatEffect.front();
  auto it = gc->itemDatabase.cellDict.find(k);
  if (it == gc->itemDatabase.cellDict.end() || it->second.Items.empty()) {
    eng::LogDebug("BossBig: no catalogue entry for cell kind ", ToInt(k), ", nothing thrown");
    return;
  }
  const auto& items = it->second.Items;
  const ItemDatabaseModule& e = items[static_cast<std::size_t>(rng.Range(0, static_cast<int>(items.size()) - 1))];
  CellItemBase* item = gc->CreateCellItem(gameObject->position(), k);
  if (!item) return;  // a kind this build cannot make yet
  b->isEffecting = true;
  item->setOrderInStart = false;
  item->SetCellBase(target);
  target->cellItemBase = item;
  item->isSolid = e.isSolid;
  target->isSolid = e.isSolid;
  item->SetCellID(e.cellId);
  item->SetCellLevel(e.cellLevel);
  item->SetOrderLayerValue(kFlyingOrder);
  const eng::Ref<CellItemBase> ref(item);
  const std::string landEffect = throwEffect;
  eng::DOJump(item->gameObject, target->position(), 1, 1, kItemFlight)->OnComplete([ref, target, landEffect] {
    CellItemBase* i = ref.Get();
    if (!i) return;
    ClearLandingCell(target, nullptr);
    i->OnSetOrderLayer();
    auto* g = GameplayControl::instance();
    if (!landEffect.empty()) i->world().pool().Spawn(landEffect, target->position(), g ? g->board : nullptr);
    // An item that holds no block leaves its cell to be filled.
    if (g && !target->isSolid) g->MoveDown(0);
  });
}
