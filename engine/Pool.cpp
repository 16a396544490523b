#include "engine/Pool.h"

#include <algorithm>
#include <vector>

#include "engine/Components.h"
#include "engine/GameObject.h"
#include "engine/Log.h"
#include "engine/Skeleton.h"
#include "engine/Templates.h"
#include "engine/Tween.h"
#include "engine/World.h"

namespace eng {

namespace {

void CollectSubtree(GameObject* go, std::vector<GameObject*>& out) {
  out.push_back(go);
  for (GameObject* ch : go->children()) CollectSubtree(ch, out);
}

// The top of a scratch stack, handed back on every way out. A spawn or return from a hook takes
// the next slice above; the pool does not allocate once the stack has grown.
class ScratchSlice {
 public:
  explicit ScratchSlice(std::vector<GameObject*>& stack) : stack_(stack), base_(stack.size()) {}
  ~ScratchSlice() { stack_.resize(base_); }
  ScratchSlice(const ScratchSlice&) = delete;
  ScratchSlice& operator=(const ScratchSlice&) = delete;
  void Collect(GameObject* go) { CollectSubtree(go, stack_); }
  std::size_t size() const { return stack_.size() - base_; }
  GameObject* operator[](std::size_t i) const { return stack_[base_ + i]; }
  void clear() { stack_.resize(base_); }

