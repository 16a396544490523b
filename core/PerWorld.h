#pragma once
// One pointer per running game (World), for the service objects the game reaches from anywhere
// (analytics, advertising, the service hub). Several worlds on several threads each see their own;
// the owner removes its entry when it goes away, so a later world never sees a stale pointer.
#include <map>
#include <mutex>

namespace eng {
class World;
}

template <class T>
class PerWorld {
 public:
  static T* Get(const eng::World* world) {
    std::lock_guard lock(mutex());
    auto it = map().find(world);
    return it == map().end() ? nullptr : it->second;
  }
  static void Set(const eng::World* world, T* value) {
    std::lock_guard lock(mutex());
    if (value) map()[world] = value;
    else map().erase(world);
  }
  // Removes the entry only if it still points at `value` (a newer owner may have replaced it).
  static void Clear(const eng::World* world, const T* value) {
    std::lock_guard lock(mutex());
    auto it = map().find(world);
    if (it != map().end() && it->second == value) map().erase(it);
  }

 private:
  static std::map<const eng::World*, T*>& map() {
    static std::map<const eng::World*, T*> m;
    return m;
  }
  static std::mutex& mutex() {
    static std::mutex m;
    return m;
  }
};
