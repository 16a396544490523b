#pragma once
// What belongs to one running game rather than to the engine: the game's run-wide state and its
// one-per-game objects (managers, the board controller, the services the lower layers call).
// Every World owns one GameLocals, so a fresh world is a fresh game, and games side by side (one
// per thread) share nothing. Game code reaches its own through World::current().
//
// Two kinds of entry, each looked up by type:
//   - owned objects: Get<T>() builds a T on first use; the world destroys them, newest first,
//     after every object of its tree has gone (their destructors may still reach them);
//   - instance pointers: the object that is the game's one T says so with SetInstance and takes
//     it back with ClearInstance. GameInstance<T> below does both for a class.
// A store belongs to its game's thread: it has no lock.
#include <cstddef>
#include <memory>
#include <vector>

#include "engine/World.h"

namespace eng {

namespace detail {
std::size_t NewGameLocalSlot();

// One slot number per type, the same in every world.
template <class T>
std::size_t GameLocalSlot() {
  static const std::size_t slot = NewGameLocalSlot();
  return slot;
}
}  // namespace detail

class GameLocals {
 public:
  GameLocals();
  ~GameLocals();
  GameLocals(const GameLocals&) = delete;
  GameLocals& operator=(const GameLocals&) = delete;

  // The game's T, default-built on first use.
  template <class T>
  T& Get() {
    if (T* t = Find<T>()) return *t;
    auto made = std::make_unique<T>();
    Keep(detail::GameLocalSlot<T>(), made.get(), [](void* p) { delete static_cast<T*>(p); });
    return *made.release();
  }
  // The game's T if it was built, else null.
  template <class T>
  T* Find() const {
    const std::size_t s = detail::GameLocalSlot<T>();
    return s < owned_.size() ? static_cast<T*>(owned_[s].object) : nullptr;
  }

  // The object that said it is the game's T (null: none).
  template <class T>
  T* Instance() const {
    const std::size_t s = detail::GameLocalSlot<T>();
    return s < instances_.size() ? static_cast<T*>(instances_[s]) : nullptr;
  }
  template <class T>
  void SetInstance(T* object) {
    InstanceSlot(detail::GameLocalSlot<T>()) = object;
  }
  // Only while it is still `object`: a newer one may have taken the place.
  template <class T>
  void ClearInstance(const T* object) {
    if (object && Instance<T>() == object) instances_[detail::GameLocalSlot<T>()] = nullptr;
  }

  // Expires with the store: for an object that may outlive its game.
  using Handle = std::weak_ptr<GameLocals* const>;
  Handle handle() const { return self_; }
  static GameLocals* Lock(const Handle& handle) {
    auto p = handle.lock();
    return p ? *p : nullptr;
  }

 private:
  struct Owned {
    void* object = nullptr;
    void (*destroy)(void*) = nullptr;
  };
  void Keep(std::size_t slot, void* object, void (*destroy)(void*));  // owns it once it returns
  void*& InstanceSlot(std::size_t slot);

  std::vector<Owned> owned_;
  std::vector<std::size_t> order_;  // slots of the owned objects, oldest first
  std::vector<void*> instances_;
  std::shared_ptr<GameLocals* const> self_;
};

// Which object is the instance when a game builds a second one.
enum class InstanceRule {
  NewestWins,  // the newest one takes the place
  FirstStays,  // the first one keeps it (the newer one may check isInstance() and step aside)
};

// Base of a class with one instance per running game, reached as T::instance(). The constructor
// makes the new object the instance of the world current then (a component is always built while
// its own world is current: adding it or instantiating its template makes it so); the destructor
// clears the place, if the object still holds it.
template <class T, InstanceRule kRule = InstanceRule::NewestWins>
class GameInstance {
 public:
  // The instance of the current world; null when it has none, or when no world runs here.
  static T* instance() {
    const World* w = World::current();
    return w ? instanceIn(*w) : nullptr;
  }
  static T* instanceIn(const World& world) {
    return static_cast<T*>(world.locals().template Instance<GameInstance>());
  }

  GameInstance(const GameInstance&) = delete;
  GameInstance& operator=(const GameInstance&) = delete;

 protected:
  GameInstance() {
    World* w = World::current();
    if (!w) return;  // built outside any game: never an instance
    GameLocals& locals = w->locals();
    home_ = locals.handle();
    if (kRule == InstanceRule::NewestWins || !locals.template Instance<GameInstance>())
      locals.template SetInstance<GameInstance>(this);
  }
  ~GameInstance() { ResignInstance(); }

  bool isInstance() const {
    const GameLocals* l = GameLocals::Lock(home_);
    return l && l->template Instance<GameInstance>() == this;
  }
  // Gives the place up before the destructor does (when the object is destroyed, say).
  void ResignInstance() {
    if (GameLocals* l = GameLocals::Lock(home_)) l->template ClearInstance<GameInstance>(this);
  }
  // Takes the place back when nobody holds it.
  void ClaimInstanceIfNone() {
    GameLocals* l = GameLocals::Lock(home_);
    if (l && !l->template Instance<GameInstance>()) l->template SetInstance<GameInstance>(this);
  }

 private:
  GameLocals::Handle home_;
};

}  // namespace eng
