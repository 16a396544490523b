/*
 * Keeps the coroutines of one world in a list sorted by id and takes each from its start to the
 * destruction of its frame. A new routine is appended and run at once to its first wait; Step
 * later resumes those whose wait is over, and a finished child hands control back to its parent.
 * Game code run by a resume, a condition or a frame's destructor may re-enter the scheduler and
 * make the list grow, so entries are found again by id afterwards. Stopping marks an entry dead,
 * and Step erases it at its end, so indexes hold until then.
 */
#include "engine/RoutineScheduler.h"

#include <algorithm>
#include <limits>
#include <string>
#include <utility>

#include "engine/GameObject.h"
#include "engine/Log.h"
#include "engine/World.h"

namespace eng {

// Binary search, which relies on ids being appended in growing order. With ids 3, 7 and 9, looking
// for 7 gives 1, while looking for 8 lands on 9 and gives -1.
int RoutineScheduler::Find(std::uint64_t id) const {
  auto it = std::lower_bound(entries_.begin(), entries_.end(), id,
                             [](const Entry& e, std::uint64_t v) { return e.id < v; });
  if (it == entries_.end() || it->id != id) return -1;
  return static_cast<int>(it - entries_.begin());
}

bool RoutineScheduler::IsRunningNow(std::uint64_t id) const {
  return std::find(running_.begin(), running_.end(), id) != running_.end();
}

void RoutineScheduler::MarkDead(Entry& e) {
  // Without this return a second call would lower the owner's routineCount_ twice, and StopAllOf,
  // which trusts that count, would end too early.
  if (e.dead) return;
  e.dead = true;
  if (Behaviour* o = e.owner.Get()) --o->routineCount_;
}

RoutineHandle RoutineScheduler::Start(Routine routine, Behaviour* owner) {
  // A refused routine is still held by the parameter, whose destructor frees its frame.
  if (!routine.valid() || world_.tearingDown()) return {};
  if (owner && (!owner->gameObject || !owner->gameObject->activeInHierarchy())) {
    LogWarning("StartCoroutine: '", owner->gameObject ? owner->gameObject->name : std::string("?"),
               "' is inactive; the routine does not run");
    return {};
  }
  Routine::Handle h = routine.Release();
  const std::uint64_t id = world_.NextId();
  h.promise().world = &world_;
  h.promise().id = id;
  entries_.push_back(Entry{id, h, Ref<Behaviour>(owner), 0, false});
  if (owner) ++owner->routineCount_;
  // The entry is listed and counted first, because the routine may end, or stop itself, within
  // this call. The handle returned may thus name a routine that is already over.
  Resume(entries_.size() - 1);
  return RoutineHandle{id};
}

// Takes over the child's frame on every path: it is destroyed here or put in an entry. True leaves
// the parent suspended, false lets it run on.
bool RoutineScheduler::AwaitChild(Routine::Handle parent, Routine::Handle child) {
  const std::uint64_t pid = parent.promise().id;
  int pidx = Find(pid);
  if (pidx < 0 || world_.tearingDown()) {
    child.destroy();
    return false;
  }
  if (entries_[pidx].dead) {  // stopped while running: suspend, and be destroyed
    child.destroy();
    return true;
  }
  const Ref<Behaviour> owner = entries_[pidx].owner;
  const std::uint64_t id = world_.NextId();
  child.promise().world = &world_;
  child.promise().id = id;
  // Refers into the parent's frame, not into entries_, so the push_back below cannot move it. The
  // frame outlives the child's first run because a running routine is never destroyed by StopById.
  auto& pp = parent.promise();
  pp.waitKind = WaitKind::Child;
  pp.childId = id;
  pp.waitFrame = world_.clock.frameCount;
  entries_.push_back(Entry{id, child, owner, pid, false});
  if (Behaviour* o = owner.Get()) ++o->routineCount_;
  Resume(entries_.size() - 1);
  const int cidx = Find(id);
  if (cidx >= 0 && !entries_[cidx].dead) return true;
  pidx = Find(pid);
  // The child may have stopped its parent. Staying suspended lets the parent's own Resume destroy
  // the frame.
  if (pidx < 0 || entries_[pidx].dead) return true;
  pp.waitKind = WaitKind::None;
  pp.childId = 0;
  return false;  // the child ended at once: go on without a frame of delay
}

void RoutineScheduler::Resume(std::size_t index) {
  if (index >= entries_.size()) return;
  Entry& e = entries_[index];
  if (e.dead || !e.h) return;
  // Copied because the routine may start others, and the growing vector would leave e dangling.
  const std::uint64_t id = e.id;
  const Routine::Handle h = e.h;
  h.promise().waitKind = WaitKind::None;
  h.promise().condition = nullptr;
  // While the id is listed here, StopById leaves the frame alone: destroying a coroutine that is
  // not suspended is undefined.
  running_.push_back(id);
  h.resume();
  running_.pop_back();
  const int idx = Find(id);
  if (idx < 0) return;
  if (entries_[idx].dead) {
    DestroyFrame(id);  // stopped while it ran: its frame goes now that it is suspended
    return;
  }
  if (h.done()) Finish(id);
}

void RoutineScheduler::DestroyFrame(std::uint64_t id) {
  const int idx = Find(id);
  if (idx < 0) return;
  // The entry gives up its handle before the destroy, so a destructor that comes back here finds
  // none and cannot free the frame twice.
  Routine::Handle h = std::exchange(entries_[idx].h, {});
  if (h) h.destroy();  // may run destructors of its locals, which may touch the routine list
}

void RoutineScheduler::Finish(std::uint64_t id) {
  const int idx = Find(id);
  if (idx < 0) return;
  const std::uint64_t parentId = entries_[idx].parentId;
  MarkDead(entries_[idx]);
  DestroyFrame(id);
  if (!parentId) return;
  const int pidx = Find(parentId);
  if (pidx < 0 || entries_[pidx].dead || !entries_[pidx].h) return;
  const auto& pp = entries_[pidx].h.promise();
  if (pp.waitKind != WaitKind::Child || pp.childId != id) return;
  if (IsRunningNow(parentId)) return;  // the parent is starting this child right now; AwaitChild lets it go on
  // The parent goes on in the same step, so nested awaits unwind without losing a frame per level.
  Resume(static_cast<std::size_t>(pidx));
}

void RoutineScheduler::StopById(std::uint64_t id) {
  const int idx = Find(id);
  if (idx < 0 || entries_[idx].dead) return;
  MarkDead(entries_[idx]);
  const Routine::Handle h = entries_[idx].h;
  const std::uint64_t parentId = entries_[idx].parentId;
  // Read before DestroyFrame, since the promise lives in the frame.
  const std::uint64_t childId = (h && h.promise().waitKind == WaitKind::Child) ? h.promise().childId : 0;
  if (!IsRunningNow(id)) DestroyFrame(id);
  if (childId) StopById(childId);
  if (parentId) {
    // A child stopped on its own: its parent goes on in the next frame.
    const int pidx = Find(parentId);
    if (pidx >= 0 && !entries_[pidx].dead && entries_[pidx].h) {
      auto& pp = entries_[pidx].h.promise();
      if (pp.waitKind == WaitKind::Child && pp.childId == id) {
        pp.waitKind = WaitKind::Frame;
        pp.waitFrame = world_.clock.frameCount;
      }
    }
  }
}

void RoutineScheduler::Stop(RoutineHandle handle) {
  if (handle) StopById(handle.id);
}

void RoutineScheduler::StopAllOf(Behaviour* owner) {
  if (owner && owner->routineCount_ <= 0) return;
  const Ref<Behaviour> key(owner);
  // The size is read on each pass, so routines started by destructors during the loop are reached
  // too. A null owner has no count to end the loop early.
  for (std::size_t i = 0; i < entries_.size(); ++i) {
    if (entries_[i].owner == key && !entries_[i].dead) StopById(entries_[i].id);
    if (owner && owner->routineCount_ <= 0) break;
  }
}

bool RoutineScheduler::IsRunning(RoutineHandle handle) const {
  if (!handle) return false;
  const int idx = Find(handle.id);
  return idx >= 0 && !entries_[idx].dead;
}

int RoutineScheduler::Count() const {
  int n = 0;
  for (const auto& e : entries_) n += e.dead ? 0 : 1;
  return n;
}

bool RoutineScheduler::IsDue(const Routine::promise_type& p) const {
  const GameClock& clock = world_.clock;
  // Holds for every kind of wait: one begun in frame 20 can pass in frame 21 at the earliest, even
  // with zero seconds.
  if (p.waitFrame >= clock.frameCount) return false;
  switch (p.waitKind) {
    case WaitKind::Seconds: return clock.time + World::kWaitSlack >= p.resumeAt;
    case WaitKind::RealSeconds: return clock.unscaledTime + World::kWaitSlack >= p.resumeAt;
    case WaitKind::Frame: return true;
    case WaitKind::Condition: return !p.condition || p.condition();
    // Not due by itself: Finish resumes the parent, or StopById turns its wait into a Frame wait.
    case WaitKind::Child:
    case WaitKind::None: return false;
  }
  return false;
}

double RoutineScheduler::SecondsToNextResume(float timeScale) const {
  const GameClock& clock = world_.clock;
  double next = std::numeric_limits<double>::infinity();
  for (const Entry& e : entries_) {
    if (e.dead || !e.h) continue;
    const auto& p = e.h.promise();
    switch (p.waitKind) {
      case WaitKind::Frame:
      case WaitKind::Condition: return 0;
      case WaitKind::Seconds:
        // Game time is turned into real time: a wait ending at 12, with the clock at 10 and a
        // timeScale of 0.5, is 4 real seconds away.
        if (timeScale > 0) next = std::min(next, (p.resumeAt - clock.time) / timeScale);
        break;
      case WaitKind::RealSeconds: next = std::min(next, p.resumeAt - clock.unscaledTime); break;
      case WaitKind::Child:
      case WaitKind::None: break;
    }
  }
  // An overdue wait gives a negative difference, reported as 0.
  return std::max(0.0, next);
}

void RoutineScheduler::Step() {
  if (entries_.empty()) return;
  // Routines started during this step already ran to their first wait: only the earlier ones.
  const std::size_t n = entries_.size();
  for (std::size_t i = 0; i < n; ++i) {
    if (entries_[i].dead || !entries_[i].h) continue;
    if (entries_[i].owner.gone()) {  // its owner's life ended without stopping it: never resumed
      StopById(entries_[i].id);
      continue;
    }
    auto& p = entries_[i].h.promise();
    if (p.waitKind == WaitKind::Condition && p.waitFrame < world_.clock.frameCount && p.condition) {
      // The test is game code: it may stop this very routine, whose frame holds the test.
      const std::uint64_t id = entries_[i].id;
      running_.push_back(id);
      const bool passed = p.condition();
      running_.pop_back();
      if (entries_[i].dead) {
        DestroyFrame(id);
        continue;
      }
      if (!passed) continue;
    } else if (!IsDue(p)) {
      continue;
    }
    Resume(i);
  }
  // A dead entry that still holds its frame is kept, so the handle is not lost before the frame is
  // destroyed.
  std::erase_if(entries_, [](const Entry& e) { return e.dead && !e.h; });
}

void RoutineScheduler::DestroyAll() {
  // Destructors of the frames' locals may reach the scheduler again: they find it empty.
  std::vector<Entry> entries = std::move(entries_);
  // A moved-from vector is valid but not guaranteed empty.
  entries_.clear();
  for (auto& e : entries) {
    if (!e.h) continue;
    Routine::Handle h = std::exchange(e.h, {});
    // Destroying a parent does not free its child, as ChildAwaiter holds a bare handle; each frame
    // goes through its own entry.
    h.destroy();
  }
}

}  // namespace eng
