// GameplayControl: the match check, the shuffle of a board without a move, and the hint.
#include <algorithm>

#include "board/BlockBase.h"
#include "board/Cell.h"
#include "board/GameLink.h"
#include "board/GameplayControl.h"
#include "core/Vocabulary.h"
#include "engine/Log.h"
#include "engine/Pool.h"
#include "engine/SmallBlocks.h"
#include "engine/Tween.h"
#include "engine/World.h"

namespace {
constexpr float kCheckDelay = 1;
constexpr float kQuietPoll = 0.3f;
constexpr int kMaxQuietWaits = 10;  // 3 s, then the board is examined anyway
constexpr float kShuffleDelay = 0.5f;
constexpr float kShuffleMove = 1;
constexpr float kAfterShuffle = 2;
constexpr float kShufflePoll = 0.2f;
constexpr int kMaxShuffleWaits = 25;  // 5 s, as the loss waits
constexpr float kHintRepeat = 3;
}  // namespace

void GameplayControl::CheckHaveMatch() {
  StopCoroutine(checkHaveMatchCrt);
  ++checkGeneration_;
  checkHaveMatchCrt = StartCoroutine(CheckHaveMatchCrt());
}

eng::Routine GameplayControl::CheckHaveMatchCrt() {
  const std::uint64_t generation = checkGeneration_;
  co_await eng::WaitForSeconds(kCheckDelay);
  // The check asked for at level start waits for play to begin (goal board, tutorial).
  while (gamelink::State() == GameState::ShowingMission || gamelink::State() == GameState::Tutorial)
    co_await eng::WaitForSeconds(kQuietPoll);
  for (int waits = 0; waits < kMaxQuietWaits && HaveBlockMovingOrEffecting(); ++waits)
    co_await eng::WaitForSeconds(kQuietPoll);
  for (Cell* c : listAllCells) {
    if (c->GetListBlockMatch()) co_return;
    if (c->block && c->block->IsSpecial()) co_return;
  }
  if (generation != checkGeneration_) co_return;
  if (gamelink::State() != GameState::Playing) co_return;
  ++shuffleBoardCount;
  if (shuffleBoardCount > shuffleBoardMax) {
    Lose(false);
    co_return;
  }
  if (!prefabDatabase.shuffleBoardEffect.empty())
    world().pool().Spawn(prefabDatabase.shuffleBoardEffect, eng::Vec3(0, 0, 0));
  PlaySound(AudioClipType::S_SHUFFLE_BOARD);
  Invoke("ShuffleBoard", kShuffleDelay, [this] { ShuffleBoard(); });
}

void GameplayControl::ShuffleBoard() { StartCoroutine(ShuffleBoardCrt()); }

eng::Routine GameplayControl::ShuffleBoardCrt() {
  struct Flag {
    bool& f;
    explicit Flag(bool& x) : f(x) { f = true; }
    ~Flag() { f = false; }
  } busy(shuffling_);
  TapLock taps = HoldTaps();
  // Bounded like the loss's wait: a board that stays busy is shuffled as it stands, and taps
  // come back 2 s later whatever happens.
  for (int waits = 0; HaveBlockMovingOrEffecting(); ++waits) {
    if (waits >= kMaxShuffleWaits) {
      eng::LogWarning("ShuffleBoard: the board is still busy, shuffled as it stands");
      break;
    }
    co_await eng::WaitForSeconds(kShufflePoll);
  }
  // In the thread's small blocks, room for the whole board: a shuffle allocates nothing.
  eng::SmallVector<Cell*> cells;
  eng::SmallVector<BlockBase*> blocks;
  cells.reserve(listAllCells.size());
  blocks.reserve(listAllCells.size());
  for (Cell* c : listAllCells)
    // A block still moving or in an effect keeps its place.
    if (c->block && IsShuffleKind(c->block->BlockType()) && !c->block->isMoving && !c->block->isEffecting) {
      cells.push_back(c);
      blocks.push_back(c->block);
    }
  // Unstable sorts: blocks by height (lower rows first), cells by column (right columns first).
  std::sort(blocks.begin(), blocks.end(),
            [](const BlockBase* a, const BlockBase* b) { return a->position().y < b->position().y; });
  std::sort(cells.begin(), cells.end(), [](const Cell* a, const Cell* b) { return a->position().x > b->position().x; });
  for (std::size_t i = 0; i < blocks.size(); ++i) {
    BlockBase* b = blocks[i];
    Cell* c = cells[i];
    c->block = b;
    b->SetCellBase(c);
    eng::DOKill(b->gameObject, false);
    eng::DOMove(b->gameObject, c->position(), kShuffleMove)->OnComplete([b] { b->OnSetSortingLayer(); });
  }
  Invoke("CheckHaveMatch", kAfterShuffle, [this] { CheckHaveMatch(); });
  // Taps stay off until the shuffled blocks have settled.
  shuffleTapLock_ = std::move(taps);
  Invoke("SetCanClick", kAfterShuffle, [this] { SetCanClick(); });
}

namespace {
// The level is still before or in play: a hint may be waited for.
bool LevelInPlay(GameState s) {
  return s == GameState::Playing || s == GameState::ShowingMission || s == GameState::Tutorial ||
         s == GameState::Pause;
}
}  // namespace

void GameplayControl::ScheduleHint(float seconds) {
  // An ended level (won, lost, on the continue offer, left) gets no hint: its blocks may already
  // be back in the pool.
  if (!LevelInPlay(gamelink::State())) return;
  Invoke("Hint", seconds, [this] { Hint(); });
}

void GameplayControl::Hint() {
  const GameState state = gamelink::State();
  if (state != GameState::Playing) {
    // Hints are shown only in play; before it (goal board, tutorial, pause) the timer waits.
    if (LevelInPlay(state)) ScheduleHint(kHintRepeat);
    return;
  }
  listBlockHint.clear();
  haveBlockHint = false;
  std::size_t best = 0;
  const Cell* hinted = nullptr;
  for (Cell* c : listAllCells) {
    c->GetListBlockMatch();
    const std::size_t n = c->listBlockMatch.size();
    if (n > 1 && n > best) {
      listBlockHint.clear();
      for (BlockBase* b : c->listBlockMatch) listBlockHint.emplace_back(b);
      haveBlockHint = true;
      hinted = c;
      best = n;
    }
  }
  if (listBlockHint.size() >= 2) {
    for (BlockBase* b : hinted->listBlockMatch) b->HintEffect();  // this frame's group: no ref needed
    ScheduleHint(kHintRepeat);
  }
}

void GameplayControl::RestartHint() {
  CancelInvoke("Hint");
  ScheduleHint(kHintRepeat);
}

void GameplayControl::StopHint() {
  CancelInvoke("Hint");
  if (!haveBlockHint) return;
  // Only the hinted blocks still on the board: a block back in the pool is left alone.
  for (const BlockRef& ref : listBlockHint)
    if (BlockBase* b = ref.Get()) b->StopHint();
}
