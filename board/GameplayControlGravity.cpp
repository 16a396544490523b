// GameplayControl: the gravity sweep, the refill of spawn cells, the request queue and the
// settling step that runs when the last block has landed.
#include <algorithm>
#include <span>

#include "board/BlockBase.h"
#include "board/Cell.h"
#include "board/CellItemBase.h"
#include "board/GameLink.h"
#include "board/GameplayControl.h"
#include "board/Target.h"
#include "core/Vocabulary.h"
#include "engine/Log.h"
#include "engine/Random.h"
#include "engine/Tween.h"
#include "engine/World.h"

namespace {
constexpr float kEffectPoll = 0.2f;
constexpr int kMaxEffectWaits = 10;  // 2 s, then a stuck block is released by force
constexpr int kMaxHeldEffectWaits = 100;  // 20 s of a skill still holding its blocks
constexpr float kQuietTime = 0.2f;
constexpr float kHintDelay = 3;
constexpr float kNewBlockSpeed = 10;  // world units per second
constexpr int kQueueDraw = 91;        // draws of 91 to 99 take the queue

// Counts a running refill routine for the quiet-board test; released with the routine's frame.
struct RefillGuard {
  GameplayControl* gc;
  explicit RefillGuard(GameplayControl* g) : gc(g) { ++gc->pendingRefills; }
  ~RefillGuard() { --gc->pendingRefills; }
  RefillGuard(const RefillGuard&) = delete;
  RefillGuard& operator=(const RefillGuard&) = delete;
};
}  // namespace

void GameplayControl::MoveDown(float time) {
  StopCoroutine(moveDownCrt);
  ++moveDownGeneration_;
  moveDownCrt = StartCoroutine(MoveDownCrt(time));
}

namespace {
// The block's own pieces of work: routines and delayed calls it runs, tweens on it.
bool HasOwnWork(const BlockBase& b) {
  eng::TweenManager& tweens = b.world().tweens();
  return b.HasRoutinesOrDelayedCalls() || tweens.IsTweening(b.gameObject) ||
         (b.render && tweens.IsTweening(b.render));
}

bool InList(std::span<const BlockRef> list, const BlockBase& b) {
  for (const BlockRef& r : list)
    if (r.Get() == &b) return true;
  return false;
}
}  // namespace

bool GameplayControl::IsBlockHeld(const BlockBase& b) {
  if (HasOwnWork(b)) return true;
  for (const eng::SmallVector<BlockRef>* list : skillSweepLists)
    if (InList(*list, b)) return true;
  // Gathered or pulled in by a skill block that is still at work.
  for (Cell* c : listAllCells) {
    const BlockBase* s = c->block;
    if (!s || s == &b || !HasOwnWork(*s)) continue;
    if (InList(s->listBlockToClearWithSpecialSkill, b) || s->Holds(b)) return true;
  }
  return false;
}

bool GameplayControl::AnyBlockEffecting() const {
  for (Cell* c : listAllCells)
    if (c->block && c->block->isEffecting) return true;
  return false;
}

eng::Routine GameplayControl::MoveDownCrt(float time) {
  // A sweep stopped while it runs goes on to its next wait; it must not act after that.
  const std::uint64_t generation = moveDownGeneration_;
  co_await eng::WaitForSeconds(time);
  // Wait for effects. After 2 s a block that is still effecting although nothing holds it any
  // more is released, one at each look; a block that a running skill holds is waited for (its
  // skill ends with a sweep of its own), up to a bound past which the sweep goes on without it.
  for (int waits = 0; AnyBlockEffecting(); ++waits) {
    if (waits >= kMaxEffectWaits) {
      Cell* stuck = nullptr;
      for (Cell* c : listAllCells)
        if (c->block && c->block->isEffecting && !IsBlockHeld(*c->block)) {
          stuck = c;
          break;
        }
      if (stuck) {
        eng::LogWarning("MoveDown: block in Cell_", stuck->x, "_", stuck->y, " still effecting, released");
        stuck->block->isEffecting = false;
        stuck->block->isMoving = false;
        ++stuckBlockReleases;
      } else if (waits >= kMaxHeldEffectWaits) {
        eng::LogWarning("MoveDown: blocks still held by their effects, the sweep goes on");
        break;
      }
    }
    co_await eng::WaitForSeconds(kEffectPoll);
  }
  bool anyFell = false;
  for (int y = 0; y < boardH; ++y) {
    bool rowAsked = false;
    for (int x = 0; x < boardW; ++x) {
      Cell* c = Cells[x][y];
      if (c->block) {
        if (c->block->MoveDown()) anyFell = true;
      } else if (c->isInstCell && (!c->cellDown || c->cellDown->CanMoveTo() || c->CanMoveTo())) {
        CreateNewBlock(c, 0.1f);
        rowAsked = true;
      }
    }
    if (generation != moveDownGeneration_) co_return;
    if (!rowAsked) co_await eng::NextFrame();
  }
  if (anyFell) co_return;  // their landings lead to the settling step
  if (MoveCount() > 0) CheckHaveMatch();
  else CheckLose();
}

