/*
 * Answers each lost level with a touch clip and a routine that sends a new candy to a block of the
 * board. The routine holds taps, waits for the board to settle, picks the destination and creates
 * the candy. It then passes the tap lock to the candy's tweens, which rise, jump, release the taps
 * and land the candy on the destination.
 */
#include "obstacles/CandyBox.h"

#include "board/BlockBase.h"
#include "board/Cell.h"
#include "board/GameplayControl.h"
#include "engine/Random.h"
#include "engine/Tween.h"
#include "engine/World.h"
#include "obstacles/HandOut.h"

namespace {
constexpr float kFirstWait = 0.6f;
constexpr float kStillPoll = 0.2f;
constexpr int kStillLooks = 16;  // then the candy goes whatever still moves
constexpr float kStartScale = 0.3f;
constexpr float kGrowTime = 0.5f;
constexpr float kRiseTime = 0.25f;
constexpr float kRiseMin = 0.5f, kRiseMax = 1;
constexpr float kJumpTime = 1;
constexpr int kRaisedOrder = 9999;
}  // namespace

// Only a drop of exactly one level hands out a candy; a rise just starts the idle clip.
void CandyBox::OnSetCellLevel(int oldValue, int newValue) {
  // The box never frees its cell: the base step is left out.
  if (oldValue != newValue + 1) {
    if (ani && oldValue < newValue) ani->SetAnimation(0, "idling", true);  // set-up
    return;
  }
  if (ani) ani->SetAnimation(0, "touch", false);
  StartCoroutine(HandOutCrt());
}

eng::Routine CandyBox::HandOutCrt() {
  GameplayControl* gc = GameplayControl::instance();
  if (!gc) co_return;
  TapLock taps = gc->HoldTaps();
  co_await eng::WaitForSeconds(kFirstWait);
  // At most 16 polls of 0.2 seconds follow the first 0.6, so the candy starts about 3.8 seconds
  // after the hit at the latest.
  for (int looks = 0; looks < kStillLooks && handout::BoardStillSettling(*gc); ++looks)
    co_await eng::WaitForSeconds(kStillPoll);
  // Picked only after the wait, because blocks that were still moving could have left their cells
  // by then.
  Cell* destination = gc->GetRandomCellHaveBlock(false);
  if (!destination) co_return;  // nothing to replace: taps come back with the routine's end

  const eng::Vec3 from = gameObject->position();
  BlockBase* candy = gc->CreateBlock(from, BlockType::CANDY);
  if (!candy) co_return;
  handout::Launch(*candy, *destination);
  if (candy->render) candy->render->sortingOrder = kRaisedOrder;
  candy->SetBlockID(0);  // a pooled copy keeps its last ID
  candy->SetBlockLevel(1);
  PlaySound(AudioClipType::S_CANDY_BOX_CREATE_CANDY);

  eng::Random& rng = world().random();
  const float riseTo = from.y + rng.Range(kRiseMin, kRiseMax);
  const float jumpPower = static_cast<float>(rng.Range(1, 2));
  eng::GameObject* go = candy->gameObject;
  go->localScale = eng::Vec3(kStartScale, kStartScale, 1);
  // Growing takes 0.5 seconds and the rise 0.25, so the candy reaches full size during the jump.
  eng::DOScale(go, eng::Vec3(1, 1, 1), kGrowTime);
  // From here the flight is the candy's: its tweens carry the lock and the destination.
  SharedTapLock flightTaps = ShareTapLock(std::move(taps));
  // The callbacks run after this routine has ended and the candy may be gone by then, so they look
  // it up through the reference each time.
  const BlockRef ref(candy);
  eng::DOMoveY(go, riseTo, kRiseTime)->SetEase(eng::Ease::Linear)->OnComplete([ref, destination, flightTaps, jumpPower] {
    BlockBase* c = ref.Get();
    if (!c) return;
    eng::DOJump(c->gameObject, destination->position(), jumpPower, 1, kJumpTime)
        ->SetEase(eng::Ease::InOutQuad)
        ->OnComplete([ref, destination, flightTaps] {
          // Released before the lookup, so taps come back even when the candy no longer exists.
          flightTaps->Release();
          if (BlockBase* landed = ref.Get()) handout::Land(*landed, *destination);
        });
  });
}

// Whichever clip raised the event, the box returns to its idle loop.
void CandyBox::HandleAnimationStateEvent(eng::TrackEntry&) {
  if (ani) ani->SetAnimation(0, "idling", true);
}

void CandyBox::OnClick() {
  PlaySound(AudioClipType::S_CANDY_BOX_TOUCH);
  if (ani) ani->SetAnimation(0, "interact", false);
}

void CandyBox::OnHitSpecialEffect(Cell*) { LowerLevelNow(); }
