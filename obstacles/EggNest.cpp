/*
 * Runs one coroutine for each single level lost, so several hand-outs can overlap. Each waits for
 * the board to settle, marks a block and creates an egg, then leaves the rise and the jump to
 * tweens that outlive the routine. BlockRef is used across the waits because a block may be gone
 * by the time it is needed again.
 */
#include "obstacles/EggNest.h"

#include <memory>

#include "board/BlockBase.h"
#include "board/BlockRef.h"
#include "board/Cell.h"
#include "board/GameplayControl.h"
#include "engine/Random.h"
#include "engine/Tween.h"
#include "engine/World.h"
#include "obstacles/Egg.h"

namespace {
constexpr float kFirstWait = 0.6f;
constexpr float kStillPoll = 0.2f;
constexpr float kShakeWait = 0.3f;
constexpr float kGrowTime = 0.5f;
constexpr float kRiseTime = 0.25f;
constexpr float kJumpTime = 1.0f;
constexpr float kStartScale = 0.7f;
constexpr int kFlightOrder = 9999;
constexpr int kWholeEgg = 2;
const eng::Vec3 kEggOffset{0.03f, 0.3f, 0};

bool BoardMoving(const GameplayControl& gc) {
  for (const Cell* c : gc.listAllCells)
    if (c->CanMoveTo() || (c->block && c->block->isMoving)) return true;
  return false;
}

// Cell and block point at each other, so both links are set together.
void TakeCell(BlockBase& block, Cell& cell) {
  cell.block = &block;
  block.SetCellBase(&cell);
}
}  // namespace

// A drop of exactly one starts a hand-out: 3 to 2 does, while a rise or an unchanged level does
// not.
void EggNest::OnSetCellLevel(int oldValue, int newValue) {
  // Never frees its cell (no base step); each level lost is one hand-out of its own.
  if (oldValue == newValue + 1) StartCoroutine(HandOutCrt());
}

void EggNest::OnHitSpecialEffect(Cell*) { LowerLevelNow(); }

void EggNest::OnClick() {
  PlaySound(AudioClipType::S_CANDY_BOX_TOUCH);
  if (!ani) return;
  ani->timeScale = 1;
  ani->SetAnimation(0, "interact", false);
}

void EggNest::HandleAnimationStateEvent(eng::TrackEntry&) {
  if (!ani) return;
  // Whoever plays the next clip must set timeScale back to 1 first, as OnClick and HandOutCrt do,
  // or it would stand frozen.
  ani->timeScale = 0;  // the nest stands still between hits
  ani->SetToSetupPose();
}

eng::Routine EggNest::HandOutCrt() {
  auto* gc = GameplayControl::instance();
  if (!gc) co_return;
  // Held to the egg's landing; given back on every way out (the routine's end or stop, the
  // jump's end or kill).
  auto lock = ShareTapLock(gc->HoldTaps());
  co_await eng::WaitForSeconds(kFirstWait);
  // Up to 16 looks 0.2 s apart add at most about 3.2 s to the first 0.6 s wait.
  for (int looks = 0; looks < kMaxStillLooks && BoardMoving(*gc); ++looks) co_await eng::WaitForSeconds(kStillPoll);
  Cell* dest = gc->GetRandomCellHaveBlock(false);
  if (!dest) co_return;
  // Marked as it is chosen: a hand-out that chooses meanwhile takes another block.
  BlockRef target(dest->block);
  dest->block->isEffecting = true;
  if (ani) {
    ani->timeScale = 1;
    ani->ClearTracks();
    ani->SetAnimation(0, "being-attacked", false);
  }
  co_await eng::WaitForSeconds(kShakeWait);
  BlockBase* egg = gc->CreateBlock(gameObject->position() + kEggOffset, BlockType::EGG);
  if (!egg) {
    // With no egg to replace it, the marked block is given back; otherwise it would stay busy.
    if (BlockBase* b = target.Get()) b->isEffecting = false;
    co_return;
  }
  egg->isMoving = true;
  egg->isEffecting = true;
  egg->SetSortingLayerValue(kFlightOrder);
  // Level and ID are set while the egg is in flight; it is tied to its cell only on landing.
  egg->SetBlockLevel(kWholeEgg);
  egg->SetBlockID(Egg::kBasic);
  PlaySound(AudioClipType::S_CANDY_BOX_CREATE_CANDY);
  egg->gameObject->localScale = eng::Vec3(kStartScale, kStartScale, 1);
  eng::DOScale(egg->gameObject, eng::Vec3::One(), kGrowTime);
  auto& rng = world().random();
  const float riseTo = gameObject->position().y + rng.Range(0.5f, 1.0f);
  const float power = static_cast<float>(rng.Range(1, 2));
  BlockRef ref(egg);
  // The jump starts only when the rise completes. Both callbacks hold the lock, so taps stay held
  // after the coroutine has ended.
  eng::DOMoveY(egg->gameObject, riseTo, kRiseTime)->SetEase(eng::Ease::Linear)->OnComplete([ref, dest, power, lock] {
    BlockBase* e = ref.Get();
    if (!e) return;
    eng::DOJump(e->gameObject, dest->position(), power, 1, kJumpTime)->SetEase(eng::Ease::InOutQuad)->OnComplete([ref, dest, lock] {
      // Released before the egg is checked, so taps come back even if the egg has gone.
      lock->Release();
      BlockBase* e = ref.Get();
      if (!e) return;
      // Read again at landing, because the cell may hold another block than the one marked, or
      // none.
      BlockBase* old = dest->block;
      // The old block loses its cell before the egg moves in and is cleared last, so its clearing
      // has no link to the cell the egg now holds.
      if (old) old->SetCellBase(nullptr);
      TakeCell(*e, *dest);
      e->isMoving = false;
      e->isEffecting = false;
      // Replaces the flight's drawing order of 9999 with the block's ordinary one.
      e->OnSetSortingLayer();
      if (old) old->Clear({});  // no score, goal, effect or refill
    });
  });
}
