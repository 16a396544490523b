/*
 * Takes a big animal from its landing on the board to its goal. OnMoveDownCompleted decides
 * whether a landing is a rescue; if so, it frees the cells, lets the board fall and starts a
 * flight that ends with the object back in the pool. The flying flag shuts out further landings,
 * hit reactions and reordering on the way. Clips for touches and hits return to idling when they
 * complete.
 */
#include "obstacles/BlockAnimalBig.h"

#include <cmath>

#include <nlohmann/json.hpp>

#include "board/Cell.h"
#include "board/GameplayControl.h"
#include "board/Target.h"
#include "engine/Log.h"
#include "engine/Pool.h"
#include "engine/Tween.h"
#include "engine/World.h"
#include "obstacles/CreatureReach.h"
#include "obstacles/ItemFields.h"

namespace {
constexpr int kFlightOrder = 9999;
constexpr float kMoveDownAfterRescue = 0.5f;
constexpr float kShrinkTime = 0.3f;
constexpr int kAboveBlocks = 40;  // 20 over the other blocks' orders
}  // namespace

void BlockAnimalBig::Configure(const nlohmann::json& f) {
  BlockBase::Configure(f);
  obstacles::ReadNames(f, "aniDatas", aniDatas);
  // Read after the base has taken its fields, so that OnSpawned can give a reused copy the same
  // starting level.
  templateLevel_ = blockLevel;
}

void BlockAnimalBig::OnSpawned() {
  blockLevel = templateLevel_;
  _blockID = 0;
  flying_ = false;
  BlockBase::OnSpawned();
  // The last flight left the object shrunk to a quarter of its size.
  if (gameObject) gameObject->localScale = eng::Vec3::One();
}

void BlockAnimalBig::OnDespawned() {
  flight_.Drop(world());
  flying_ = false;
  BlockBase::OnDespawned();
}

void BlockAnimalBig::OnSetBlockID() {
  if (!ani) return;
  eng::LogDebug("BlockAnimalBig: look ", _blockID);
  ani->SetSkeletonData(obstacles::ClampedName(aniDatas, _blockID));
  ani->SetAnimation(0, "idling-1", true);
}

void BlockAnimalBig::OnSetSortingLayer() {
  if (flying_) return;
  // Higher rows draw in front: at y = 3.2, (3.2 + 10) * 2 is 26.4, cut to 26, and the order
  // becomes 66.
  SetSortingLayerValue(static_cast<int>(std::trunc((gameObject->position().y + 10) * 2)) + kAboveBlocks);
}

void BlockAnimalBig::Clear(const ClearOptions&) {}  // no hit removes an animal

void BlockAnimalBig::OnHitSpecialEffect(Cell* c) {
  if (!c || !ani || flying_) return;
  // A hit from the left plays "touch-R"; one from the right or the same column plays "touch-L".
  ani->SetAnimation(0, c->position().x < position().x ? "touch-R" : "touch-L", false);
}

void BlockAnimalBig::OnClick() {
  if (ani) ani->SetAnimation(0, "interact", true);
  static constexpr AudioClipType kTouch[] = {AudioClipType::S_BEAR_TOUCH, AudioClipType::S_BIG_HIPPO_TOUCH,
                                             AudioClipType::S_BIG_ELEPHANT_TOUCH};
  if (auto* gc = GameplayControl::instance(); gc && _blockID >= 0 && _blockID <= Elephant) gc->PlaySound(kTouch[_blockID]);
}

void BlockAnimalBig::OnAnimationComplete(eng::TrackEntry&) {
  if (ani) ani->SetAnimation(0, "idling-1", true);
}

void BlockAnimalBig::OnMoveDownCompleted() {
  if (flying_ || !_cellBase) return;
  BlockBase::OnMoveDownCompleted();
  auto* gc = GameplayControl::instance();
  if (!gc) return;
  Cell* base = _cellBase;
  if (!base->isLastCell) {
    gc->PlaySound(AudioClipType::S_BIG_ANIMAL_DROP);
    return;
  }
  Target* goal = gc->FindTargetMatch(this);
  if (!goal) return;  // stays for the rest of the level
  static constexpr AudioClipType kTarget[] = {AudioClipType::S_BEAR_TARGET, AudioClipType::S_BIG_HIPPO_TARGET,
                                              AudioClipType::S_BIG_ELEPHANT_TARGET};
  if (_blockID >= 0 && _blockID <= Elephant) gc->PlaySound(kTarget[_blockID]);
  // The base cell and its children all point at this block. Each is emptied only if it still does,
  // and before MoveDown, so that the falling blocks find the space free.
  if (base->block == this) base->block = nullptr;
  for (Cell* k : base->listChildrenBigCells)
    if (k->block == this) k->block = nullptr;
  _cellBase = nullptr;
  // Set before the flight order is given, since OnSetSortingLayer would otherwise put the row's
  // order back.
  flying_ = true;
  isEffecting = true;
  gc->MoveDown(kMoveDownAfterRescue);
  SetSortingLayerValue(kFlightOrder);
  eng::DOKill(gameObject, true);
  eng::DOKill(gameObject, false);  // what completing the bounce started
  flight_.Begin(goal);
  // One second of flight, then 0.3 of shrinking. Land comes before Despawn because OnDespawned
  // drops the flight.
  eng::DOMove(gameObject, goal->gameObject->position(), kFlightTime)->SetEase(eng::Ease::InOutQuad)->OnComplete([this] {
    eng::DOScale(gameObject, eng::Vec3(0.25f, 0.25f, 1), kShrinkTime)->SetEase(eng::Ease::InBack)->OnComplete([this] {
      flight_.Land();
      world().pool().Despawn(gameObject);
    });
  });
}

std::string BlockAnimalBig::SetUpProblem() const { return creatures::RescueProblem(_cellBase); }