void GameplayControl::OnABlockMoveCompleted() {
  Invoke("OnAllBlockMoveCompleted", kQuietTime, [this] { OnAllBlockMoveCompleted(); });
}

void GameplayControl::OnAllBlockMoveCompleted() {
  bool waiting = false;
  for (Cell* c : listAllCells)
    if (c->CanMoveTo()) {
      waiting = true;
      break;
    }
  if (waiting) {
    MoveDown(0);
  } else if (startFill_) {
    startFill_ = false;  // filled at level start: nothing to answer yet
  } else {
    PumpkinEffect();
    OnAllBlockMoveCompletedAction.Invoke();
    if (MoveCount() == 0 && !CheckWinRealtime()) CheckLose();
  }
  RefreshAllGroups();
  CancelInvoke("Hint");
  ScheduleHint(kHintDelay);
  CheckHaveMatch();
}

void GameplayControl::CreateNewBlock(Cell* cell, float time) {
  if (!cell || cell->TeleportOutID() >= 0 || cell->isSolid) return;
  StartCoroutine(CreateNewBlockCrt(time, cell));
}

eng::Routine GameplayControl::CreateNewBlockCrt(float time, Cell* cell) {
  RefillGuard guard(this);
  co_await eng::WaitForSeconds(time);
  while (AnyBlockEffecting()) co_await eng::WaitForSeconds(kEffectPoll);
  if (!cell->CanMoveTo()) co_return;
  BlockBase* block = SpawnRefillBlock(*cell);
  if (!block) co_return;
  ApplyNewBlockRule(*block);
  SlideRefillBlockIn(*block, *cell);
}

int GameplayControl::DrawSpawnColour() {
  auto& rng = world().random();
  if (listCellInstID.empty()) return rng.Range(0, kColorCount - 1);  // a level without colours
  eng::ShuffleList::Shuffle(listCellInstID, rng);
  return listCellInstID.front();
}

BlockBase* GameplayControl::SpawnRefillBlock(Cell& cell) {
  auto& rng = world().random();
  const int r = rng.Range(0, 99);
  const eng::Vec3 p = cell.position() + eng::Vec3(0, 1, 0);
  BlockBase* block = nullptr;
  if (r >= kQueueDraw && !NextBlocksInst.empty()) {
    block = SpawnQueuedBlock(cell, p);
  } else if (cell.instTypePercent != 0) {
    // The column's spawn rule: its kind at its percentage, a plain block of a level colour otherwise.
    const int r2 = rng.Range(0, 99);
    if (r2 < cell.instTypePercent) {
      block = CreateBlock(p, cell.instType);
      if (block) block->SetBlockID(0);
    } else {
      block = CreateBlock(p, BlockType::NORMAL);
      if (block) block->SetBlockID(DrawSpawnColour());
    }
  } else {
    block = CreateBlock(p, BlockType::NORMAL);
  }
  // A kind without a template (a spawn rule or request of a kind this build lacks) would leave
  // the spawn cell waiting for ever, and the board would never come to rest: a normal block
  // drops in instead.
  if (!block) block = CreateBlock(p, BlockType::NORMAL);
  return block;
}

