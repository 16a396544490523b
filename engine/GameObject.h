#pragma once
// Objects in a tree, with a transform and components. Behaviours are components with hooks.
//
// Frame order (World::Step): new behaviours' Start, every active behaviour's Update (in the order
// they were created), due delayed calls, due routines, value animations, skeletal clips, then
// objects destroyed during the frame are freed.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "engine/Callback.h"
#include "engine/Math.h"
#include "engine/Ref.h"
#include "engine/Routine.h"

namespace eng {

class World;
class GameObject;

// Makes `world` the current one (World::current()) for a scope, then restores the one before: a
// component is built and awoken in its own world, whichever world the caller had current.
class WorldScope {
 public:
  explicit WorldScope(World* world);
  ~WorldScope();
  WorldScope(const WorldScope&) = delete;
  WorldScope& operator=(const WorldScope&) = delete;

 private:
  World* outer_;
};

class Component {
 public:
  virtual ~Component() = default;
  Component() = default;
  Component(const Component&) = delete;
  Component& operator=(const Component&) = delete;

  GameObject* gameObject = nullptr;
  World& world() const;

  // Reads the authored fields of a template (assets/templates/*.json). Unknown fields are ignored.
  // The pool calls it again each time it hands out a reused copy (before OnSpawned), so it must
  // only assign fields.
  virtual void Configure(const nlohmann::json& fields);
  virtual bool IsBehaviour() const { return false; }

  // Which of the drawn built-in components this is, fixed at construction: the draw walk looks at
  // every component of every active object each frame, and a switch on this costs far less than
  // a chain of casts.
  enum class DrawRole : std::uint8_t { None, Sprite, Image, Text, Line, Particles, Skeleton, Canvas };
  DrawRole drawRole() const { return drawRole_; }

 protected:
  explicit Component(DrawRole role) : drawRole_(role) {}

 private:
  DrawRole drawRole_ = DrawRole::None;
};

class Behaviour : public Component {
 public:
  ~Behaviour() override;
  bool IsBehaviour() const override { return true; }

  // Hooks. Awake: once, when created (after a template's fields were applied, and after every
  // object of the template exists), also when the object is created inactive. Start: once, before
  // the first Update. OnEnable/OnDisable: when the object becomes active/inactive in the tree
  // (OnEnable always after Awake). While the object is inactive it owns no routine and no delayed
  // call: deactivation stops them, and starting one on an inactive object does nothing (logged).
  // OnSpawned must reset whatever state of the behaviour the template does not set.
  virtual void Awake() {}
  virtual void Start() {}
  virtual void Update() {}
  virtual void OnEnable() {}
  virtual void OnDisable() {}
  virtual void OnApplicationFocus(bool /*focused*/) {}
  virtual void OnApplicationQuit() {}
  virtual void OnDestroy() {}
  // Object pool hooks: taken from the pool / returned to it.
  virtual void OnSpawned() {}
  virtual void OnDespawned() {}

  bool enabled = true;
  bool isActiveAndEnabled() const;

  // Routines owned by this behaviour. Start runs the routine up to its first wait, at once.
  RoutineHandle StartCoroutine(Routine routine);
  void StopCoroutine(RoutineHandle& handle);  // resets the handle; safe on a finished routine
  void StopAllCoroutines();

  // Delayed calls. A named call replaces an earlier one of the same name on this behaviour.
  void Invoke(std::string_view name, float seconds, Callback fn);
  void CancelInvoke(std::string_view name);
  void CancelInvoke();  // every delayed call of this behaviour, named and plain
  bool IsInvoking(std::string_view name) const;
  // A plain delayed call: never replaces another one.
  void DelayedCall(float seconds, Callback fn);
  // Some routine or delayed call of this behaviour is still to run.
  bool HasRoutinesOrDelayedCalls() const { return routineCount_ > 0 || invokeCount_ > 0; }

 private:
  friend class World;
  friend class GameObject;
  friend class RoutineScheduler;
  friend class DelayedCalls;
  bool awoken_ = false;
  bool started_ = false;
  bool enabledState_ = false;  // last OnEnable/OnDisable sent
  std::size_t slot_ = 0;       // index in the world's behaviour list
  std::uint64_t order_ = 0;    // creation order: the order of the per-frame passes
  bool live_ = false;          // in the world's list of behaviours on active objects
  int routineCount_ = 0;       // live routines and delayed calls owned: lets a stop skip the scan
  int invokeCount_ = 0;
};

class GameObject {
 public:
  GameObject(const GameObject&) = delete;
  GameObject& operator=(const GameObject&) = delete;
  ~GameObject();

