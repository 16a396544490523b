/*
 * Plays values over time: a tween turns elapsed time into an eased fraction and hands it to Apply,
 * which subclasses map to a position, color or number. The DO functions build a tween and pass it
 * through Launch to the world's manager, whose Step advances it until it is killed or finished. A
 * sequence is a tween too: its Apply turns the fraction back into a time and walks its members,
 * forward with Advance and backward with Goto. Start values are read at the first start, not at
 * creation, so setters chained on the returned pointer still take effect. Killed tweens stay
 * listed until Compact, because callbacks may kill or add tweens in the middle of a walk.
 */
#include "engine/Tween.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numeric>
#include <utility>

#include <tweeny/easing.h>

#include "engine/Components.h"
#include "engine/GameObject.h"
#include "engine/Log.h"
#include "engine/Random.h"
#include "engine/SmallBlocks.h"
#include "engine/World.h"

namespace eng {

// --- Easing ---

float EaseValue(Ease ease, float t) {
  // The curves' own end points are only approximately 0 and 1 (bounce, elastic); ours are exact.
  if (!(t > 0)) return 0;
  // The negated test above also catches NaN, so a bad time shows the start instead of spreading
  // into positions.
  if (t >= 1) return 1;
  using E = tweeny::easing;
  // Run from 0 to 1, a curve gives the eased fraction itself. Back and elastic curves leave that
  // range on the way, so Apply must cope with values below 0 and above 1.
  switch (ease) {
    case Ease::Linear: return E::linear.run(t, 0.f, 1.f);
    case Ease::InSine: return E::sinusoidalIn.run(t, 0.f, 1.f);
    case Ease::OutSine: return E::sinusoidalOut.run(t, 0.f, 1.f);
    case Ease::InOutSine: return E::sinusoidalInOut.run(t, 0.f, 1.f);
    case Ease::InQuad: return E::quadraticIn.run(t, 0.f, 1.f);
    case Ease::OutQuad: return E::quadraticOut.run(t, 0.f, 1.f);
    case Ease::InOutQuad: return E::quadraticInOut.run(t, 0.f, 1.f);
    case Ease::InCubic: return E::cubicIn.run(t, 0.f, 1.f);
    case Ease::OutCubic: return E::cubicOut.run(t, 0.f, 1.f);
    case Ease::InOutCubic: return E::cubicInOut.run(t, 0.f, 1.f);
    case Ease::InBack: return E::backIn.run(t, 0.f, 1.f);
    case Ease::OutBack: return E::backOut.run(t, 0.f, 1.f);
    case Ease::InOutBack: return E::backInOut.run(t, 0.f, 1.f);
    case Ease::InElastic: return E::elasticIn.run(t, 0.f, 1.f);
    case Ease::OutElastic: return E::elasticOut.run(t, 0.f, 1.f);
    case Ease::InOutElastic: return E::elasticInOut.run(t, 0.f, 1.f);
    case Ease::InBounce: return E::bounceIn.run(t, 0.f, 1.f);
    case Ease::OutBounce: return E::bounceOut.run(t, 0.f, 1.f);
    case Ease::InOutBounce: return E::bounceInOut.run(t, 0.f, 1.f);
  }
  // Reached only by a value outside the listed curves, which then plays as linear.
  return t;
}

// --- Tween ---

namespace {

// Runs a callback held in a member without copying it (a copy of a big capture allocates): it is
// moved out while it runs, so it may replace itself, and put back afterwards unless the call set a
// new one. `keep` holds the tween while the call may drop its last other reference.
void CallKept(Callback& slot, const TweenPtr& keep) {
  (void)keep;
  // A moved-from callable need not be empty, so the slot is cleared by hand; otherwise the test
  // after the call could not tell a newly set callback from the old one.
  Callback fn = std::move(slot);
  slot = nullptr;
  fn();
  if (!slot) slot = std::move(fn);
}

}  // namespace

TweenPtr Tween::SetEase(Ease e) {
  ease_ = e;
  return shared_from_this();
}

TweenPtr Tween::SetDelay(float seconds) {
  // Once the delay has run out a new one is ignored. Set during the wait, it restarts the wait at
  // full length.
  if (!started_ && !delayConsumed_) {
    delay_ = std::max(0.f, seconds);
    delayLeft_ = delay_;
  }
  return shared_from_this();
}

TweenPtr Tween::SetLoops(int loops, LoopType type) {
  // Any negative count means endless and is stored as -1; zero becomes one play.
  loops_ = loops < 0 ? -1 : std::max(1, loops);
  loopType_ = type;
  return shared_from_this();
}

TweenPtr Tween::SetSpeedBased(bool on) {
  // Turns the duration given at creation into a speed in units per second. It has no effect after
  // the start, when the real duration is already fixed.
  if (!started_) speedBased_ = on;
  return shared_from_this();
}

TweenPtr Tween::SetUpdate(bool unscaledTime) {
  unscaled_ = unscaledTime;
  return shared_from_this();
}

TweenPtr Tween::SetTarget(const void* target) {
  // Only an identity for Kill and IsTweening to compare; it is not dereferenced here.
  target_ = target;
  return shared_from_this();
}

TweenPtr Tween::OnStart(Callback fn) {
  onStart_ = std::move(fn);
  return shared_from_this();
}

TweenPtr Tween::OnUpdate(Callback fn) {
  onUpdate_ = std::move(fn);
  return shared_from_this();
}

TweenPtr Tween::OnComplete(Callback fn) {
  onComplete_ = std::move(fn);
  return shared_from_this();
}

// The number is stored twice because SetSpeedBased may come later: duration_ is then overwritten
// by ResolveSpeed, while speed_ keeps what the caller passed.
void Tween::Init(World* world, GameObject* owner, const void* target, float duration) {
  world_ = world;
  owner_ = Ref<GameObject>(owner);
  target_ = target;
  duration_ = std::max(0.f, duration);
  speed_ = duration_;
}

void Tween::Kill(bool complete) {
  if (killed_) return;
  // Completing comes before the flags are set, since ForceEnd does nothing on a killed tween.
  // aborted_ marks a tween that must not be shown again; one that ran to its own end has only
  // killed_ set, so a sequence can still replay it.
  if (complete) ForceEnd();
  killed_ = true;
  aborted_ = true;
  OnKilled();
}

float Tween::Duration() const {
  // Before the speed is resolved this is an estimate from where the value stands now. A speed of
  // zero counts as no time at all, which avoids the division.
  if (speedBased_ && !speedResolved_) return speed_ > 0 ? SpeedDistance() / speed_ : 0;
  return duration_;
}

float Tween::Length() const {
  // The delay counts once, not per loop, and endless loops count as one. Delay 0.5, duration 2 and
  // three loops give 6.5 seconds.
  return delay_ + Duration() * static_cast<float>(std::max(1, loops_));
}

// In a yoyo, loops 0, 2, 4 run forward and 1, 3, 5 run back.
bool Tween::Backwards() const { return loopType_ == LoopType::Yoyo && loopsDone_ % 2 == 1; }

// Fixes the duration once: 10 units at speed 5 become 2 seconds. Later calls change nothing, even
// if the value has moved since.
void Tween::ResolveSpeed() {
  if (!speedBased_ || speedResolved_) return;
  duration_ = speed_ > 0 ? SpeedDistance() / speed_ : 0;
  speedResolved_ = true;
}

void Tween::Capture() {
  if (captured_) return;
  // Begin reads the start value, and captured_ must be set before ResolveSpeed so the distance is
  // measured from that stored start. Since ResetPlay leaves captured_ alone, replays begin from
  // the first start value and not from where the last play ended.
  Begin();
  captured_ = true;
  ResolveSpeed();
}

void Tween::StartNow() {
  started_ = true;
  Capture();
  if (onStart_) CallKept(onStart_, weak_from_this().lock());
}

// Returns true when the tween is over, whether finished now or killed before. A negative step
// counts as zero, so time does not run back here.
bool Tween::Advance(float dt) {
  if (killed_) return true;
  dt = std::max(0.f, dt);
  if (!delayConsumed_) {
    // With 0.1 left and a step of 0.25, delayLeft_ becomes -0.15 and the tween itself gets 0.15
    // seconds.
    delayLeft_ -= dt;
    if (delayLeft_ > 0) return false;
    dt = -delayLeft_;  // what is left of this frame after the delay runs into the tween
    delayLeft_ = 0;
    delayConsumed_ = true;
  }
  // The start callback may kill this tween, so the flag is checked again before any value is
  // written.
  if (!started_) {
    StartNow();
    if (killed_) return true;
  }
  elapsed_ += dt;
  return Run();
}

bool Tween::Run() {
  // With no duration the tween jumps to its last loop, so a yoyo of two loops ends back at its
  // start value. Endless loops finish at once too, as the wrapping below would not end.
  if (duration_ <= 0) {
    if (loops_ > 0) loopsDone_ = loops_ - 1;
    Finish();
    return true;
  }
  // One long step may cross several loops: with duration 1, three loops and 2.5 elapsed, it wraps
  // twice and leaves 0.5 for the third. onUpdate_ runs once after the wraps, not per loop.
  while (elapsed_ >= duration_) {
    const bool last = loops_ >= 0 && loopsDone_ + 1 >= std::max(1, loops_);
    if (last) {
      elapsed_ = duration_;
      Finish();
      return true;
    }
    // Show the end of this loop before wrapping (sequences run the rest of their steps).
    Apply(EaseValue(ease_, Backwards() ? 0.f : 1.f));
    if (killed_) return true;
    // Subtracting keeps the overshoot, so loops do not drift against real time. After the
    // increment, Backwards() describes the loop about to begin, which is what OnLoop needs.
    elapsed_ -= duration_;
    ++loopsDone_;
    OnLoop(Backwards());
    if (killed_) return true;
  }
  const float t = elapsed_ / duration_;
  Apply(EaseValue(ease_, Backwards() ? 1 - t : t));
  if (killed_) return true;
  if (onUpdate_) CallKept(onUpdate_, weak_from_this().lock());
  return killed_;
}

void Tween::Finish() {
  Apply(EaseValue(ease_, Backwards() ? 0.f : 1.f));
  if (killed_) return;  // a callback inside killed or completed it already
  if (onUpdate_) CallKept(onUpdate_, weak_from_this().lock());
  if (killed_) return;
  // Set before the completion callback, so a Kill from inside it returns at once and completion
  // cannot run twice. aborted_ stays false, which lets an enclosing sequence replay the tween.
  killed_ = true;
  if (onComplete_) CallKept(onComplete_, weak_from_this().lock());
}

void Tween::ForceEnd() {
  if (killed_) return;
  // A tween still waiting is started first, so its start value is read and onStart_ runs before
  // the end is shown.
  if (!started_) {
    delayLeft_ = 0;
    delayConsumed_ = true;
    StartNow();
    if (killed_) return;
  }
  if (loops_ > 0) loopsDone_ = loops_ - 1;  // infinite loops end where the current loop ends
  Finish();
}

// Shows the value at a time counted from the beginning of the delay, without touching the counters
// or running this tween's own callbacks. It works on a finished tween, but not on an aborted one
// or on one that has no start value yet.
void Tween::Goto(float localTime) {
  if (aborted_ || !captured_) return;
  float u = std::max(0.f, localTime - delay_);
  const int loops = std::max(1, loops_);
  if (duration_ <= 0) {
    const bool back = loopType_ == LoopType::Yoyo && (loops - 1) % 2 == 1;
    Apply(EaseValue(ease_, back ? 0.f : 1.f));
    return;
  }
  // With duration 2, three loops and u = 5, index is 2 and frac 0.5. At u = 6 the floor gives 3;
  // the clamp keeps index 2 and frac becomes 1, so the exact end shows the last loop's end, not a
  // new loop's start.
  const int index = std::min(static_cast<int>(std::floor(u / duration_)), loops - 1);
  const float frac = std::clamp((u - static_cast<float>(index) * duration_) / duration_, 0.f, 1.f);
  const bool back = loopType_ == LoopType::Yoyo && index % 2 == 1;
  Apply(EaseValue(ease_, back ? 1 - frac : frac));
}

// Makes a finished tween playable again from its delay on. The captured start value and the
// resolved duration are kept.
void Tween::ResetPlay() {
  if (aborted_) return;
  elapsed_ = 0;
  loopsDone_ = 0;
  delayLeft_ = delay_;
  delayConsumed_ = false;
  started_ = false;
  killed_ = false;
}

// --- Sequence ---

bool TweenSequence::AddMember(const TweenPtr& t, const char* how) {
  if (!t) {
    LogWarning("Sequence.", how, ": no tween");
    return false;
  }
  // A sequence holding itself would recurse without end, and a tween advanced by two drivers would
  // run too fast, so only a fresh, unowned one is accepted.
  if (t.get() == this || t->nested || t->started_ || t->killed_) {
    LogWarning("Sequence.", how, ": the tween is already running or in a sequence");
    return false;
  }
  if (t->loops_ < 0) {
    LogWarning("Sequence.", how, ": endless loops inside a sequence play once");
    t->loops_ = 1;
  }
  t->nested = true;  // the manager drops it from its own list
  // Its length must be known now; a speed-based member measures from where its value is now.
  t->ResolveSpeed();
  return true;
}

// cursor_ is the end of the steps so far and lastStepStart_ the time at which Join places its
// tween. Appending 1 s, joining 2 s and appending again puts the third tween at 2. The length is
// taken before `t` is moved into the list.
SequencePtr TweenSequence::Append(TweenPtr t) {
  auto self = std::static_pointer_cast<TweenSequence>(shared_from_this());
  if (!AddMember(t, "Append")) return self;
  const float len = t->Length();
  items_.push_back({cursor_, std::move(t), nullptr});
  orderStale_ = true;
  lastStepStart_ = cursor_;
  cursor_ += len;
  return self;
}

SequencePtr TweenSequence::Join(TweenPtr t) {
  auto self = std::static_pointer_cast<TweenSequence>(shared_from_this());
  if (!AddMember(t, "Join")) return self;
  const float len = t->Length();
  items_.push_back({lastStepStart_, std::move(t), nullptr});
  orderStale_ = true;
  // Only a longer tween pushes the end out. lastStepStart_ stays, so several joins in a row start
  // together.
  cursor_ = std::max(cursor_, lastStepStart_ + len);
  return self;
}

SequencePtr TweenSequence::Insert(float atTime, TweenPtr t) {
  auto self = std::static_pointer_cast<TweenSequence>(shared_from_this());
  if (!AddMember(t, "Insert")) return self;
  atTime = std::max(0.f, atTime);
  const float len = t->Length();
  items_.push_back({atTime, std::move(t), nullptr});
  orderStale_ = true;
  // A Join after this runs beside the inserted tween, and the next Append still goes after the
  // latest end.
  lastStepStart_ = atTime;
  cursor_ = std::max(cursor_, atTime + len);
  return self;
}

SequencePtr TweenSequence::AppendInterval(float seconds) {
  // The gap counts as a step: a Join right after it starts together with the gap, not after it.
  lastStepStart_ = cursor_;
  cursor_ += std::max(0.f, seconds);
  return std::static_pointer_cast<TweenSequence>(shared_from_this());
}

SequencePtr TweenSequence::PrependInterval(float seconds) {
  seconds = std::max(0.f, seconds);
  // Refused after the start, because the length is fixed by then and steps may already have run at
  // their old times.
  if (captured_) {
    LogWarning("Sequence.PrependInterval: the sequence has started");
  } else {
    for (auto& it : items_) it.start += seconds;
    orderStale_ = true;
    lastStepStart_ += seconds;
    cursor_ += seconds;
  }
  return std::static_pointer_cast<TweenSequence>(shared_from_this());
}

SequencePtr TweenSequence::AppendCallback(Callback fn) {
  // A callback takes no time, and lastStepStart_ is left alone, so a following Join still pairs
  // with the tween before it.
  items_.push_back({cursor_, nullptr, std::move(fn)});
  orderStale_ = true;
  return std::static_pointer_cast<TweenSequence>(shared_from_this());
}

float TweenSequence::Duration() const {
  // Members are measured again, since a delay or loop count may have been changed after they were
  // added. Starting from cursor_ keeps a trailing interval in the length.
  float end = cursor_;
  for (auto& it : items_)
    if (it.tween) end = std::max(end, it.start + it.tween->Length());
  return end;
}

// Runs at the first start only, so Apply scales against one fixed length for every loop.
void TweenSequence::Begin() { duration_ = Duration(); }

TweenSequence::IndexList TweenSequence::Order() const {
  IndexList order(items_.size());
  std::iota(order.begin(), order.end(), std::size_t{0});
  // Stability matters: steps with equal starts keep the order they were added in, so a callback
  // appended before a tween runs ahead of it.
  std::stable_sort(order.begin(), order.end(),
                   [this](std::size_t a, std::size_t b) { return items_[a].start < items_[b].start; });
  return order;
}

// The returned reference may point at `spare`, so the caller must keep that alive for the whole
// walk. order_ is not rebuilt while a walk reads it, as the indices would change under that walk.
const TweenSequence::IndexList& TweenSequence::SortedOrder(IndexList& spare) {
  if (!orderStale_) return order_;
  if (seeking_ > 0) {  // rare: a step added from a callback, and a nested walk of this sequence
    spare = Order();
    return spare;
  }
  // In place, without the buffer of a stable sort: ties are broken by insertion.
  order_.resize(items_.size());
  std::iota(order_.begin(), order_.end(), std::size_t{0});
  std::sort(order_.begin(), order_.end(), [this](std::size_t a, std::size_t b) {
    return items_[a].start != items_[b].start ? items_[a].start < items_[b].start : a < b;
  });
  orderStale_ = false;
  return order_;
}

// Clamped because an overshooting ease would otherwise seek outside the sequence. In a 4 second
// sequence an eased 0.25 seeks to second 1.
void TweenSequence::Apply(float eased) { Seek(std::clamp(eased, 0.f, 1.f) * duration_); }

void TweenSequence::Seek(float t) {
  IndexList spare;
  const IndexList& order = SortedOrder(spare);
  struct Walk {  // the order stays as it is while any walk of this sequence is on the stack
    int& depth;
    explicit Walk(int& d) : depth(d) { ++depth; }
    ~Walk() { --depth; }
  } walk(seeking_);
  // Standing still counts as forward. Steps run by start time, so where two write the same value
  // the later one wins. Steps added by a callback are not in this order and wait for the next
  // walk.
  if (t >= lastTime_) {
    const float previous = lastTime_;
    for (std::size_t k = 0; k < order.size(); ++k) {
      const std::size_t idx = order[k];
      if (killed_) return;
      // Members may add steps from their callbacks: index, never hold a reference.
      if (t < items_[idx].start) continue;
      if (!items_[idx].tween) {
        if (items_[idx].done) continue;
        // Marked before the call, so a nested walk of this sequence cannot fire it again.
        // ResetItems clears the mark, which gives one call per forward play.
        items_[idx].begun = items_[idx].done = true;
        if (items_[idx].callback) {
          // By index: the call may add steps (and move the list).
          const TweenPtr keep = weak_from_this().lock();
          Callback fn = std::move(items_[idx].callback);
          items_[idx].callback = nullptr;
          fn();
          if (!items_[idx].callback) items_[idx].callback = std::move(fn);
        }
        continue;
      }
      TweenPtr tw = items_[idx].tween;
      const float start = items_[idx].start;
      if (items_[idx].done) {
        // An ease that went back (OutBack) moved us into a finished step: show it again.
        if (items_[idx].rewound && !tw->aborted_) {
          tw->Goto(std::min(t - start, tw->Length()));
          if (t - start >= tw->Length()) items_[idx].rewound = false;
        }
        continue;
      }
      // A member killed on its own counts as done, and the rest of the sequence plays on.
      if (tw->aborted_) {
        items_[idx].done = true;
        continue;
      }
      // A step first reached in mid-frame gets only the time since its start. With start 1,
      // previous 0.9 and t 1.1 it advances by 0.1; at t 1.3 it then gets 0.2.
      const float from = items_[idx].begun ? std::max(previous, start) : start;
      items_[idx].begun = true;
      if (tw->Advance(t - from)) items_[idx].done = true;
    }
  } else {
    // Going back visits later steps first, so a value shared by several steps is written last by
    // the earliest. Callbacks do not fire on the way back, and steps not yet begun are skipped
    // because they have no start value.
    for (auto it = order.rbegin(); it != order.rend(); ++it) {
      if (killed_) return;
      Item& item = items_[*it];
      if (!item.tween || !item.begun) continue;
      TweenPtr tw = item.tween;
      // Tells the forward walk to show this step again if it was already done.
      item.rewound = true;
      tw->Goto(std::clamp(t - item.start, 0.f, tw->Length()));
    }
  }
  lastTime_ = t;
}

void TweenSequence::ResetItems(bool rewind) {
  // Two moves, 0 to 5 and then 5 to 10, rewind through 5 to 0 because the later one is put back
  // first. seeking_ is raised so that order_ is not rebuilt during this loop.
  if (rewind) {
    IndexList spare;
    const IndexList& order = SortedOrder(spare);
    ++seeking_;
    for (std::size_t k = order.size(); k-- > 0;) {
      const std::size_t idx = order[k];
      if (items_[idx].tween && items_[idx].begun) items_[idx].tween->Goto(0);
    }
    --seeking_;
  }
  for (auto& item : items_) {
    item.begun = item.done = item.rewound = false;
    if (item.tween) item.tween->ResetPlay();
  }
  // Lies before any step, so the next Seek takes the forward branch even at time 0.
  lastTime_ = -1;
}

void TweenSequence::OnLoop(bool nowBackwards) {
  if (nowBackwards) return;  // the backward half replays the steps through Goto
  // A restart jumps back to the start values. A yoyo turning forward again is already there after
  // its backward loop, so only the marks and members' counters are cleared.
  ResetItems(loopType_ == LoopType::Restart);
}

void TweenSequence::OnKilled() {
  // Members are killed without completion even if the sequence was completed, since ForceEnd has
  // already run it to its end by then.
  for (std::size_t i = 0; i < items_.size(); ++i)
    if (TweenPtr tw = items_[i].tween) tw->Kill(false);
}

void TweenSequence::ResetPlay() {
  if (aborted_) return;
  Tween::ResetPlay();
  // No rewind here: an outer sequence that rewinds has already called Goto(0) on this one.
  ResetItems(false);
}

// --- Manager ---

namespace {

// True for the owner itself and for anything below it in the hierarchy. A null object belongs to
// nobody.
bool OwnedBy(const GameObject* go, const GameObject* owner) {
  for (const GameObject* p = go; p; p = p->parent())
    if (p == owner) return true;
  return false;
}

}  // namespace

// Walks into sequences: a member animating an object that goes away is killed on its own,
// and the sequence plays on without it.
void TweenManager::Collect(const TweenPtr& t, const std::function<bool(const Tween&)>& pred,
                           std::vector<TweenPtr>& out) {
  if (!t || t->killed_) return;
  // A matching sequence is taken whole, without listing its members, because killing it kills them
  // too.
  if (pred(*t)) {
    out.push_back(t);
    return;
  }
  if (!t->IsSequence()) return;
  auto* seq = static_cast<TweenSequence*>(t.get());
  for (std::size_t i = 0; i < seq->items_.size(); ++i) Collect(seq->items_[i].tween, pred, out);
}

TweenManager::~TweenManager() {
  // Objects may already be gone: kill without touching any value.
  for (auto* list : {&tweens_, &pending_})
    for (auto& t : *list)
      if (t) t->Kill(false);
}

// managed_ prevents listing a tween twice. During a step new tweens go to pending_, so they first
// advance in the next Step.
void TweenManager::Add(TweenPtr t) {
  if (!t || t->killed_ || t->nested || t->managed_) return;
  t->managed_ = true;
  (stepping_ ? pending_ : tweens_).push_back(std::move(t));
}

// Not called while stepping, because erasing would shift the indices that Step is using.
void TweenManager::Compact() {
  std::erase_if(tweens_, [](const TweenPtr& t) { return t->killed_ || t->nested; });
}

void TweenManager::Step(float dt, float unscaledDt) {
  // A Step called from a tween's callback is ignored, so one frame does not advance tweens twice.
  if (stepping_) return;
  stepping_ = true;
  const std::size_t n = tweens_.size();
  for (std::size_t i = 0; i < n; ++i) {
    TweenPtr t = tweens_[i];  // a callback may drop the last other reference
    if (t->killed_ || t->nested || t->paused_) continue;
    if (t->owner_.gone()) {  // its owner's life ended without a kill: it dies without a touch
      t->Kill(false);
      continue;
    }
    t->Advance(t->unscaled_ ? unscaledDt : dt);
  }
  stepping_ = false;
  Compact();
  // A tween made during the step may already be killed or put in a sequence by now; such ones are
  // dropped here.
  for (auto& t : pending_)
    if (!t->killed_ && !t->nested) tweens_.push_back(std::move(t));
  pending_.clear();
}

// Matches are gathered before any is killed, because Kill with completion runs callbacks that may
// add or kill tweens. The count leaves out those that an earlier completion ended.
int TweenManager::KillWhere(const std::function<bool(const Tween&)>& pred, bool complete) {
  // Matches go on top of found_ and are taken off on the way out; a completion that kills more
  // uses the slice above. No allocation once the list has grown.
  const std::size_t base = found_.size();
  for (auto* list : {&tweens_, &pending_})
    for (std::size_t i = 0; i < list->size(); ++i) Collect((*list)[i], pred, found_);
  const std::size_t end = found_.size();
  int count = 0;
  for (std::size_t i = base; i < end; ++i) {
    TweenPtr t = found_[i];  // a nested kill may grow (move) the list
    if (!t->IsActive()) continue;  // an earlier completion killed it
    t->Kill(complete);
    ++count;
  }
  found_.resize(base);
  if (!stepping_) Compact();
  return count;
}

int TweenManager::Kill(const void* target, bool complete) {
  // Null is refused because it would match the tweens launched without a target, such as delays
  // and sequences.
  if (!target) return 0;
  return KillWhere([target](const Tween& t) { return t.target() == target; }, complete);
}

int TweenManager::KillOwned(const GameObject* owner, bool complete) {
  if (!owner) return 0;
  return KillWhere([owner](const Tween& t) { return OwnedBy(t.owner(), owner); }, complete);
}

void TweenManager::KillAll(bool complete) {
  KillWhere([](const Tween&) { return true; }, complete);
}

int TweenManager::Count() const {
  int n = 0;
  for (auto* list : {&tweens_, &pending_})
    for (auto& t : *list)
      if (!t->killed_ && !t->nested) ++n;
  return n;
}

int TweenManager::SetPausedOwned(const GameObject* owner, bool paused) {
  if (!owner) return 0;
  int n = 0;
  // Only tweens in the lists are tested. A sequence is paused by its own owner, and the owners of
  // its members are not looked at.
  for (auto* list : {&tweens_, &pending_})
    for (auto& t : *list)
      if (!t->killed_ && !t->nested && OwnedBy(t->owner(), owner)) {
        t->paused_ = paused;
        ++n;
      }
  return n;
}

// Zero means something is moving now, infinity that nothing will by itself. Otherwise it is the
// shortest remaining delay in unscaled seconds: 1 second left at time scale 0.5 gives 2. Tweens
// frozen by a zero scale are skipped, which also avoids the division.
double TweenManager::SecondsToNextChange(float timeScale) const {
  double next = std::numeric_limits<double>::infinity();
  for (auto* list : {&tweens_, &pending_})
    for (auto& t : *list) {
      if (t->killed_ || t->nested || t->paused_) continue;
      const float scale = t->unscaled_ ? 1.0f : timeScale;
      if (scale <= 0) continue;
      if (t->delayConsumed_ || t->delayLeft_ <= 0) return 0;
      next = std::min(next, static_cast<double>(t->delayLeft_) / scale);
    }
  return next;
}

bool TweenManager::HasTarget(const TweenPtr& t, const void* target) {
  if (!t || t->killed_) return false;
  if (t->target() == target) return true;
  if (!t->IsSequence()) return false;
  auto* seq = static_cast<TweenSequence*>(t.get());
  for (std::size_t i = 0; i < seq->items_.size(); ++i)
    if (HasTarget(seq->items_[i].tween, target)) return true;
  return false;
}

bool TweenManager::IsTweening(const void* target) const {
  if (!target) return false;
  for (auto* list : {&tweens_, &pending_})
    for (auto& t : *list)
      if (HasTarget(t, target)) return true;
  return false;
}

// --- Value tweens ---

namespace {

float Dist(float a, float b) { return std::fabs(a - b); }
float Dist(Vec3 a, Vec3 b) { return Distance(a, b); }
// Plain distance over the four channels, so a speed-based color tween from opaque black to white
// covers about 1.73 units.
float Dist(Color a, Color b) {
  const float dr = a.r - b.r, dg = a.g - b.g, db = a.b - b.b, da = a.a - b.a;
  return std::sqrt(dr * dr + dg * dg + db * db + da * da);
}

// The ends are exact: a finished move stands exactly on its target.
template <class V>
V LerpExact(V a, V b, float e) {
  if (e == 0) return a;
  if (e == 1) return b;
  return Lerp(a, b, e);
}

// The start is read in Begin, so a move placed later in a sequence sets off from where the earlier
// one left the object. Before that, speed is measured from the live value.
template <class V>
class ValueTween : public Tween {
 public:
  mutable SmallFunction<V()> get;  // read for the distance of a speed-based tween
  SmallFunction<void(V)> set;
  V from{}, to{};

