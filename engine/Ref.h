#pragma once
// Checked references to objects and to the components on them.
//
// Every object has a generation that moves on whenever a life of it ends: when it goes back to
// the pool, when a pooled copy comes out again for a new life, when it is destroyed and when it is
// freed (objects below it move on with it). A Ref remembers the generation it saw, so it answers
// null once that life is over, also long after the object's memory is gone: the generation lives
// in a cell apart from the object, and cells are recycled, never released.
//
//   eng::Ref<BlockBase> target(block);
//   co_await eng::WaitForSeconds(0.2f);
//   if (BlockBase* b = target.Get()) b->Clear();  // skipped when the block went back to the pool
//
// Anything that keeps a piece past the current frame (a routine, a delayed call, a tween callback,
// a list) keeps a Ref, not the raw pointer.
#include <atomic>
#include <cstddef>
#include <cstdint>

namespace eng {

class Component;
class GameObject;

// The generation of one object.
struct LifeCell {
  std::atomic<std::uint32_t> generation{0};
};

// Process-wide store of cells (worlds on other threads share it).
LifeCell* AcquireLifeCell();
void ReleaseLifeCell(LifeCell* cell);  // moves the generation on first

namespace detail {
const LifeCell* CellOf(const GameObject* go);
const LifeCell* CellOf(const Component* c);  // its object's; null while it is on none
}  // namespace detail

// T is GameObject or a component type. Two pointers and a generation; copying allocates nothing.
template <class T>
class Ref {
 public:
  Ref() = default;        // empty: Get() is null, gone() is false
  Ref(std::nullptr_t) {}  // empty too; implicit, so `ref = nullptr` empties a Ref
  // The object's current life; a component on no object is gone at once.
  explicit Ref(T* object)
      : object_(object),
        cell_(object ? detail::CellOf(object) : nullptr),
        generation_(cell_ ? cell_->generation.load(std::memory_order_relaxed) : 0) {}

  // The object while the life this Ref saw goes on; null once it ended, and for an empty Ref.
  T* Get() const {
    return cell_ && cell_->generation.load(std::memory_order_relaxed) == generation_ ? object_ : nullptr;
  }
  // Get() != nullptr.
  explicit operator bool() const { return Get() != nullptr; }
  // Get(), for a call right after a check.
  T* operator->() const { return Get(); }
  // It referred to an object whose life is over (never true for an empty Ref).
  bool gone() const { return object_ && !Get(); }
  // Empty: made from null or by default (never from an object).
  bool empty() const { return object_ == nullptr; }
  // Equal when both saw the same life of the same object, or both are empty.
  bool operator==(const Ref&) const = default;
  void Reset() { *this = Ref(); }  // empty again

 private:
  T* object_ = nullptr;
  const LifeCell* cell_ = nullptr;
  std::uint32_t generation_ = 0;
};

}  // namespace eng