  std::string name;
  int layer = 0;  // hit-test layer (bit index of a mask)
  std::uint64_t instanceId() const { return id_; }  // grows with creation order
  bool isDestroyed() const { return destroyed_; }
  // Moves on when a life of the object ends (see Ref.h); Refs compare against it.
  std::uint32_t generation() const { return life_->generation.load(std::memory_order_relaxed); }
  const LifeCell* lifeCell() const { return life_; }

  World& world() const { return *world_; }

  // Active flags.
  bool activeSelf() const { return active_; }
  bool activeInHierarchy() const { return activeInTree_; }  // kept by every change of the tree
  void SetActive(bool active);

  // Tree. Top-level objects have the world's root as parent.
  GameObject* parent() const { return parent_; }
  void SetParent(GameObject* parent, bool worldPositionStays = true);
  const std::vector<GameObject*>& children() const { return childViews_; }
  // Room for n children: a holder that fills up during play (a board) grows no list then.
  void ReserveChildren(std::size_t n) {
    children_.reserve(n);
    childViews_.reserve(n);
  }
  GameObject* Find(std::string_view path) const;  // "a/b/c" below this object
  GameObject* FindDeep(std::string_view name) const;  // first descendant with this name
  int SiblingIndex() const;
  void SetAsLastSibling();

  // Transform: local position, uniform-or-not scale, rotation around z in degrees.
  Vec3 localPosition{};
  Vec3 localScale{1, 1, 1};
  float localRotation = 0;
  Vec3 position() const;  // world position
  void SetPosition(Vec3 world);
  Vec3 lossyScale() const;
  float rotation() const;  // world rotation in degrees
  Vec3 TransformPoint(Vec3 local) const;
  Vec3 InverseTransformPoint(Vec3 world) const;

  // Components.
  template <class T, class... A>
  T* AddComponent(A&&... args) {
    WorldScope scope(world_);
    auto c = std::make_unique<T>(std::forward<A>(args)...);
    T* raw = c.get();
    Attach(std::move(c));
    return raw;
  }
  Component* AddComponent(std::unique_ptr<Component> c) {
    WorldScope scope(world_);
    Component* raw = c.get();
    Attach(std::move(c));
    return raw;
  }
  template <class T> T* GetComponent() const {
    for (auto& c : components_)
      if (auto* t = dynamic_cast<T*>(c.get())) return t;
    return nullptr;
  }
  template <class T> T* GetComponentInChildren(bool includeInactive = false) const {
    if (auto* t = GetComponent<T>()) return t;
    for (auto* ch : childViews_) {
      if (!includeInactive && !ch->activeSelf()) continue;
      if (auto* t = ch->GetComponentInChildren<T>(includeInactive)) return t;
    }
    return nullptr;
  }
  template <class T> void GetComponentsInChildren(std::vector<T*>& out, bool includeInactive = false) const {
    for (auto& c : components_)
      if (auto* t = dynamic_cast<T*>(c.get())) out.push_back(t);
    for (auto* ch : childViews_)
      if (includeInactive || ch->activeSelf()) ch->GetComponentsInChildren<T>(out, includeInactive);
  }
  const std::vector<std::unique_ptr<Component>>& components() const { return components_; }

  // Pool bookkeeping (set by the pool).
  const std::string& templateName() const { return templateName_; }
  bool isSpawned() const { return spawned_; }

 private:
  friend class World;
  friend class Pool;
  friend class Templates;
  GameObject(World* world, std::string name);
  void Attach(std::unique_ptr<Component> c);
  void PropagateActive(bool nowActive);
  void RefreshActiveInTree();  // after a change of active_, destroyed_ or parent_
  void DetachFromParent();
  void EndLifeOfTree();  // this object's generation and those of every object below it move on

  std::unique_ptr<GameObject> TakeFromParent();

  World* world_;
  LifeCell* life_ = AcquireLifeCell();  // released last, after every hook of the free
  std::uint64_t id_ = 0;
  std::size_t poolSlot_ = 0;  // index in the pool's spawned list while spawned
  GameObject* parent_ = nullptr;
  std::vector<std::unique_ptr<GameObject>> children_;
  std::vector<GameObject*> childViews_;
  std::vector<std::unique_ptr<Component>> components_;
  bool active_ = true;
  bool activeInTree_ = true;  // active_ and not destroyed, here and on every ancestor
  bool destroyed_ = false;
  bool spawned_ = false;
  std::string templateName_;
};

inline bool Behaviour::isActiveAndEnabled() const {
  return enabled && gameObject && gameObject->activeInHierarchy();
}

}  // namespace eng
