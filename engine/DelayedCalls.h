#pragma once
// The delayed calls of one world, named or plain, run in step 4 of the frame in the order of their
// due time (then of scheduling). A call scheduled in frame F never runs in F (see World.h).
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/Callback.h"
#include "engine/Ref.h"

namespace eng {

class Behaviour;
class World;

class DelayedCalls {
 public:
  explicit DelayedCalls(World& world) : world_(world) {}
  DelayedCalls(const DelayedCalls&) = delete;
  DelayedCalls& operator=(const DelayedCalls&) = delete;

  // A named call replaces the owner's earlier call of that name; an empty name is a plain call,
  // which never replaces another. owner may be null.
  void Schedule(Behaviour* owner, std::string_view name, float seconds, Callback fn);
  void Cancel(Behaviour* owner, std::string_view name);  // an empty name cancels nothing
  void CancelAllOf(Behaviour* owner);
  bool IsScheduled(const Behaviour* owner, std::string_view name) const;  // empty name: any
  int Count() const;
  // Runs the calls that are due.
  void Step();
  // Game seconds until the next call is due (0: due now; infinity: none waits).
  double SecondsToNextDue() const;
  // The world's end: every call dropped, none run.
  void Clear();

 private:
  struct Entry {
    Ref<Behaviour> owner;  // empty for the world's own calls
    const std::string* name;  // one of names_; empty: a plain delayed call
    double dueAt = 0;
    std::uint64_t seq = 0;
    std::uint64_t frame = 0;  // frame it was scheduled in: never runs in that frame
    Callback fn;
    bool dead = false;
  };
  void MarkDead(Entry& e);
  // The names calls were scheduled under, each kept once: an entry points at its name, so
  // scheduling a named call again does not copy the name.
  const std::string* Intern(std::string_view name);
  std::vector<std::unique_ptr<std::string>> names_;

  World& world_;
  std::vector<Entry> waiting_;
  std::vector<Entry> due_;  // the calls of the step running now; a cancel marks them dead
  std::uint64_t lastSeq_ = 0;
};

}  // namespace eng