 protected:
  void Begin() override { from = get(); }
  void Apply(float e) override { set(LerpExact(from, to, e)); }
  float SpeedDistance() const override { return Dist(captured_ ? from : get(), to); }
};

// The caller gives the start value, so nothing is read at the start and Begin is not overridden.
class FloatTween : public Tween {
 public:
  float from = 0, to = 0;
  SmallFunction<void(float)> setter;

 protected:
  void Apply(float e) override { setter(LerpExact(from, to, e)); }
  float SpeedDistance() const override { return Dist(from, to); }
};

// Adds nothing to the base class: it serves for plain waits and as the dead tween that Inert
// returns.
class DelayTween : public Tween {};

// Offsets along a path of points, the first and last being zero (shake and punch).
class PathTween : public Tween {
 public:
  SmallVector<Vec3> points;
  SmallFunction<Vec3()> get;
  SmallFunction<void(Vec3)> set;
  Vec3 base{};

 protected:
  Vec3 OffsetAt(float e) const {
    if (points.size() < 2 || e <= 0 || e >= 1) return {};
    // With 11 points and e = 0.25, x is 2.5: halfway between points 2 and 3. The clamp on seg
    // keeps seg + 1 inside the list if rounding brings x to the last point.
    const float x = e * static_cast<float>(points.size() - 1);
    const std::size_t seg = std::min(static_cast<std::size_t>(x), points.size() - 2);
    return Lerp(points[seg], points[seg + 1], x - static_cast<float>(seg));
  }
  void Apply(float e) override {
    if (e <= 0 || e >= 1) {
      set(base);  // ends exactly where it started
      return;
    }
    set(base + OffsetAt(e));
  }
};

// vibrato counts segments per second, so 10 over 0.5 s gives 5. The minimum of 2 leaves at least
// one inner point to move to, and keeps the n - 1 in PunchTween from being zero.
int PathSegments(int vibrato, float duration) {
  return std::max(2, static_cast<int>(std::lround(static_cast<float>(std::max(1, vibrato)) * duration)));
}

class ShakeTween : public PathTween {
 public:
  float strength = 0, randomness = 90;
  int vibrato = 10;
  bool fadeOut = true;

