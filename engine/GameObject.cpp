/*
 * Keeps a tree of objects, with their ownership, active state and transforms, and forwards a
 * behaviour's coroutines and timers to the world. Children sit in two parallel lists, one owning
 * and one of plain pointers, which must change together at the same index. A change of activity
 * takes two passes: the flags of the whole subtree are refreshed first, then the enable and
 * disable hooks run, so a hook already sees the new state below it. World transforms are not
 * cached but composed from the local values on every query, so a write to a local field shows at
 * the next read.
 */
#include "engine/GameObject.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include <nlohmann/json.hpp>

#include "engine/Log.h"
#include "engine/World.h"

namespace eng {

namespace {

Vec3 Rotate(Vec3 v, float degrees) {
  if (degrees == 0) return v;
  const float r = degrees * std::numbers::pi_v<float> / 180.0f;
  const float c = std::cos(r), s = std::sin(r);
  return {v.x * c - v.y * s, v.x * s + v.y * c, v.z};
}

Vec3 Mul(Vec3 a, Vec3 b) { return {a.x * b.x, a.y * b.y, a.z * b.z}; }

// A zero scale has no inverse; giving 0 collapses that axis instead of spreading infinities into
// positions and scales.
float SafeInv(float v) { return v == 0 ? 0 : 1 / v; }

// World transform of an object, composed from the root down.
struct Xf {
  Vec3 pos{};
  Vec3 scale{1, 1, 1};
  float rot = 0;
};

// Each step scales, then rotates, then translates. A parent at (10, 0) with scale 2 and rotation
// 90 puts a child at local (3, 0) at (10, 6): scaled to (6, 0), turned to (0, 6), then moved.
Xf WorldXf(const GameObject* go) {
  const GameObject* chain[64];
  int n = 0;
  std::vector<const GameObject*> deep;  // only for unusually deep trees
  for (const GameObject* g = go; g; g = g->parent()) {
    if (n < 64) chain[n++] = g;
    else deep.push_back(g);
  }
  Xf x;
  auto apply = [&x](const GameObject* g) {
    x.pos = x.pos + Rotate(Mul(x.scale, g->localPosition), x.rot);
    x.scale = Mul(x.scale, g->localScale);
    x.rot += g->localRotation;
  };
  // Both lists run from the object upwards, and deep holds the ancestors beyond the nearest 64, so
  // it goes first, and backwards, to start at the root.
  for (auto it = deep.rbegin(); it != deep.rend(); ++it) apply(*it);
  for (int i = n - 1; i >= 0; --i) apply(chain[i]);
  return x;
}

}  // namespace

// --- Component / Behaviour ---

World& Component::world() const { return gameObject ? gameObject->world() : *World::current(); }

void Component::Configure(const nlohmann::json& /*fields*/) {}

Behaviour::~Behaviour() {
  if (gameObject) gameObject->world().UnregisterBehaviour(this);
}

RoutineHandle Behaviour::StartCoroutine(Routine routine) { return world().StartRoutine(std::move(routine), this); }

void Behaviour::StopCoroutine(RoutineHandle& handle) {
  // The handle is emptied afterwards, so stopping twice does nothing the second time.
  if (handle) world().StopRoutine(handle);
  handle = {};
}

void Behaviour::StopAllCoroutines() { world().StopRoutinesOf(this); }

void Behaviour::Invoke(std::string_view name, float seconds, Callback fn) {
  world().Invoke(this, name, seconds, std::move(fn));
}

void Behaviour::CancelInvoke(std::string_view name) { world().CancelInvoke(this, name); }

void Behaviour::CancelInvoke() { world().CancelInvokesOf(this); }

bool Behaviour::IsInvoking(std::string_view name) const { return world().IsInvoking(this, name); }

void Behaviour::DelayedCall(float seconds, Callback fn) {
  world().DelayedCall(this, seconds, std::move(fn));
}

// --- GameObject ---

GameObject::GameObject(World* world, std::string name_) : name(std::move(name_)), world_(world) {
  id_ = world_->NextId();
}

GameObject::~GameObject() {
  world_->OnObjectFreed(this);
  // Children first (their behaviours may still look at this object), then own components, last
  // attached first.
  while (!children_.empty()) {
    // Taken out of both lists before it dies, so code run by its destructor never finds a
    // half-destroyed child in them.
    std::unique_ptr<GameObject> c = std::move(children_.back());
    children_.pop_back();
    childViews_.pop_back();
    c.reset();
  }
  while (!components_.empty()) {
    std::unique_ptr<Component> c = std::move(components_.back());
    components_.pop_back();
    c.reset();
  }
  ReleaseLifeCell(life_);
}

void GameObject::EndLifeOfTree() {
  life_->generation.fetch_add(1, std::memory_order_relaxed);
  for (GameObject* ch : childViews_) ch->EndLifeOfTree();
}

void GameObject::RefreshActiveInTree() {
  // The parent's flag must already be up to date, which is why the walk goes from the top down.
  const bool now = active_ && !destroyed_ && (!parent_ || parent_->activeInTree_);
  if (now == activeInTree_) return;
  activeInTree_ = now;
  world_->OnActiveInTreeChanged(this, now);
  // Below an object whose flag did not change nothing changes either.
  for (GameObject* ch : childViews_) ch->RefreshActiveInTree();
}

void GameObject::SetActive(bool active) {
  if (active_ == active) return;
  const bool was = activeInTree_;
  active_ = active;
  RefreshActiveInTree();
  const bool now = activeInTree_;
  // Under an inactive parent only the object's own flag changes and no hook runs; the hooks follow
  // once the parent is activated.
  if (was != now) PropagateActive(now);
}

void GameObject::PropagateActive(bool nowActive) {
  // Components are never removed while the object lives; index iteration tolerates additions.
  for (std::size_t i = 0; i < components_.size(); ++i) {
    Component* c = components_[i].get();
    if (!c->IsBehaviour()) continue;
    auto* b = static_cast<Behaviour*>(c);
    if (!b->awoken_) continue;  // OnEnable comes after Awake, when the template is complete
    if (nowActive) {
      // Activity is asked again for each behaviour because an earlier OnEnable may have switched
      // the object off. The state is set before the hook, so a nested call does not enable the
      // same behaviour twice.
      if (b->enabled && !b->enabledState_ && activeInHierarchy()) {
        b->enabledState_ = true;
        b->OnEnable();
      }
    } else if (b->enabledState_) {
      b->enabledState_ = false;
      b->OnDisable();
    }
  }
  if (nowActive) world_->OnObjectActivated(this);
  else world_->OnObjectDeactivated(this);
  // A hook may reparent children: walk a copy, and only those still below this object. The copies
  // of all levels share one stack per thread, so a spawn does not allocate once it has grown.
  thread_local std::vector<GameObject*> t_kids;
  std::vector<GameObject*>& kids = t_kids;
  // Each level uses only its own range and reads it by index, since a nested call may reallocate
  // the stack. With three children at base 0, a nested level starts at 3 and cuts back to 3 before
  // this loop goes on.
  const std::size_t base = kids.size();
  kids.insert(kids.end(), childViews_.begin(), childViews_.end());
  const std::size_t end = kids.size();
  for (std::size_t i = base; i < end; ++i) {
    GameObject* ch = kids[i];
    if (ch->parent_ != this || !ch->active_ || ch->destroyed_) continue;
    // A child whose flag no longer matches was switched by a hook in the meantime, so this pass
    // leaves it alone.
    if (ch->activeInTree_ == nowActive) ch->PropagateActive(nowActive);
  }
  kids.resize(base);
}

// Hands ownership to the caller and leaves the active flags as they were; the caller must refresh
// them if the parent really changes. Returns null for an object without a parent.
std::unique_ptr<GameObject> GameObject::TakeFromParent() {
  if (!parent_) return nullptr;
  auto& sib = parent_->children_;
  for (std::size_t i = 0; i < sib.size(); ++i) {
    if (sib[i].get() != this) continue;
    std::unique_ptr<GameObject> self = std::move(sib[i]);
    sib.erase(sib.begin() + static_cast<std::ptrdiff_t>(i));
    parent_->childViews_.erase(parent_->childViews_.begin() + static_cast<std::ptrdiff_t>(i));
    parent_ = nullptr;
    return self;
  }
  return nullptr;
}

void GameObject::DetachFromParent() {
  (void)TakeFromParent().release();
  RefreshActiveInTree();
}

void GameObject::SetParent(GameObject* parent, bool worldPositionStays) {
  if (!parent) parent = world_->root();
  if (parent == parent_ || parent == this) return;
  if (!parent_) {
    LogWarning("SetParent: the root cannot be moved");
    return;
  }
  // Moving an object below its own descendant would close a loop, and every walk up the parents
  // would then run forever.
  for (GameObject* g = parent; g; g = g->parent_) {
    if (g == this) {
      LogWarning("SetParent: '", parent->name, "' is below '", name, "'; not moved");
      return;
    }
  }
  const bool was = activeInTree_;
  Xf before;
  // Must be read before the move, while the old parent chain is still in place.
  if (worldPositionStays) before = WorldXf(this);
  std::unique_ptr<GameObject> self = TakeFromParent();
  parent_ = parent;
  parent->children_.push_back(std::move(self));
  parent->childViews_.push_back(this);
  if (worldPositionStays) {
    const Xf p = WorldXf(parent);
    // The local values are what remains after the new parent's share: a world rotation of 30 under
    // a parent at 90 becomes -60.
    localRotation = before.rot - p.rot;
    localScale = {before.scale.x * SafeInv(p.scale.x), before.scale.y * SafeInv(p.scale.y),
                  before.scale.z * SafeInv(p.scale.z)};
    localPosition = parent->InverseTransformPoint(before.pos);
  }
  RefreshActiveInTree();
  const bool now = activeInTree_;
  if (was != now) PropagateActive(now);
}

// Looks only among direct children at each step and takes the first of that name, without trying a
// later namesake if the rest of the path fails. Empty parts are skipped, so "a//b" equals "a/b",
// and an empty path gives null.
GameObject* GameObject::Find(std::string_view path) const {
  const GameObject* at = this;
  while (!path.empty()) {
    const std::size_t slash = path.find('/');
    const std::string_view part = path.substr(0, slash);
    path = slash == std::string_view::npos ? std::string_view{} : path.substr(slash + 1);
    if (part.empty()) continue;
    const GameObject* next = nullptr;
    for (GameObject* ch : at->childViews_) {
      if (ch->name == part) {
        next = ch;
        break;
      }
    }
    if (!next) return nullptr;
    at = next;
  }
  return at == this ? nullptr : const_cast<GameObject*>(at);
}

// Depth first: a match deep below the first child wins over a direct child that comes later.
GameObject* GameObject::FindDeep(std::string_view n) const {
  for (GameObject* ch : childViews_) {
    if (ch->name == n) return ch;
    if (GameObject* g = ch->FindDeep(n)) return g;
  }
  return nullptr;
}

int GameObject::SiblingIndex() const {
  if (!parent_) return 0;
  const auto& v = parent_->childViews_;
  return static_cast<int>(std::find(v.begin(), v.end(), this) - v.begin());
}

void GameObject::SetAsLastSibling() {
  if (!parent_) return;
  // Saved because taking the object out clears its parent. The parent stays the same, so activity
  // needs no refresh.
  GameObject* p = parent_;
  std::unique_ptr<GameObject> self = TakeFromParent();
  parent_ = p;
  p->children_.push_back(std::move(self));
  p->childViews_.push_back(this);
}

Vec3 GameObject::position() const { return WorldXf(this).pos; }

void GameObject::SetPosition(Vec3 world) {
  localPosition = parent_ ? parent_->InverseTransformPoint(world) : world;
}

Vec3 GameObject::lossyScale() const { return WorldXf(this).scale; }

float GameObject::rotation() const { return WorldXf(this).rot; }

Vec3 GameObject::TransformPoint(Vec3 local) const {
  const Xf x = WorldXf(this);
  return x.pos + Rotate(Mul(x.scale, local), x.rot);
}

// Undoes TransformPoint in reverse order: translation, rotation, then scale.
Vec3 GameObject::InverseTransformPoint(Vec3 world) const {
  const Xf x = WorldXf(this);
  const Vec3 d = Rotate(world - x.pos, -x.rot);
  return {d.x * SafeInv(x.scale.x), d.y * SafeInv(x.scale.y), d.z * SafeInv(x.scale.z)};
}

void GameObject::Attach(std::unique_ptr<Component> c) {
  if (!c) return;
  Component* raw = c.get();
  // Set before the world is told, so its callbacks can already reach the object through the
  // component.
  raw->gameObject = this;
  components_.push_back(std::move(c));
  world_->OnComponentAttached(raw);
  if (raw->IsBehaviour()) world_->RegisterBehaviour(static_cast<Behaviour*>(raw));
}

}  // namespace eng
