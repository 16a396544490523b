/*
 * Counts a bomb down with the board's move event and shows the number on the block. All changes of
 * the count go through SetTimeCount, which compares old and new values to decide on the pulse and
 * the expiry call. Clearing builds on the normal block's clear and queues a new bomb only if that
 * clear really began.
 */
#include "obstacles/BombTime.h"

#include <string>

#include "board/Cell.h"
#include "board/GameplayControl.h"
#include "engine/Tween.h"

namespace {
constexpr float kPulseScale = 1.3f;
constexpr float kPulseTime = 0.1f;
}  // namespace

void BombTime::Awake() {
  if (eng::GameObject* t = gameObject->Find("tTimeCount")) tTimeCount = t->GetComponent<eng::TextRenderer>();
  BlockNormal::Awake();
}

void BombTime::Start() {
  // The move event instead of the base's first-frame set-up: a bomb has no clips.
  GameplayControl* gc = GameplayControl::instance();
  if (!gc) return;
  subscribedTo_ = eng::Ref<GameplayControl>(gc);
  // The token lets OnDestroy remove this handler, which holds a bare pointer to the bomb.
  moveToken_ = gc->OnMoveCountDecrease.Add([this] { OnMove(); });
}

void BombTime::OnDestroy() {
  if (GameplayControl* gc = subscribedTo_.Get()) gc->OnMoveCountDecrease.Remove(moveToken_);
  subscribedTo_ = nullptr;
}

void BombTime::OnMove() {
  // Pooled or already leaving: a bomb counts only while it stands on the board.
  if (!gameObject->activeInHierarchy() || !gameObject->isSpawned() || isClearing() || !cellBase()) return;
  SetTimeCount(_timeCount - 1);
}

void BombTime::SetTimeCount(int v) {
  const int t = _timeCount;
  _timeCount = v;
  if (tTimeCount) {
    tTimeCount->text = std::to_string(v);
    // Only a step down by one pulses: 30 to 29 does, while a gift of moves from 0 to 5 just
    // changes the text.
    if (t == v + 1) {
      eng::GameObject* text = tTimeCount->gameObject;
      eng::DOKill(text, true);
      eng::DOScale(text, kPulseScale, kPulseTime)->OnComplete([text] { eng::DOScale(text, 1.0f, kPulseTime); });
    }
  }
  // Reported on the step from 1 to 0 alone, so further moves to -1 and below do not repeat it.
  if (t == 1 && v == 0)
    if (GameplayControl* gc = GameplayControl::instance()) gc->OnCountdownExpired();
}

int BombTime::AddTimeToExpired(GameplayControl& gc, int extra) {
  int given = 0;
  for (Cell* c : gc.listAllCells) {
    auto* bomb = c && c->block && c->block->BlockType() == ::BlockType::BOMB_TIME ? dynamic_cast<BombTime*>(c->block)
                                                                                  : nullptr;
    if (!bomb || bomb->TimeCount() > 0) continue;
    // The gift is added to the count as it stands: a bomb at -1 given 5 ends at 4.
    bomb->SetTimeCount(bomb->TimeCount() + extra);
    ++given;
  }
  return given;
}

void BombTime::OnSpawned() {
  BlockNormal::OnSpawned();
  if (tTimeCount) {
    eng::DOKill(tTimeCount->gameObject, true);
    // A copy pooled in the middle of a pulse would otherwise come back with its digits enlarged.
    tTimeCount->gameObject->localScale = eng::Vec3::One();
  }
  _timeCount = 0;  // written afresh: no pulse, no expiry
  SetTimeCount(kStartCount);
}

void BombTime::SetSortingLayerValue(int value) {
  BlockNormal::SetSortingLayerValue(value);
  // One above the block, so the digits are not hidden by its sprite.
  if (tTimeCount) tTimeCount->sortingOrder = value + 1;
}

void BombTime::Clear(const ClearOptions& options) {
  // A second call during the clear stops here, so one bomb never queues two.
  if (isClearing()) return;
  BlockNormal::Clear(options);
  // A chain that took the clear keeps the bomb on the board: no new one then.
  if (!isClearing()) return;
  if (GameplayControl* gc = GameplayControl::instance()) gc->NextBlocksInst.push_back({::BlockType::BOMB_TIME, 0, -1});
}

// Left empty so that a level change does not run the normal block's reaction.
void BombTime::OnSetBlockLevel(int, int) {}
void BombTime::SetBlockNormalSpecialIcon(::BlockType) {}