 protected:
  void Begin() override {
    base = get();
    const int n = PathSegments(vibrato, duration_);
    // n segments need n + 1 points. The loop fills only the inner ones, so the first and last stay
    // zero.
    points.assign(static_cast<std::size_t>(n) + 1, Vec3{});
    Random& rng = world_->random();
    // A randomness of 0 flips each kick exactly to the opposite side, while 180 allows any
    // direction.
    const float spread = std::clamp(randomness, 0.f, 180.f);
    float angle = rng.Range(0.f, 360.f);
    for (int i = 1; i < n; ++i) {
      // Each kick goes roughly the opposite way of the last, weaker over time when fading.
      if (i > 1) angle += 180 + rng.Range(-spread, spread);
      // With strength 1 and 5 segments the fading kicks are 1, 0.8, 0.6 and 0.4.
      const float s = fadeOut ? strength * (1 - static_cast<float>(i - 1) / static_cast<float>(n)) : strength;
      const float rad = angle * 3.14159265f / 180.f;
      points[static_cast<std::size_t>(i)] = Vec3{std::cos(rad) * s, std::sin(rad) * s, 0};
    }
  }
};

class PunchTween : public PathTween {
 public:
  Vec3 punch{};
  int vibrato = 10;
  float elasticity = 1;

 protected:
  void Begin() override {
    base = get();
    const int n = PathSegments(vibrato, duration_);
    points.assign(static_cast<std::size_t>(n) + 1, Vec3{});
    const float back = std::clamp(elasticity, 0.f, 1.f);
    for (int i = 1; i < n; ++i) {
      // Odd points go along the punch and even ones back, scaled by elasticity. With 5 segments
      // and elasticity 1 the factors are 1, -0.75, 0.5 and -0.25; with elasticity 0 the even
      // points are zero and it does not swing past the base.
      const float decay = 1 - static_cast<float>(i - 1) / static_cast<float>(n - 1);
      points[static_cast<std::size_t>(i)] = punch * (decay * (i % 2 == 1 ? 1.f : -back));
    }
  }
};

class JumpTween : public Tween {
 public:
  GameObject* go = nullptr;
  Vec3 from{}, to{};
  float power = 1;
  int jumps = 1;