 private:
  std::vector<GameObject*>& stack_;
  std::size_t base_;
};

}  // namespace

// --- Pool ---

Pool::~Pool() = default;

GameObject* Pool::Root() {
  if (!root_) {
    root_ = world_->Create("[Pool]");
    root_->SetActive(false);
  }
  return root_;
}

GameObject* Pool::Spawn(const std::string& templateName, Vec3 position, GameObject* parent) {
  return Spawn(templateName, position, 0, parent);
}

GameObject* Pool::Spawn(const std::string& templateName, Vec3 position, float rotation, GameObject* parent) {
  if (!parent) parent = world_->root();
  if (parent->isDestroyed()) {
    LogWarning("Pool: spawn of '", templateName, "' under a destroyed object refused");
    return nullptr;
  }
  GameObject* go = nullptr;
  auto it = free_.find(templateName);
  if (it != free_.end() && !it->second.free.empty()) {
    go = it->second.free.back();
    it->second.free.pop_back();
    go->EndLifeOfTree();  // a new life: Refs taken while it lay in the pool answer null
    // Restored while still inactive under the holder: no hook sees the old state.
    world_->templates().Restore(templateName, go);
    go->SetParent(parent, false);
    go->SetPosition(position);
    go->localRotation = rotation - parent->rotation();
    go->SetActive(true);
  } else {
    go = world_->templates().Instantiate(templateName, parent, position, rotation);
    if (!go) return nullptr;
    if (keepCopies_) free_[templateName].builtInPlay = true;
    go->SetActive(true);
  }
  if (go->isDestroyed()) return nullptr;  // a hook destroyed it on the way out
  go->spawned_ = true;
  go->poolSlot_ = spawned_.size();
  spawned_.push_back(go);

  ScratchSlice subtree(scratch_);
  subtree.Collect(go);
  for (std::size_t k = 0; k < subtree.size(); ++k) {
    GameObject* g = subtree[k];
    for (std::size_t i = 0; i < g->components().size(); ++i) {
      Component* c = g->components()[i].get();
      if (c->IsBehaviour()) static_cast<Behaviour*>(c)->OnSpawned();
    }
  }
  for (std::size_t k = 0; k < subtree.size(); ++k) {
    GameObject* g = subtree[k];
    if (g->activeInHierarchy())
      if (auto* p = g->GetComponent<ParticleBurst>(); p && p->playOnSpawn) p->Play();
  }
  return go;
}

void Pool::Despawn(GameObject* go) {
  if (!go || !go->spawned_) return;
  // Spawned objects below this one go back to their own pools first.
  ScratchSlice subtree(scratch_);
  subtree.Collect(go);
  for (std::size_t i = 1; i < subtree.size(); ++i)
    if (subtree[i]->spawned_) Despawn(subtree[i]);
  if (!go->spawned_) return;  // a hook below returned it already

  go->spawned_ = false;
  const std::size_t slot = go->poolSlot_;
  if (slot < spawned_.size() && spawned_[slot] == go) {
    spawned_[slot] = spawned_.back();
    spawned_[slot]->poolSlot_ = slot;
    spawned_.pop_back();
  }
  if (go->isDestroyed()) return;  // being freed: nothing to keep

  subtree.clear();
  subtree.Collect(go);
  for (std::size_t k = 0; k < subtree.size(); ++k) {
    GameObject* g = subtree[k];
    for (std::size_t i = 0; i < g->components().size(); ++i) {
      Component* c = g->components()[i].get();
      if (c->IsBehaviour()) static_cast<Behaviour*>(c)->OnDespawned();
    }
  }
  if (go->isDestroyed()) return;  // a hook destroyed it

  for (std::size_t k = 0; k < subtree.size(); ++k) {
    GameObject* g = subtree[k];
    for (std::size_t i = 0; i < g->components().size(); ++i) {
      Component* c = g->components()[i].get();
      if (c->IsBehaviour()) {
        auto* b = static_cast<Behaviour*>(c);
        world_->StopRoutinesOf(b);
        world_->CancelInvokesOf(b);
      } else if (auto* p = dynamic_cast<ParticleBurst*>(c)) {
        p->particles.clear();
      } else if (auto* s = dynamic_cast<SkeletonAnimation*>(c)) {
        s->ClearTracks();
      }
    }
  }
  world_->tweens().KillOwned(go);  // also the tweens of the objects below it
  // Nothing it owned is left running, so no engine list still counts on the old life.
  go->EndLifeOfTree();
  go->SetActive(false);
  if (go->isDestroyed() || go->spawned_) return;  // OnDisable destroyed or re-spawned it
  go->SetParent(Root(), false);
  free_[go->templateName_].free.push_back(go);
}

void Pool::ClearAll() {
  while (!spawned_.empty()) {
    GameObject* go = spawned_.back();
    Despawn(go);
    if (!spawned_.empty() && spawned_.back() == go) {  // could not return (destroyed): drop it
      go->spawned_ = false;
      spawned_.pop_back();
    }
  }
  if (keepCopies_) {
    BuildSpares();
    // The next game takes the copies oldest first, so they come out in the order in which a fresh
    // world would have built them: what runs in creation order (updates, event listeners) runs
    // in the same order, and the game plays exactly as in a fresh world.
    for (auto& [name, copies] : free_)
      std::sort(copies.free.begin(), copies.free.end(),
                [](const GameObject* a, const GameObject* b) { return a->instanceId() > b->instanceId(); });
    return;
  }
  std::vector<GameObject*> copies;
  // The lists stay (empty): the next game fills them again without growing them anew.
  for (auto& [name, kept] : free_) {
    copies.insert(copies.end(), kept.free.begin(), kept.free.end());
    kept.free.clear();
    kept.builtInPlay = false;
  }
  // In creation order, so OnDestroy hooks run in the same order on every run.
  std::sort(copies.begin(), copies.end(),
            [](const GameObject* a, const GameObject* b) { return a->instanceId() < b->instanceId(); });
  for (GameObject* go : copies) world_->Destroy(go);
}

void Pool::BuildSpares() {
  // In template-name order: the spares are made in the same order in every run.
  std::vector<const std::string*> grown;
  for (const auto& [name, copies] : free_)
    if (copies.builtInPlay) grown.push_back(&name);
  std::sort(grown.begin(), grown.end(), [](const std::string* a, const std::string* b) { return *a < *b; });
  for (const std::string* name : grown) {
    Copies& copies = free_[*name];
    copies.builtInPlay = false;
    const std::size_t spares = copies.free.size() / 2 + 1;
    for (std::size_t i = 0; i < spares; ++i) {
      GameObject* go = world_->templates().Instantiate(*name, Root());
      if (!go || go->isDestroyed()) break;
      copies.free.push_back(go);
    }
  }
}

int Pool::SpawnedCount() const { return static_cast<int>(spawned_.size()); }

int Pool::CachedCount() const {
  int n = 0;
  for (const auto& [name, copies] : free_) n += static_cast<int>(copies.free.size());
  return n;
}

void Pool::ForEachSpawned(const std::function<void(GameObject*)>& fn) const {
  const std::vector<GameObject*> copy = spawned_;
  for (GameObject* go : copy)
    if (go->spawned_) fn(go);
}

void Pool::Forget(GameObject* go) {
  if (go == root_) root_ = nullptr;
  if (go->spawned_) {
    go->spawned_ = false;
    const std::size_t slot = go->poolSlot_;
    if (slot < spawned_.size() && spawned_[slot] == go) {
      spawned_[slot] = spawned_.back();
      spawned_[slot]->poolSlot_ = slot;
      spawned_.pop_back();
    }
    return;
  }
  if (go->templateName_.empty()) return;
  if (auto it = free_.find(go->templateName_); it != free_.end()) std::erase(it->second.free, go);
}

}  // namespace eng
