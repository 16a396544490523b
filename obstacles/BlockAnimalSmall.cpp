/*
 * Lets small animals react to touches and hits, and takes them off the board when they reach the
 * bottom. A landing without a matching goal sends out an icon and despawns the block at once; with
 * a goal, the block itself flies there and a replacement may be queued. The flying flag keeps the
 * drawing order and blocks a second rescue. Clips chain through OnAnimationComplete, which falls
 * back to an idle.
 */
#include "obstacles/BlockAnimalSmall.h"

#include <nlohmann/json.hpp>

#include "board/Cell.h"
#include "board/CellItemBase.h"
#include "board/GameplayControl.h"
#include "board/Target.h"
#include "engine/Log.h"
#include "engine/Pool.h"
#include "engine/Random.h"
#include "engine/Tween.h"
#include "engine/World.h"
#include "obstacles/CreatureReach.h"
#include "obstacles/ItemFields.h"

namespace {
constexpr int kFlightOrder = 9999;
constexpr float kMoveDownAfterRescue = 0.5f;
constexpr float kShrinkTime = 0.3f;
constexpr int kIdleTwoAbove = 20;  // cats and dogs idle with "idling-1" above this draw (0..99)

std::string IdleClip(int id, eng::Random& rng) {
  // The test is strict: a draw of 20 still gives "idling-2", and 21 is the first to give
  // "idling-1".
  if (id == BlockAnimalSmall::Cat || id == BlockAnimalSmall::Dog) return rng.Range(0, 99) > kIdleTwoAbove ? "idling-1" : "idling-2";
  return "idling";
}
}  // namespace

void BlockAnimalSmall::Configure(const nlohmann::json& f) {
  BlockBase::Configure(f);
  obstacles::ReadNames(f, "aniDatas", aniDatas);
  templateLevel_ = blockLevel;
}

void BlockAnimalSmall::OnSpawned() {
  // A reused copy starts as the template made it.
  blockLevel = templateLevel_;
  // Written to the field itself, so no look is loaded here; OnSetBlockID does that when an ID is
  // set.
  _blockID = 0;
  isFlyingToTarget = false;
  BlockBase::OnSpawned();
  if (gameObject) gameObject->localScale = eng::Vec3::One();
}

void BlockAnimalSmall::OnDespawned() {
  flight_.Drop(world());
  isFlyingToTarget = false;
  BlockBase::OnDespawned();
}

void BlockAnimalSmall::OnSetBlockID() {
  isFlyingToTarget = false;
  if (!ani) return;
  ani->SetSkeletonData(obstacles::ClampedName(aniDatas, _blockID));
  // Cats and dogs begin with "idling-1"; the random choice starts when a clip completes.
  ani->SetAnimation(0, _blockID == Owl ? "idling" : "idling-1", true);
}

void BlockAnimalSmall::OnSetSortingLayer() {
  if (isFlyingToTarget) return;  // stays over everything on its way
  BlockBase::OnSetSortingLayer();
}

void BlockAnimalSmall::Clear(const ClearOptions&) {}  // no hit removes an animal

void BlockAnimalSmall::OnHitSpecialEffect(Cell* c) {
  if (!c || !ani) return;
  ani->SetAnimation(0, c->position().x < position().x ? "touch-R" : "touch-L", false);
}

void BlockAnimalSmall::OnClick() {
  if (ani) ani->SetAnimation(0, "interact", true);
  static constexpr AudioClipType kTouch[] = {AudioClipType::S_CAT_TOUCH, AudioClipType::S_DOG_TOUCH, AudioClipType::S_OWL_TOUCH};
  // The range check guards the table, which has an entry for IDs 0 to 2 only.
  if (auto* gc = GameplayControl::instance(); gc && _blockID >= 0 && _blockID <= Owl) gc->PlaySound(kTouch[_blockID]);
}

void BlockAnimalSmall::OnAnimationComplete(eng::TrackEntry& e) {
  if (!ani) return;
  // An owl's flight starts with "swing-open" alone; the other two swing clips follow from here,
  // each started by the end of the one before.
  if (e.animationName == "swing-open") ani->SetAnimation(0, "swing-fly", false);
  else if (e.animationName == "swing-fly") ani->SetAnimation(0, "swing-close", false);
  else ani->SetAnimation(0, IdleClip(_blockID, world().random()), true);
}

