#pragma once
// The routines of one world: started by behaviours (or by the world), resumed in step 5 of the
// frame in the order they were started. The rules of the waits are at the top of World.h.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "engine/Ref.h"
#include "engine/Routine.h"

namespace eng {

class Behaviour;
class World;

class RoutineScheduler {
 public:
  explicit RoutineScheduler(World& world) : world_(world) {}
  RoutineScheduler(const RoutineScheduler&) = delete;
  RoutineScheduler& operator=(const RoutineScheduler&) = delete;

  // Runs the routine up to its first wait, at once. owner may be null.
  RoutineHandle Start(Routine routine, Behaviour* owner);
  void Stop(RoutineHandle handle);
  void StopAllOf(Behaviour* owner);
  bool IsRunning(RoutineHandle handle) const;
  int Count() const;
  // co_await of a child routine: registers and starts it; false when it already ended.
  bool AwaitChild(Routine::Handle parent, Routine::Handle child);
  // Resumes every routine (started before this step) whose wait is over.
  void Step();
  // Real seconds until a routine may resume: 0 when one waits for a frame or a condition (tested
  // every frame), else the nearest timed wait's end (game waits at `timeScale`; none pass at 0);
  // infinity when none waits.
  double SecondsToNextResume(float timeScale) const;
  // The world's end: every frame destroyed, none resumed.
  void DestroyAll();

 private:
  struct Entry {
    std::uint64_t id = 0;
    Routine::Handle h{};
    Ref<Behaviour> owner;  // empty for the world's own routines
    std::uint64_t parentId = 0;  // set for a routine awaited by another one
    bool dead = false;           // stopped or finished; removed at the end of the step
  };
  void Resume(std::size_t index);
  void Finish(std::uint64_t id);
  void DestroyFrame(std::uint64_t id);
  int Find(std::uint64_t id) const;
  void StopById(std::uint64_t id);
  void MarkDead(Entry& e);
  bool IsDue(const Routine::promise_type& p) const;
  bool IsRunningNow(std::uint64_t id) const;

  World& world_;
  std::vector<Entry> entries_;       // sorted by id: appended with growing ids, removed in place
  std::vector<std::uint64_t> running_;  // routines inside resume(), innermost last
};

}  // namespace eng
