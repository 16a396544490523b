#include "obstacles/Ice.h"

#include <nlohmann/json.hpp>

#include "board/BlockBase.h"
#include "board/Cell.h"
#include "board/GameplayControl.h"
#include "engine/Pool.h"
#include "engine/Random.h"
#include "engine/Ref.h"
#include "engine/Tween.h"
#include "engine/World.h"
#include "obstacles/ItemFields.h"

namespace {
constexpr float kBusyPoll = 0.2f;
constexpr int kJumpOrder = 9999;
constexpr int kMinRowsAboveBottom = 3;

// On the board's controller, not on the ice, which returns to the pool in the middle of it.
eng::Routine IceBreakCrt(eng::Ref<Ice> ice) {
  for (int waits = 0; waits < Ice::kMaxBusyWaits; ++waits) {
    auto* gc = GameplayControl::instance();
    if (!gc || !gc->HaveBlockMovingOrEffecting()) break;
    co_await eng::WaitForSeconds(kBusyPoll);
  }
  if (Ice* i = ice.Get()) i->Break();
}

void TakeCell(BlockBase& animal, Cell& cell) {
  cell.block = &animal;
  animal.SetCellBase(&cell);
}
}  // namespace

void Ice::Configure(const nlohmann::json& f) {
  CellItemBase::Configure(f);
  eng::ReadField(f, "breakPrefab", breakPrefab);
  obstacles::ReadNames(f, "listAnimsData", listAnimsData);
}

void Ice::OnSetCellID(int, int newValue) {
  if (ani) ani->SetSkeletonData(obstacles::ClampedName(listAnimsData, newValue));
}

void Ice::OnClick() { PlaySound(AudioClipType::S_ICE_TOUCH); }

void Ice::OnHitSpecialEffect(Cell*) { LowerLevelNow(); }

void Ice::OnSetCellLevel(int oldValue, int newValue) {
  // Only the last step shows; the cell is freed by the breaking routine, not here.
  if (oldValue != 1 || newValue != 0) return;
  isEffecting = true;
  if (auto* gc = GameplayControl::instance()) gc->StartCoroutine(IceBreakCrt(eng::Ref<Ice>(this)));
}

void Ice::Break() {
  auto* gc = GameplayControl::instance();
  Cell* own = cellBase();
  if (!gc || !own) {
    ReturnToPool();
    return;
  }
  const eng::Vec3 at = gameObject->position();
  if (own->cellItemBase == this) {
    own->isSolid = false;
    own->cellItemBase = nullptr;
  }
  gc->MoveDown(0.1f);
  PlaySound(AudioClipType::S_LOST_HEART);
  SpawnEffect(breakPrefab);
  BlockBase* animal = gc->CreateBlock(at, BlockType::ANIMAL);
  const int id = CellID();
  ReturnToPool();
  if (!animal) return;
  animal->SetBlockID(id);

  listCells.clear();
  for (Cell* c : gc->listAllCells) {
    if (!c->block || !c->block->IsNormalOrSpecial() || c->isLastCell || !c->lastCell) continue;
    if (c->lastCell->y + kMinRowsAboveBottom - 1 >= c->y || c->lastCell->cellItemBase) continue;
    listCells.push_back(c);
  }
  if (listCells.empty()) {
    TakeCell(*animal, *own);
    // It stands where a landing would have put it: on a bottom cell it is rescued now.
    animal->OnMoveDownCompleted();
    return;
  }
  eng::ShuffleList::Shuffle(listCells, world().random());
  Cell* dest = listCells.front();
  listCells.clear();
  // No taps while it jumps; the lock goes with the move, also when the move is killed.
  SharedTapLock lock = gc->HoldTapsShared();
  animal->SetSortingLayerValue(kJumpOrder);
  animal->isEffecting = true;
  dest->block->isEffecting = true;
  BlockRef ref(animal);
  eng::DOMove(animal->gameObject, dest->position(), kJumpTime)->SetEase(eng::Ease::InOutQuad)->OnComplete([ref, dest, lock] {
    lock->Release();
    BlockBase* a = ref.Get();
    if (!a) return;
    a->isEffecting = false;
    if (BlockBase* old = dest->block) {
      old->SetCellBase(nullptr);
      TakeCell(*a, *dest);
      old->Clear({});  // no score, goal, effect or refill
    } else {
      TakeCell(*a, *dest);
    }
    a->OnSetSortingLayer();
  });
}