void BlockAnimalSmall::OnMoveDownCompleted() {
  if (isEffecting || isFlyingToTarget || !_cellBase) return;
  BlockBase::OnMoveDownCompleted();
  Cell* c = _cellBase;
  // A bottom cell with a TeleportInID of 0 or more is no place of rescue, so the animal stays in
  // it.
  if (!c->isLastCell || c->TeleportInID() >= 0) return;
  auto* gc = GameplayControl::instance();
  if (!gc) return;
  Target* goal = gc->FindTargetMatch(this);
  if (!goal) {
    // The icon leaves in the animal's place, so the block needs no flight and can go back to the
    // pool right away.
    if (TargetEffect* icon = creatures::SpawnIcon(*this, ::BlockType::ANIMAL, _blockID)) {
      if (_blockID == Owl && icon->ani && icon->ani->enabled) icon->ani->SetAnimation(0, "swing-open", false);
      icon->MoveOut();
    }
    if (c->block == this) c->block = nullptr;
    _cellBase = nullptr;
    world().pool().Despawn(gameObject);
    return;
  }
  Rescue(goal);
  // Must follow Rescue, which has already emptied the cell: the count below then leaves out the
  // animal just rescued.
  RequestReplacement();
}

void BlockAnimalSmall::Rescue(Target* goal) {
  auto* gc = GameplayControl::instance();
  static constexpr AudioClipType kTarget[] = {AudioClipType::S_CAT_TARGET, AudioClipType::S_DOG_TARGET,
                                              AudioClipType::S_OWL_TARGET};
  if (_blockID >= 0 && _blockID <= Owl) gc->PlaySound(kTarget[_blockID]);
  isEffecting = true;
  isFlyingToTarget = true;
  // The cell is let go before MoveDown so that the column can fill while the animal is still
  // flying.
  if (_cellBase->block == this) _cellBase->block = nullptr;
  _cellBase = nullptr;
  gc->MoveDown(kMoveDownAfterRescue);
  SetSortingLayerValue(kFlightOrder);
  eng::DOKill(gameObject, true);
  eng::DOKill(gameObject, false);  // what completing the bounce started
  const float d = FlightTime(_blockID);
  if (_blockID == Owl && ani) ani->SetAnimation(0, "swing-open", false);
  flight_.Begin(goal);
  const eng::Vec3 to = goal->gameObject->position();
  eng::DOMoveX(gameObject, to.x, d - 0.1f)->SetEase(eng::Ease::OutBack);
  // The chain hangs on the vertical move because it ends last. A cat takes 0.9 seconds across and
  // 1.0 up or down, an owl 1.1 and 1.2; the shrink then adds 0.3.
  eng::DOMoveY(gameObject, to.y, d)->SetEase(eng::Ease::InOutQuad)->OnComplete([this] {
    eng::DOScale(gameObject, eng::Vec3(0.5f, 0.5f, 1), kShrinkTime)->SetEase(eng::Ease::InBack)->OnComplete([this] {
      // Land has to run first, as the despawn drops whatever flight is left.
      flight_.Land();
      world().pool().Despawn(gameObject);
    });
  });
}

void BlockAnimalSmall::RequestReplacement() {
  auto* gc = GameplayControl::instance();
  for (Target* t : gc->Targets()) {
    // Only animal goals that still want something are looked at.
    if (!t->isBlockData || t->realTimeAmount <= 0 || t->blockType != ::BlockType::ANIMAL) continue;
    int count = 0;
    for (Cell* c : gc->listAllCells) {
      if (c->block && c->block->BlockType() == ::BlockType::ANIMAL && c->block->BlockID() == t->id) ++count;
      // Ice with the goal's ID counts as an animal already on the board, so it holds back a
      // request.
      if (c->cellItemBase && c->cellItemBase->CellType() == ::CellType::ICE && c->cellItemBase->CellID() == t->id) ++count;
    }
    // With 3 wanted, one such animal in play and one matching ice, the count is 2 and one more is
    // queued. The first goal found short ends the search, so a rescue asks for one animal at most.
    if (count < t->realTimeAmount) {
      gc->NextBlocksInst.push_back({::BlockType::ANIMAL, t->id, -1});
      return;
    }
  }
}

std::string BlockAnimalSmall::SetUpProblem() const { return creatures::RescueProblem(_cellBase); }