BlockBase* GameplayControl::SpawnQueuedBlock(Cell& cell, eng::Vec3 p) {
  const NextBlockInstModule q = NextBlocksInst.front();
  if (!CheckNextBlockInstCondition(q, &cell)) return CreateBlock(p, BlockType::NORMAL);
  BlockBase* block = CreateBlock(p, q.type);
  if (block) {
    block->SetBlockID(q.ID);
    if (q.level > 0) block->SetBlockLevel(q.level);
  }
  // The request is used up even when its kind has no template.
  if (!NextBlocksInst.empty()) NextBlocksInst.erase(NextBlocksInst.begin());
  return block;
}

void GameplayControl::ApplyNewBlockRule(BlockBase& block) {
  const NewBlockRule rule = NewBlockRuleFor(block.BlockType());
  if (rule.setLevel) block.SetBlockLevel(rule.level);
  if (rule.id == NewBlockRule::Id::RandomColor) block.SetBlockID(DrawSpawnColour());
  else if (rule.id == NewBlockRule::Id::Fixed) block.SetBlockID(rule.fixedId);
}

void GameplayControl::SlideRefillBlockIn(BlockBase& block, Cell& cell) {
  cell.block = &block;
  block.SetCellBase(&cell);
  block.isMoving = true;
  // It enters from above the board: it fades in over its slide, as if the cell clipped it.
  if (block.render) {
    block.render->color.a = 0;
    eng::DOFade(block.render, 1, 1 / kNewBlockSpeed)->SetEase(eng::Ease::Linear);
  }
  BlockRef ref(&block);
  eng::DOMove(block.gameObject, cell.position(), kNewBlockSpeed)
      ->SetSpeedBased()
      ->SetEase(eng::Ease::Linear)
      ->OnComplete([this, ref] {
        BlockBase* b = ref.Get();
        if (!b) return;  // cleared on its way in
        if (b->MoveDown()) return;
        b->OnSetSortingLayer();
        b->Bounce();
        b->isMoving = false;
        OnABlockMoveCompleted();
      });
}

bool GameplayControl::CheckNextBlockInstCondition(const NextBlockInstModule& q, Cell* s) {
  Target* g = FindTargetMatch(q.type, q.ID, false);
  if (!g) return true;
  if (q.type == BlockType::CANDY || q.type == BlockType::EGG) {
    int count = 0;
    for (Cell* c : listAllCells)
      if (c->block && c->block->BlockType() == q.type) ++count;
    if (count >= g->realTimeAmount || g->realTimeAmount <= 0) {
      if (!NextBlocksInst.empty()) NextBlocksInst.erase(NextBlocksInst.begin());
      return false;
    }
    return true;
  }
  if (q.type == BlockType::ANIMAL) {
    for (int y = s->y; y >= 1; --y) {
      Cell* c = Cells[s->x][y];
      if (c->cellItemBase && c->cellItemBase->CellLevel() > 10) return false;
    }
    return true;
  }
  return true;
}

void GameplayControl::SetCanClick() {
  shuffleTapLock_.Release();
  MoveDown(0);
}

bool GameplayControl::HaveBlockMovingOrEffecting() const {
  for (Cell* c : listAllCells) {
    if (c->CanMoveTo()) return true;
    if (c->block && (c->block->isMoving || c->block->isEffecting)) return true;
  }
  return false;
}

bool GameplayControl::IsBoardQuiet() const { return BoardSettled() && !CountdownDecisionPending(); }

bool GameplayControl::BoardSettled() const {
  const auto& w = gameObject->world();
  if (w.IsRoutineRunning(moveDownCrt) || w.IsRoutineRunning(checkHaveMatchCrt) || shuffling_ ||
      w.IsRoutineRunning(winCrt_))
    return false;
  if (pendingRefills > 0 || pendingClears > 0 || flyingEffects > 0 || runningSkillSweeps > 0 || bossAttacksInFlight > 0)
    return false;
  if (IsInvoking("OnAllBlockMoveCompleted") || IsInvoking("ShuffleBoard") || IsInvoking("SetCanClick") ||
      IsInvoking("CheckHaveMatch"))
    return false;
  return !HaveBlockMovingOrEffecting();
}

bool GameplayControl::WinSequenceRunning() const { return gameObject->world().IsRoutineRunning(winCrt_); }
