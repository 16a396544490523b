#include "obstacles/GhostGreen.h"

#include <algorithm>
#include <array>
#include <span>
#include <vector>

#include "board/Cell.h"
#include "board/CellItemBase.h"
#include "board/GameplayControl.h"
#include "engine/Random.h"
#include "engine/Tween.h"
#include "engine/World.h"
#include "obstacles/ItemFields.h"

namespace {
constexpr float kSwapTime = 1;
constexpr float kMatchCheckAfterSwap = 1.1f;
constexpr std::size_t kMaxNeighbours = 8;

bool Chained(const Cell* c) { return c->cellItemBase && c->cellItemBase->CellType() == ::CellType::CHAIN; }

// A block on its way to a cell: when it arrives it is free again and draws at its new height.
void SlideTo(BlockBase& b, const Cell& to) {
  const BlockRef ref(&b);
  eng::DOMove(b.gameObject, to.position(), kSwapTime)->OnComplete([ref] {
    BlockBase* arrived = ref.Get();
    if (!arrived) return;  // cleared on the way
    arrived->isEffecting = false;
    arrived->OnSetSortingLayer();
  });
}
}  // namespace

void GhostGreen::Configure(const nlohmann::json& f) {
  BlockBase::Configure(f);
  blockLevel = obstacles::TemplateLevel(f);
}

// Listening for the board's rests from each spawn to the return to the pool: the green ghosts
// of a level then answer in the order they were placed, in a reused world as in a fresh one.
void GhostGreen::OnSpawned() {
  BlockBase::OnSpawned();
  StopListening();
  if (auto* gc = GameplayControl::instance()) {
    board_ = eng::Ref<GameplayControl>(gc);
    restToken_ = gc->OnAllBlockMoveCompletedAction.Add([this] { Move(); });
  }
}

void GhostGreen::OnDespawned() {
  StopListening();
  BlockBase::OnDespawned();
}

void GhostGreen::OnDestroy() { StopListening(); }

void GhostGreen::StopListening() {
  if (GameplayControl* gc = board_.Get()) gc->OnAllBlockMoveCompletedAction.Remove(restToken_);
  board_.Reset();
  restToken_ = 0;
}

void GhostGreen::Move() {
  // In the pool, on its way out, or already busy: it stays.
  Cell* from = _cellBase;
  if (!from || clearing_ || isMoving || isEffecting || from->block != this) return;
  auto* gc = GameplayControl::instance();
  if (!gc || Chained(from)) return;
  // A copy: the cell's own order of neighbours is read by other rules (merges, pumpkins). In place:
  // ghosts move after every move of the board.
  std::array<Cell*, kMaxNeighbours> aroundCopy{};
  const std::size_t count = std::min(from->listAroundCells.size(), aroundCopy.size());
  std::copy_n(from->listAroundCells.begin(), count, aroundCopy.begin());
  const std::span<Cell*> around(aroundCopy.data(), count);
  eng::ShuffleList::Shuffle(around, world().random());
  Cell* to = nullptr;
  for (Cell* n : around) {
    const BlockBase* b = n->block;
    if (b && b->BlockType() == ::BlockType::NORMAL && !b->isEffecting && !b->isMoving && !b->isClearing() &&
        !Chained(n)) {
      to = n;
      break;
    }
  }
  if (!to) return;
  BlockBase* other = to->block;
  to->block = this;
  _cellBase = to;
  from->block = other;
  other->SetCellBase(from);
  isEffecting = true;
  other->isEffecting = true;
  if (ani) ani->SetAnimation(0, "interact", false);
  SlideTo(*this, *to);
  SlideTo(*other, *from);
  gc->Invoke("CheckHaveMatch", kMatchCheckAfterSwap, [gc] { gc->CheckHaveMatch(); });
}

void GhostGreen::OnHitSpecialEffect(Cell*) {
  if (blockLevel > 0) SetBlockLevel(blockLevel - 1);
}

void GhostGreen::OnClick() {
  if (ani) ani->SetAnimation(0, "interact", false);
}

void GhostGreen::OnAnimationComplete(eng::TrackEntry&) {
  if (ani) ani->SetAnimation(0, "idling", true);
}
