#pragma once
// Routines: C++20 coroutines owned by a behaviour and resumed by the world, once per frame.
//
//   eng::Routine BlockBase::MoveDownCrt(std::vector<eng::Vec3> points) {
//     co_await eng::WaitForSeconds(0.1f);   // a wait of 0 resumes on the next frame
//     co_await eng::NextFrame();
//     co_await eng::WaitUntil([this] { return !isMoving; });
//     co_await OtherCrt();                   // runs another routine to its end
//   }
//   mvDownCrt = StartCoroutine(MoveDownCrt(points));
//
// A routine is stopped with its handle, with all routines of its owner, when its owner's object
// is deactivated, returned to the pool or destroyed. A stopped routine's frame is destroyed, so
// its locals are released; it never resumes again.
#include <coroutine>
#include <cstdint>
#include <exception>
#include <functional>
#include <type_traits>
#include <utility>

#include "engine/SmallBlocks.h"

namespace eng {

class World;

struct RoutineHandle {
  std::uint64_t id = 0;
  explicit operator bool() const { return id != 0; }
  bool operator==(const RoutineHandle&) const = default;
};

enum class WaitKind { None, Seconds, RealSeconds, Frame, Condition, Child };

class Routine {
 public:
  struct promise_type {
    World* world = nullptr;
    std::uint64_t id = 0;
    WaitKind waitKind = WaitKind::None;
    double resumeAt = 0;         // game (or real) time at which a timed wait ends
    std::uint64_t waitFrame = 0; // frame in which the wait began: never resumes in that frame
    std::function<bool()> condition;
    std::uint64_t childId = 0;

    Routine get_return_object() { return Routine(std::coroutine_handle<promise_type>::from_promise(*this)); }
    std::suspend_always initial_suspend() noexcept { return {}; }
    std::suspend_always final_suspend() noexcept { return {}; }
    void return_void() {}
    void unhandled_exception() { std::terminate(); }
    // Frames come and go with every fall and clear: they live in the thread's small blocks.
    static void* operator new(std::size_t bytes) { return AllocateSmall(bytes); }
    static void operator delete(void* p, std::size_t bytes) noexcept { FreeSmall(p, bytes); }
  };
  using Handle = std::coroutine_handle<promise_type>;

  Routine() = default;
  explicit Routine(Handle h) : h_(h) {}
  Routine(Routine&& o) noexcept : h_(std::exchange(o.h_, {})) {}
  Routine& operator=(Routine&& o) noexcept {
    if (this != &o) {
      if (h_) h_.destroy();
      h_ = std::exchange(o.h_, {});
    }
    return *this;
  }
  Routine(const Routine&) = delete;
  Routine& operator=(const Routine&) = delete;
  ~Routine() {
    if (h_) h_.destroy();
  }
  Handle Release() { return std::exchange(h_, {}); }
  bool valid() const { return static_cast<bool>(h_); }

  // co_await of a routine inside another: the inner one runs (owned by the same behaviour) and the
  // outer one goes on when it has ended.
  struct ChildAwaiter {
    Handle child;
    bool await_ready() const noexcept { return !child; }
    bool await_suspend(Handle parent);
    void await_resume() const noexcept {}
  };
  ChildAwaiter operator co_await() && { return ChildAwaiter{Release()}; }

 private:
  Handle h_{};
};

// Awaitables.
struct WaitForSeconds {
  float seconds;
  explicit WaitForSeconds(float s) : seconds(s) {}
  bool await_ready() const noexcept { return false; }
  void await_suspend(Routine::Handle h) const;
  void await_resume() const noexcept {}
};
// Real (unscaled) seconds.
struct WaitForSecondsRealtime {
  float seconds;
  explicit WaitForSecondsRealtime(float s) : seconds(s) {}
  bool await_ready() const noexcept { return false; }
  void await_suspend(Routine::Handle h) const;
  void await_resume() const noexcept {}
};
struct NextFrame {
  bool await_ready() const noexcept { return false; }
  void await_suspend(Routine::Handle h) const;
  void await_resume() const noexcept {}
};
// Resumes on the first frame (after this one) in which the condition holds.
// g++ 12 destroys a lambda or braced temporary of a co_await expression twice. A test that
// captures only pointers and references ([this], [&]) is harmless; one that owns something (a
// captured std::string, shared_ptr...) must be named first:
//   auto ready = [this, name] { return Has(name); };
//   co_await eng::WaitUntil(ready);
// The constructors below refuse the unsafe form at compile time.
template <class F>
concept WaitTest = !std::is_same_v<std::decay_t<F>, std::function<bool()>> && std::is_invocable_r_v<bool, F&>;
template <class F>
inline constexpr bool kSafeWaitTest =
    std::is_lvalue_reference_v<F> || std::is_trivially_destructible_v<std::remove_cvref_t<F>>;

struct WaitUntil {
  std::function<bool()> condition;
  explicit WaitUntil(std::function<bool()> c) : condition(std::move(c)) {}
  template <WaitTest F>
  explicit WaitUntil(F&& f) : condition(std::forward<F>(f)) {
    static_assert(kSafeWaitTest<F>, "name a test lambda that owns captures before co_await (see above)");
  }
  bool await_ready() const noexcept { return false; }
  void await_suspend(Routine::Handle h);
  void await_resume() const noexcept {}
};
struct WaitWhile {
  std::function<bool()> condition;
  explicit WaitWhile(std::function<bool()> c) : condition(std::move(c)) {}
  template <WaitTest F>
  explicit WaitWhile(F&& f) : condition(std::forward<F>(f)) {
    static_assert(kSafeWaitTest<F>, "name a test lambda that owns captures before co_await (see above)");
  }
  bool await_ready() const noexcept { return false; }
  void await_suspend(Routine::Handle h);
  void await_resume() const noexcept {}
};

}  // namespace eng