 protected:
  void Begin() override { from = go->position(); }
  void Apply(float e) override {
    Vec3 p = LerpExact(from, to, e);
    if (e > 0 && e < 1) {
      // Each jump is a parabola, 4f(1 - f), which is 0 at both ends and 1 in the middle. With
      // power 2 and two jumps, e = 0.25 gives f = 0.5 and lifts y by 2. The ends skip the arc, so
      // the landing is exact.
      const float u = e * static_cast<float>(jumps);
      const float f = u - std::floor(u);
      p.y += 4 * power * f * (1 - f);
    }
    go->SetPosition(p);
  }
  // The straight distance, without the arcs, sets the time of a speed-based jump.
  float SpeedDistance() const override { return Distance(captured_ ? from : go->position(), to); }
};

// Without an object the current world is used, which may be null; callers check for that.
World* WorldOf(const GameObject* go) { return go ? &go->world() : World::current(); }

// Tweens are made by the dozen every move: their memory comes from the thread's small blocks.
template <class T>
std::shared_ptr<T> MakeTween() {
  return std::allocate_shared<T>(SmallBlockAllocator<T>{});
}

// A tween that does nothing, so a call chain on a bad request goes on without a check.
TweenPtr Inert(const char* what, const char* why) {
  LogWarning(what, ": ", why);
  auto t = MakeTween<DelayTween>();
  // Killed at once and not given to a manager, so callbacks chained onto it do not run and
  // AddMember refuses it.
  t->Kill();
  return t;
}

// Adding does not start the tween: its first Step does. That leaves the caller time to chain
// setters. Without a world it is killed but still returned, so the chain holds.
template <class T>
std::shared_ptr<T> Launch(std::shared_ptr<T> t, GameObject* owner, const void* target, float duration) {
  World* w = WorldOf(owner);
  t->Init(w, owner, target, duration);
  if (w) w->tweens().Add(t);
  else t->Kill();
  return t;
}

template <class V>
TweenPtr MakeValue(const char* what, GameObject* owner, const void* target, V to, float duration,
                   SmallFunction<V()> get, SmallFunction<void(V)> set) {
  if (!owner) return Inert(what, "no object");
  auto t = MakeTween<ValueTween<V>>();
  t->to = to;
  t->get = std::move(get);
  t->set = std::move(set);
  return Launch(t, owner, target, duration);
}

float ParentRotation(const GameObject* go) { return go->parent() ? go->parent()->rotation() : 0.f; }

}  // namespace

TweenPtr DOMove(GameObject* go, Vec3 to, float duration) {
  // `go` is owner, target and a raw pointer in both lambdas, so these may run only while it lives.
  // Step checks the owner before it advances a tween.
  return MakeValue<Vec3>("DOMove", go, go, to, duration, [go] { return go->position(); },
                         [go](Vec3 v) { go->SetPosition(v); });
}

TweenPtr DOMoveX(GameObject* go, float to, float duration) {
  return MakeValue<float>("DOMoveX", go, go, to, duration, [go] { return go->position().x; },
                          [go](float v) {
                            // The position is read afresh on each write, so y and z changed by
                            // others are kept and DOMoveX can run beside DOMoveY.
                            Vec3 p = go->position();
                            p.x = v;
                            go->SetPosition(p);
                          });
}

TweenPtr DOMoveY(GameObject* go, float to, float duration) {
  return MakeValue<float>("DOMoveY", go, go, to, duration, [go] { return go->position().y; },
                          [go](float v) {
                            Vec3 p = go->position();
                            p.y = v;
                            go->SetPosition(p);
                          });
}

TweenPtr DOLocalMove(GameObject* go, Vec3 to, float duration) {
  return MakeValue<Vec3>("DOLocalMove", go, go, to, duration, [go] { return go->localPosition; },
                         [go](Vec3 v) { go->localPosition = v; });
}

TweenPtr DOLocalMoveX(GameObject* go, float to, float duration) {
  return MakeValue<float>("DOLocalMoveX", go, go, to, duration, [go] { return go->localPosition.x; },
                          [go](float v) { go->localPosition.x = v; });
}

TweenPtr DOLocalMoveY(GameObject* go, float to, float duration) {
  return MakeValue<float>("DOLocalMoveY", go, go, to, duration, [go] { return go->localPosition.y; },
                          [go](float v) { go->localPosition.y = v; });
}

TweenPtr DOScale(GameObject* go, Vec3 to, float duration) {
  return MakeValue<Vec3>("DOScale", go, go, to, duration, [go] { return go->localScale; },
                         [go](Vec3 v) { go->localScale = v; });
}

TweenPtr DOScale(GameObject* go, float to, float duration) { return DOScale(go, Vec3{to, to, to}, duration); }

// Angles are tweened as numbers: 360 from 0 is one full turn.
TweenPtr DORotate(GameObject* go, float toDegrees, float duration) {
  // The parent's rotation is taken off at each write, so the world angle is met even while the
  // parent turns: 90 under a parent at 30 is stored as 60.
  return MakeValue<float>("DORotate", go, go, toDegrees, duration, [go] { return go->rotation(); },
                          [go](float v) { go->localRotation = v - ParentRotation(go); });
}

TweenPtr DOLocalRotate(GameObject* go, float toDegrees, float duration) {
  return MakeValue<float>("DOLocalRotate", go, go, toDegrees, duration, [go] { return go->localRotation; },
                          [go](float v) { go->localRotation = v; });
}

TweenPtr DOFade(SpriteRenderer* r, float toAlpha, float duration) {
  if (!r) return Inert("DOFade", "no sprite");
  // The target is the renderer, not its object, so DOKill on the object leaves the fade running.
  // KillOwned with that object does reach it.
  return MakeValue<float>("DOFade", r->gameObject, r, toAlpha, duration, [r] { return r->color.a; },
                          [r](float v) { r->color.a = v; });
}

TweenPtr DOColor(SpriteRenderer* r, Color to, float duration) {
  if (!r) return Inert("DOColor", "no sprite");
  return MakeValue<Color>("DOColor", r->gameObject, r, to, duration, [r] { return r->color; },
                          [r](Color v) { r->color = v; });
}

TweenPtr DOFade(Image* img, float toAlpha, float duration) {
  if (!img) return Inert("DOFade", "no image");
  return MakeValue<float>("DOFade", img->gameObject, img, toAlpha, duration, [img] { return img->color.a; },
                          [img](float v) { img->color.a = v; });
}

TweenPtr DOColor(Image* img, Color to, float duration) {
  if (!img) return Inert("DOColor", "no image");
  return MakeValue<Color>("DOColor", img->gameObject, img, to, duration, [img] { return img->color; },
                          [img](Color v) { img->color = v; });
}

TweenPtr DOFillAmount(Image* img, float to, float duration) {
  if (!img) return Inert("DOFillAmount", "no image");
  return MakeValue<float>("DOFillAmount", img->gameObject, img, std::clamp(to, 0.f, 1.f), duration,
                          [img] { return img->fillAmount; }, [img](float v) { img->fillAmount = v; });
}

TweenPtr DOFade(TextRenderer* t, float toAlpha, float duration) {
  if (!t) return Inert("DOFade", "no text");
  return MakeValue<float>("DOFade", t->gameObject, t, toAlpha, duration, [t] { return t->color.a; },
                          [t](float v) { t->color.a = v; });
}

TweenPtr DOFloat(GameObject* owner, float from, float to, float duration, SmallFunction<void(float)> setter) {
  if (!setter) return Inert("DOFloat", "no setter");
  if (!WorldOf(owner)) return Inert("DOFloat", "no world");
  auto t = MakeTween<FloatTween>();
  t->from = from;
  t->to = to;
  t->setter = std::move(setter);
  // There is no target, so killing by pointer needs SetTarget first; a kill by owner works when an
  // owner was given.
  return Launch(t, owner, nullptr, duration);
}

TweenPtr DOShakePosition(GameObject* go, float duration, float strength, int vibrato, float randomness,
                         bool fadeOut) {
  if (!go) return Inert("DOShakePosition", "no object");
  auto t = MakeTween<ShakeTween>();
  t->strength = strength;
  t->vibrato = vibrato;
  t->randomness = randomness;
  t->fadeOut = fadeOut;
  // Around the local position, so a shaking child follows a moving parent.
  t->get = [go] { return go->localPosition; };
  t->set = [go](Vec3 v) { go->localPosition = v; };
  // Linear spaces the points evenly in time. The caller can still chain another ease.
  t->SetEase(Ease::Linear);
  return Launch(t, go, go, duration);
}

TweenPtr DOPunchScale(GameObject* go, Vec3 punch, float duration, int vibrato, float elasticity) {
  if (!go) return Inert("DOPunchScale", "no object");
  auto t = MakeTween<PunchTween>();
  t->punch = punch;
  t->vibrato = vibrato;
  t->elasticity = elasticity;
  t->get = [go] { return go->localScale; };
  t->set = [go](Vec3 v) { go->localScale = v; };
  t->SetEase(Ease::Linear);
  return Launch(t, go, go, duration);
}

TweenPtr DOPunchPosition(GameObject* go, Vec3 punch, float duration, int vibrato, float elasticity) {
  if (!go) return Inert("DOPunchPosition", "no object");
  auto t = MakeTween<PunchTween>();
  t->punch = punch;
  t->vibrato = vibrato;
  t->elasticity = elasticity;
  t->get = [go] { return go->localPosition; };
  t->set = [go](Vec3 v) { go->localPosition = v; };
  t->SetEase(Ease::Linear);
  return Launch(t, go, go, duration);
}

TweenPtr DOJump(GameObject* go, Vec3 to, float jumpPower, int numJumps, float duration) {
  if (!go) return Inert("DOJump", "no object");
  auto t = MakeTween<JumpTween>();
  t->go = go;
  t->to = to;
  t->power = jumpPower;
  t->jumps = std::max(1, numJumps);
  t->SetEase(Ease::Linear);
  return Launch(t, go, go, duration);
}

TweenPtr DODelay(GameObject* owner, float seconds) {
  if (!WorldOf(owner)) return Inert("DODelay", "no world");
  // The wait is the tween's duration, not its delay, so onStart_ runs at the beginning and
  // onComplete_ after the seconds have passed.
  return Launch(MakeTween<DelayTween>(), owner, nullptr, seconds);
}

SequencePtr Sequence(GameObject* owner) {
  auto s = MakeTween<TweenSequence>();
  // Linear keeps the sequence's time equal to real time, so members run at their own pace.
  s->SetEase(Ease::Linear);
  if (!WorldOf(owner)) {
    LogWarning("Sequence: no world");
    s->Kill();
    return s;
  }
  // The length is 0 only until Begin measures the steps, so they should be added before the
  // manager's next Step; an empty sequence finishes there at once.
  return Launch(s, owner, nullptr, 0);
}

int DOKill(GameObject* go, bool complete) {
  if (!go) return 0;
  return go->world().tweens().Kill(go, complete);
}

int DOKill(const void* target, bool complete) {
  // A bare pointer does not tell its world, so only the current one is searched, unlike the
  // overload for objects.
  World* w = World::current();
  return w ? w->tweens().Kill(target, complete) : 0;
}

}  // namespace eng
