#pragma once
// A callback of a tween or a delayed call, and a tween's getter or setter: any callable of the
// signature, kept by move. Unlike std::function it holds captures of up to 48 bytes in place (a
// block and a position, two points and a pointer, a few Refs), and bigger ones in the thread's
// small blocks, so starting one in play never allocates.
#include <cstddef>
#include <functional>
#include <new>
#include <type_traits>
#include <utility>

#include "engine/SmallBlocks.h"

namespace eng {

template <class Signature>
class SmallFunction;

template <class R, class... Args>
class SmallFunction<R(Args...)> {
 public:
  SmallFunction() = default;
  SmallFunction(std::nullptr_t) {}
  template <class F, class D = std::decay_t<F>,
            class = std::enable_if_t<!std::is_same_v<D, SmallFunction> && std::is_invocable_r_v<R, D&, Args...>>>
  SmallFunction(F&& f) {
    if constexpr (std::is_same_v<D, std::function<R(Args...)>> || std::is_pointer_v<D>) {
      if (!f) return;  // an empty function stays empty
    }
    if constexpr (sizeof(D) <= kInline && alignof(D) <= alignof(std::max_align_t) &&
                  std::is_nothrow_move_constructible_v<D>) {
      ::new (static_cast<void*>(buffer_)) D(std::forward<F>(f));
      ops_ = &kInlineOps<D>;
    } else {
      void* p = AllocateSmall(sizeof(D));
      ::new (p) D(std::forward<F>(f));
      *reinterpret_cast<void**>(buffer_) = p;
      ops_ = &kOutOfLineOps<D>;
    }
  }
  SmallFunction(SmallFunction&& o) noexcept { Take(o); }
  SmallFunction& operator=(SmallFunction&& o) noexcept {
    if (this != &o) {
      Reset();
      Take(o);
    }
    return *this;
  }
  SmallFunction& operator=(std::nullptr_t) noexcept {
    Reset();
    return *this;
  }
  SmallFunction(const SmallFunction&) = delete;
  SmallFunction& operator=(const SmallFunction&) = delete;
  ~SmallFunction() { Reset(); }

  explicit operator bool() const { return ops_ != nullptr; }
  R operator()(Args... args) { return ops_->call(buffer_, std::forward<Args>(args)...); }

 private:
  static constexpr std::size_t kInline = 48;
  struct Ops {
    R (*call)(void* storage, Args&&... args);
    void (*move)(void* from, void* to) noexcept;  // leaves `from` destroyed
    void (*destroy)(void* storage) noexcept;
  };
  template <class D>
  static constexpr Ops kInlineOps{
      [](void* s, Args&&... args) -> R {
        return std::invoke(*std::launder(static_cast<D*>(s)), std::forward<Args>(args)...);
      },
      [](void* from, void* to) noexcept {
        D* f = std::launder(static_cast<D*>(from));
        ::new (to) D(std::move(*f));
        f->~D();
      },
      [](void* s) noexcept { std::launder(static_cast<D*>(s))->~D(); }};
  template <class D>
  static constexpr Ops kOutOfLineOps{
      [](void* s, Args&&... args) -> R {
        return std::invoke(*static_cast<D*>(*static_cast<void**>(s)), std::forward<Args>(args)...);
      },
      [](void* from, void* to) noexcept { *static_cast<void**>(to) = *static_cast<void**>(from); },
      [](void* s) noexcept {
        D* d = static_cast<D*>(*static_cast<void**>(s));
        d->~D();
        FreeSmall(d, sizeof(D));
      }};

  void Take(SmallFunction& o) noexcept {
    if (!o.ops_) return;
    o.ops_->move(o.buffer_, buffer_);
    ops_ = std::exchange(o.ops_, nullptr);
  }
  void Reset() noexcept {
    if (const Ops* ops = std::exchange(ops_, nullptr)) ops->destroy(buffer_);
  }

  alignas(std::max_align_t) unsigned char buffer_[kInline];
  const Ops* ops_ = nullptr;
};

using Callback = SmallFunction<void()>;

}  // namespace eng
