/*
 * Suspends a routine by recording in its promise what it waits for; nothing here resumes it. The
 * timed, frame and condition waits start with BeginWait and then add their own detail, while a
 * child routine is handed to the world.
 */
#include "engine/Routine.h"

#include <algorithm>

#include "engine/World.h"

namespace eng {

namespace {

// Call it before setting a condition, because it clears the one left by the previous wait.
void BeginWait(Routine::Handle h, WaitKind kind) {
  auto& p = h.promise();
  p.waitKind = kind;
  p.waitFrame = p.world ? p.world->frameCount() : 0;
  p.condition = nullptr;
  p.childId = 0;
}

}  // namespace

bool Routine::ChildAwaiter::await_suspend(Handle parent) {
  World* w = parent.promise().world;
  if (!w) {  // not run by a world: nothing can resume the child
    child.destroy();
    child = {};
    // False means the parent does not suspend and runs straight on.
    return false;
  }
  const Handle c = std::exchange(child, {});
  return w->AwaitChild(parent, c);
}

void WaitForSeconds::await_suspend(Routine::Handle h) const {
  BeginWait(h, WaitKind::Seconds);
  auto& p = h.promise();
  // A negative wait counts as zero.
  p.resumeAt = (p.world ? p.world->clock.time : 0) + std::max(0.0f, seconds);
}

void WaitForSecondsRealtime::await_suspend(Routine::Handle h) const {
  BeginWait(h, WaitKind::RealSeconds);
  auto& p = h.promise();
  p.resumeAt = (p.world ? p.world->clock.unscaledTime : 0) + std::max(0.0f, seconds);
}

void NextFrame::await_suspend(Routine::Handle h) const { BeginWait(h, WaitKind::Frame); }

void WaitUntil::await_suspend(Routine::Handle h) {
  BeginWait(h, WaitKind::Condition);
  h.promise().condition = std::move(condition);
}

void WaitWhile::await_suspend(Routine::Handle h) {
  BeginWait(h, WaitKind::Condition);
  // Stored negated, so both condition waits end on true.
  h.promise().condition = [c = std::move(condition)] { return !c(); };
}

}  // namespace eng
