/*
 * Keeps callbacks that wait on the world's game clock and runs them by due time. Schedule adds
 * entries to waiting_; Step moves the due ones to due_, sorts them and runs them one by one.
 * Cancelling only marks an entry dead, in either list, so a running callback can cancel a later
 * one of the same step. Schedule raises and MarkDead lowers the owner's invokeCount_, which lets a
 * search for an owner without calls end at once.
 */
#include "engine/DelayedCalls.h"

#include <algorithm>
#include <limits>
#include <utility>

#include "engine/GameObject.h"
#include "engine/Log.h"
#include "engine/World.h"

namespace eng {

// The first check keeps a repeated cancel from lowering the owner's count twice.
void DelayedCalls::MarkDead(Entry& e) {
  if (e.dead) return;
  e.dead = true;
  if (Behaviour* o = e.owner.Get()) --o->invokeCount_;
}

// Each string has its own allocation, so the returned pointer stays valid when names_ grows.
const std::string* DelayedCalls::Intern(std::string_view name) {
  for (const auto& n : names_)
    if (*n == name) return n.get();
  names_.push_back(std::make_unique<std::string>(name));
  return names_.back().get();
}

void DelayedCalls::Schedule(Behaviour* owner, std::string_view name, float seconds, Callback fn) {
  if (!fn || world_.tearingDown()) return;
  if (owner && (!owner->gameObject || !owner->gameObject->activeInHierarchy())) {
    LogWarning("Invoke '", name, "': '", owner->gameObject ? owner->gameObject->name : std::string("?"),
               "' is inactive; not scheduled");
    return;
  }
  // Must come before the new entry is added, or it would cancel that one as well.
  if (!name.empty()) Cancel(owner, name);
  const GameClock& clock = world_.clock;
  // A negative delay counts as zero. The stored frame number makes even a zero delay wait for a
  // later frame.
  waiting_.push_back(Entry{Ref<Behaviour>(owner), Intern(name), clock.time + std::max(0.0f, seconds), ++lastSeq_,
                           clock.frameCount, std::move(fn), false});
  if (owner) ++owner->invokeCount_;
}

void DelayedCalls::Cancel(Behaviour* owner, std::string_view name) {
  if (name.empty() || (owner && owner->invokeCount_ <= 0)) return;
  const Ref<Behaviour> key(owner);
  for (auto* list : {&waiting_, &due_})
    for (auto& e : *list)
      if (!e.dead && e.owner == key && *e.name == name) MarkDead(e);
}

void DelayedCalls::CancelAllOf(Behaviour* owner) {
  if (owner && owner->invokeCount_ <= 0) return;
  const Ref<Behaviour> key(owner);
  for (auto* list : {&waiting_, &due_})
    for (auto& e : *list)
      if (!e.dead && e.owner == key) MarkDead(e);
}

bool DelayedCalls::IsScheduled(const Behaviour* owner, std::string_view name) const {
  if (owner && owner->invokeCount_ <= 0) return false;
  const Ref<Behaviour> key(const_cast<Behaviour*>(owner));  // compared, never written through
  for (const auto* list : {&waiting_, &due_})
    for (const auto& e : *list)
      if (!e.dead && e.owner == key && (name.empty() || *e.name == name)) return true;
  return false;
}

// Dead entries stay in the lists until Step drops them, so the list sizes would count too many.
int DelayedCalls::Count() const {
  int n = 0;
  for (const auto* list : {&waiting_, &due_})
    for (const auto& e : *list) n += e.dead ? 0 : 1;
  return n;
}

void DelayedCalls::Step() {
  if (waiting_.empty()) return;
  const double now = world_.clock.time + World::kWaitSlack;
  const std::uint64_t frame = world_.clock.frameCount;
  std::size_t keep = 0;
  for (std::size_t i = 0; i < waiting_.size(); ++i) {
    Entry& e = waiting_[i];
    if (e.dead) continue;
    // Entries that stay are packed to the front in their order. With [dead, due, later], the first
    // is skipped, the second goes to due_, the third moves to slot 0, and the resize leaves one.
    if (e.frame < frame && e.dueAt <= now) due_.push_back(std::move(e));
    else if (keep != i) waiting_[keep++] = std::move(e);
    else ++keep;
  }
  waiting_.resize(keep);
  if (due_.empty()) return;
  // Scheduling numbers are unique, so this order is total: a plain sort gives what a stable one
  // would, without the stable sort's buffer on every frame with a due call.
  auto before = [](const Entry& a, const Entry& b) { return a.dueAt != b.dueAt ? a.dueAt < b.dueAt : a.seq < b.seq; };
  if (!std::is_sorted(due_.begin(), due_.end(), before)) std::sort(due_.begin(), due_.end(), before);
  // Calls scheduled meanwhile go to waiting_; a cancel marks entries here dead.
  for (std::size_t i = 0; i < due_.size(); ++i) {
    if (due_[i].dead) continue;
    const bool ownerGone = due_[i].owner.gone();  // its owner's life ended without a cancel
    // Marked before it runs, so the callback no longer finds itself scheduled and can schedule the
    // same name again.
    MarkDead(due_[i]);
    if (ownerGone) continue;
    // Moved to a local so that the callback outlives its entry if it calls Clear(), which empties
    // due_.
    Callback fn = std::move(due_[i].fn);
    fn();
  }
  due_.clear();
}

double DelayedCalls::SecondsToNextDue() const {
  double next = std::numeric_limits<double>::infinity();
  for (const Entry& e : waiting_)
    if (!e.dead) next = std::min(next, e.dueAt - world_.clock.time);
  // An overdue call gives 0: due at 2.0 with the clock at 2.5 is -0.5 before the clamp.
  return std::max(0.0, next);
}

void DelayedCalls::Clear() {
  waiting_.clear();
  due_.clear();
}

}  // namespace eng
