/*
 * Builds and tears down a world and keeps its lists usable while hooks change them. The tree under
 * root_ owns the objects; the other lists hold plain pointers, whose entries are nulled when they
 * leave and squeezed out later. Destroy only deactivates, marks and queues; FreeDestroyed then
 * runs OnDestroy and frees whole subtrees. Routines, delayed calls and tweens are handed to their
 * own managers, and prefs, resources, web and settings are made on first use.
 */
#include "engine/World.h"

#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <mutex>

#include <nlohmann/json.hpp>

#include "engine/Components.h"
#include "engine/DelayedCalls.h"
#include "engine/Draw.h"
#include "engine/GameLocals.h"
#include "engine/Input.h"
#include "engine/Log.h"
#include "engine/Paths.h"
#include "engine/Pool.h"
#include "engine/PrefStore.h"
#include "engine/Resources.h"
#include "engine/RoutineScheduler.h"
#include "engine/Settings.h"
#include "engine/Skeleton.h"
#include "engine/Templates.h"
#include "engine/Tween.h"
#include "engine/Web.h"

namespace eng {

namespace {

// One pointer per thread, so making a world current on one thread leaves the others alone.
thread_local World* t_current = nullptr;

// Worlds alive in the process: a world restores the previous current one only if it still lives.
std::mutex g_liveMutex;
std::vector<World*> g_live;

// Compares addresses and never follows `w`, so it may be asked about a world that is already gone.
bool IsLive(World* w) {
  std::lock_guard lock(g_liveMutex);
  return std::find(g_live.begin(), g_live.end(), w) != g_live.end();
}

std::filesystem::path MakeTempDataDir() {
  std::error_code ec;
  std::filesystem::path base = std::filesystem::temp_directory_path(ec);
  if (ec) base = "/tmp";
  std::string pattern = (base / "burstwood-XXXXXX").string();
  // mkdtemp writes the final name over the X's in place, so `pattern` is afterwards the path of
  // the new folder.
  if (mkdtemp(pattern.data()) == nullptr) {
    LogError("World: cannot create a temporary data folder under ", base.string());
    return {};
  }
  return pattern;
}

// The behaviours of an object, in the order they were attached.
template <class F>
void ForEachBehaviour(const GameObject* go, F&& f) {
  // Walks by index and reads the size each turn, because a hook may attach components and move the
  // vector's storage; those added are visited too.
  const auto& comps = go->components();
  for (std::size_t i = 0; i < comps.size(); ++i)
    if (comps[i]->IsBehaviour()) f(static_cast<Behaviour*>(comps[i].get()));
}

}  // namespace

// --- Life ---

World::World(WorldOptions options)
    : platform_(options.platform ? std::move(options.platform) : MakeNullPlatform()),
      assetsDir_(options.assetsDir.empty() ? DefaultAssetsDir() : options.assetsDir),
      dataDir_(options.dataDir),
      routines_(std::make_unique<RoutineScheduler>(*this)),
      calls_(std::make_unique<DelayedCalls>(*this)),
      tweens_(std::make_unique<TweenManager>(this)),
      templates_(std::make_unique<Templates>(this)),
      pool_(std::make_unique<Pool>(this)),
      input_(std::make_unique<Input>()) {
  if (dataDir_.empty()) {
    dataDir_ = MakeTempDataDir();
    // Only a folder made here is removed by the destructor; one given in the options stays.
    ownsDataDir_ = !dataDir_.empty();
  } else {
    std::error_code ec;
    std::filesystem::create_directories(dataDir_, ec);
    if (ec) LogWarning("World: cannot create the data folder ", dataDir_.string(), ": ", ec.message());
  }
  if (!platform_->headless()) platform_->SetWindowIcon((assetsDir_ / "icons" / "burstwood-64.png").string());
  locals_ = std::make_unique<GameLocals>();
  random_.Seed(options.seed);
  // Both generators repeat for the same option, but the XOR gives this one a different seed, so
  // their sequences do not start alike.
  effectsRandom_.Seed(options.seed ^ 0x5eed0f1ec75ull);
  {
    std::lock_guard lock(g_liveMutex);
    g_live.push_back(this);
  }
  // Read before MakeCurrent overwrites it; the destructor needs it to hand the thread back.
  previousCurrent_ = t_current;
  MakeCurrent();
  root_.reset(new GameObject(this, "Root"));

  const std::filesystem::path layers = assetsDir_ / "engine" / "layers.json";
  std::ifstream in(layers);
  if (!in) {
    LogWarning("World: no sorting layers at ", layers.string(), "; only Default");
  } else {
    // Parsing without exceptions: broken text gives a value that is no array and ends in the
    // warning below. Both a bare list and an object with "sortingLayers" are accepted, and one
    // entry that is no string rejects the whole list.
    nlohmann::json j = nlohmann::json::parse(in, nullptr, false);
    const nlohmann::json* list = j.is_object() && j.contains("sortingLayers") ? &j["sortingLayers"] : &j;
    std::vector<std::string> names;
    bool ok = list->is_array();
    if (ok) {
      for (const auto& v : *list) {
        if (!v.is_string()) {
          ok = false;
          break;
        }
        names.push_back(v.get<std::string>());
      }
    }
    if (!ok) {
      LogWarning("World: ", layers.string(), " is not a list of layer names; only Default");
    } else {
      // Default must exist as the fallback of SortingLayerIndex. If missing it goes to the front:
      // Back, Front becomes Default, Back, Front.
      if (std::find(names.begin(), names.end(), "Default") == names.end()) names.insert(names.begin(), "Default");
      sortingLayers_ = std::move(names);
    }
  }
  if (!platform_->headless()) renderer().PrepareSprites((assetsDir_ / "art").string());
  templates_->LoadFolder((assetsDir_ / "templates").string());
}

World::~World() {
  World* const outer = t_current;
  t_current = this;  // OnDestroy hooks may reach the world through current()
  // Tells Destroy and OnObjectFreed to leave tweens alone, as KillAll takes them all.
  tearingDown_ = true;

  // Routine frames first, while every object their locals point at still lives.
  routines_->DestroyAll();
  calls_->Clear();
  tweens_->KillAll(false);

  // The size is read each turn, so a behaviour created by an OnDestroy gets its own. awoken_ is
  // cleared before the hook, so none runs twice.
  for (std::size_t i = 0; i < behaviours_.size(); ++i) {
    Behaviour* b = behaviours_[i];
    if (b && b->awoken_) {
      b->awoken_ = false;
      b->OnDestroy();
    }
  }
  // Again, for what the OnDestroy hooks have scheduled or started.
  calls_->Clear();
  tweens_->KillAll(false);
  // Done by hand: root_ is declared before the lists and managers, so the members' own destruction
  // would free it after them, yet OnObjectFreed and UnregisterBehaviour use them.
  root_.reset();

  // After the hooks, so values they changed are saved, and before a temporary folder is removed.
  if (prefs_ && prefs_->dirty()) prefs_->Save();
  web_.reset();
  locals_.reset();  // after every object: their destructors may still reach the game's state
  if (ownsDataDir_) {
    std::error_code ec;
    std::filesystem::remove_all(dataDir_, ec);
  }
  {
    std::lock_guard lock(g_liveMutex);
    std::erase(g_live, this);
  }
  // With A made before B, destroying B brings A back, or null if A has gone. Destroying A while B
  // is current leaves B current.
  if (outer != this) t_current = outer;
  else t_current = (previousCurrent_ && IsLive(previousCurrent_)) ? previousCurrent_ : nullptr;
}

World* World::current() { return t_current; }

void World::MakeCurrent() { t_current = this; }

void World::SetCurrent(World* world) { t_current = world; }

// Scopes nest, each putting back what it found, null included. The outer world has to outlive the
// scope.
WorldScope::WorldScope(World* world) : outer_(t_current) { t_current = world; }
WorldScope::~WorldScope() { t_current = outer_; }

// --- Objects ---

GameObject* World::Create(std::string name, GameObject* parent) {
  if (!parent) parent = root_.get();
  auto go = std::unique_ptr<GameObject>(new GameObject(this, std::move(name)));
  GameObject* raw = go.get();
  raw->parent_ = parent;
  // The active state is copied straight from the parent, without the hooks of a change.
  raw->activeInTree_ = parent->activeInTree_;
  parent->children_.push_back(std::move(go));
  parent->childViews_.push_back(raw);
  return raw;
}

void World::Destroy(GameObject* go) {
  if (!go || go == root_.get()) return;
  // An object below a destroyed one needs no entry of its own: it is freed with that ancestor. The
  // other order, child first and parent later, queues both, which FreeDestroyed sorts out.
  for (GameObject* g = go; g; g = g->parent_)
    if (g->destroyed_) return;  // already going, with an ancestor or on its own
  // Read before destroyed_ is set, so the hooks of deactivation run only for an object that was
  // active.
  const bool was = go->activeInHierarchy();
  go->destroyed_ = true;
  go->RefreshActiveInTree();
  if (was) go->PropagateActive(false);
  if (!tearingDown_) tweens_->KillOwned(go);  // also the tweens of the objects below it
  go->EndLifeOfTree();  // after the stops above, which still find their owners
  destroyQueue_.push_back(go);
}

// Lists parents before their children. The list is complete before any OnDestroy runs, so hooks
// can't disturb this walk.
void World::CollectDestroyed(GameObject* go, std::vector<GameObject*>& out) {
  out.push_back(go);
  for (GameObject* ch : go->childViews_) CollectDestroyed(ch, out);
}

void World::FreeDestroyed() {
  // The lists are kept from frame to frame (and the queue trades buffers with the batch), so a
  // frame that frees objects does not allocate for its bookkeeping.
  std::vector<GameObject*>& batch = freeBatch_;
  std::vector<GameObject*>& subtree = freeSubtree_;
  std::vector<GameObject*>& tops = freeTops_;
  // An OnDestroy may destroy further objects. They land in the emptied queue and are freed by
  // another round, in this same call.
  while (!destroyQueue_.empty()) {
    batch.clear();
    batch.swap(destroyQueue_);
    // True when an ancestor is destroyed as well; such an object is freed with that ancestor and
    // must not be freed on its own.
    auto covered = [](GameObject* go) {
      for (GameObject* p = go->parent_; p; p = p->parent_)
        if (p->destroyed_) return true;
      return false;
    };
    // OnDestroy of each behaviour once, walking the subtrees of the top-most destroyed objects.
    for (GameObject* go : batch) {
      if (covered(go)) continue;
      subtree.clear();
      CollectDestroyed(go, subtree);
      for (GameObject* g : subtree)
        ForEachBehaviour(g, [](Behaviour* b) {
          if (!b->awoken_) return;
          b->awoken_ = false;
          b->OnDestroy();
        });
    }
    // All tops are found before any is freed, because covered() reads parent_ of every object in
    // the batch. They are tested anew since a hook may have destroyed an ancestor: that one is in
    // the next round and takes this object along.
    tops.clear();
    for (GameObject* go : batch)
      if (!covered(go)) tops.push_back(go);
    for (GameObject* go : tops) go->TakeFromParent().reset();
  }
  // Drops the pointers to freed objects but keeps the storage.
  batch.clear();
  subtree.clear();
  tops.clear();
  CompactBehaviours();
  if (animationsDirty_) {
    std::erase(skeletons_, nullptr);
    std::erase(bursts_, nullptr);
    animationsDirty_ = false;
  }
}

void World::OnObjectFreed(GameObject* go) {
  pool_->Forget(go);
  // Tweens of objects below one being freed went with the top one's (KillOwned covers children).
  bool covered = tearingDown_;
  for (GameObject* p = go->parent_; p && !covered; p = p->parent_) covered = p->destroyed_;
  if (!covered) tweens_->KillOwned(go);
  // Reads gameObject of every listed entry, so this has to run while the components of `go` still
  // exist. FreeDestroyed removes the nulls.
  for (auto& s : skeletons_)
    if (s && s->gameObject == go) {
      s = nullptr;
      animationsDirty_ = true;
    }
  for (auto& b : bursts_)
    if (b && b->gameObject == go) {
      b = nullptr;
      animationsDirty_ = true;
    }
}

void World::OnComponentAttached(Component* c) {
  // The drawing role sorts out the many other components without a cast each.
  const auto role = c->drawRole();
  if (role == Component::DrawRole::Skeleton) {
    if (auto* s = dynamic_cast<SkeletonAnimation*>(c)) skeletons_.push_back(s);
  } else if (role == Component::DrawRole::Particles) {
    if (auto* p = dynamic_cast<ParticleBurst*>(c)) bursts_.push_back(p);
  }
}

// --- Behaviours ---

void World::RegisterBehaviour(Behaviour* b) {
  // The index in behaviours_ lets UnregisterBehaviour find the entry without a search. It changes
  // on compaction, while order_ only rises and so keeps the creation order.
  b->slot_ = behaviours_.size();
  behaviours_.push_back(b);
  b->order_ = ++lastBehaviourOrder_;
  if (b->gameObject && b->gameObject->activeInTree_) LiveAdd(b);
  if (instantiating) {
    pendingAwake_.push_back(b);
    return;
  }
  // Set before the hook, so an object destroyed within its own Awake still gets OnDestroy.
  b->awoken_ = true;
  b->Awake();
  // Tested after Awake, which may have disabled the behaviour or its object; enabledState_
  // prevents a second OnEnable.
  if (!b->enabledState_ && b->awoken_ && b->isActiveAndEnabled()) {
    b->enabledState_ = true;
    b->OnEnable();
  }
}

void World::FlushPendingAwake() {
  // The list is taken away first: an Awake may build another template, whose behaviours then go
  // into the fresh list and not the one being walked.
  std::vector<Behaviour*> list = std::move(pendingAwake_);
  pendingAwake_.clear();
  for (Behaviour* b : list) {
    if (b->awoken_) continue;
    b->awoken_ = true;
    b->Awake();
    if (!b->enabledState_ && b->awoken_ && b->isActiveAndEnabled()) {
      b->enabledState_ = true;
      b->OnEnable();
    }
  }
}

void World::UnregisterBehaviour(Behaviour* b) {
  if (b->slot_ < behaviours_.size() && behaviours_[b->slot_] == b) {
    // Nulled, not erased, so the slots of the others and any loop by index stay right until
    // CompactBehaviours.
    behaviours_[b->slot_] = nullptr;
    behavioursDirty_ = true;
  }
  LiveRemove(b);
  std::erase(pendingAwake_, b);
  StopRoutinesOf(b);
  CancelInvokesOf(b);
}

void World::CompactBehaviours() {
  if (!behavioursDirty_) return;
  std::erase(behaviours_, nullptr);
  // Every slot is rewritten after the erase: in A, null, C the entry C moves from slot 2 to 1.
  for (std::size_t i = 0; i < behaviours_.size(); ++i) behaviours_[i]->slot_ = i;
  behavioursDirty_ = false;
}

void World::OnObjectDeactivated(GameObject* go) {
  ForEachBehaviour(go, [this](Behaviour* b) {
    StopRoutinesOf(b);
    CancelInvokesOf(b);
  });
}

// Nothing is resumed: the routines and delayed calls ended by OnObjectDeactivated stay ended.
void World::OnObjectActivated(GameObject* /*go*/) {}

// Lists by the activity of the object alone, so disabled behaviours are in the live list too.
void World::OnActiveInTreeChanged(GameObject* go, bool nowActive) {
  const auto& comps = go->components_;
  for (std::size_t i = 0; i < comps.size(); ++i) {
    if (!comps[i]->IsBehaviour()) continue;
    auto* b = static_cast<Behaviour*>(comps[i].get());
    if (nowActive) LiveAdd(b);
    else LiveRemove(b);
  }
}

void World::NotifyFocus(bool focused) {
  // The count is fixed first, so behaviours created by a hook are not notified; the null test
  // skips those freed meanwhile.
  const std::size_t n = behaviours_.size();
  for (std::size_t i = 0; i < n; ++i) {
    Behaviour* b = behaviours_[i];
    if (b && b->awoken_ && b->isActiveAndEnabled()) b->OnApplicationFocus(focused);
  }
}

void World::NotifyQuit() {
  const std::size_t n = behaviours_.size();
  for (std::size_t i = 0; i < n; ++i) {
    Behaviour* b = behaviours_[i];
    if (b && b->awoken_ && b->isActiveAndEnabled()) b->OnApplicationQuit();
  }
  quitRequested = true;
}

// --- Routines and delayed calls (RoutineScheduler.cpp, DelayedCalls.cpp) ---

RoutineHandle World::StartRoutine(Routine routine, Behaviour* owner) {
  return routines_->Start(std::move(routine), owner);
}
void World::StopRoutine(RoutineHandle handle) { routines_->Stop(handle); }
void World::StopRoutinesOf(Behaviour* owner) { routines_->StopAllOf(owner); }
bool World::IsRoutineRunning(RoutineHandle handle) const { return routines_->IsRunning(handle); }
int World::RoutineCount() const { return routines_->Count(); }
bool World::AwaitChild(Routine::Handle parent, Routine::Handle child) { return routines_->AwaitChild(parent, child); }

void World::Invoke(Behaviour* owner, std::string_view name, float seconds, Callback fn) {
  calls_->Schedule(owner, name, seconds, std::move(fn));
}
void World::DelayedCall(Behaviour* owner, float seconds, Callback fn) {
  calls_->Schedule(owner, {}, seconds, std::move(fn));
}
void World::CancelInvoke(Behaviour* owner, std::string_view name) { calls_->Cancel(owner, name); }
void World::CancelInvokesOf(Behaviour* owner) { calls_->CancelAllOf(owner); }
bool World::IsInvoking(const Behaviour* owner, std::string_view name) const { return calls_->IsScheduled(owner, name); }
int World::DelayedCallCount() const { return calls_->Count(); }

// --- Layers and services ---

int World::SortingLayerIndex(std::string_view name) const {
  for (std::size_t i = 0; i < sortingLayers_.size(); ++i)
    if (sortingLayers_[i] == name) return static_cast<int>(i);
  // Remembers each unknown name, so drawing the same object every frame warns once.
  if (std::find(unknownLayers_.begin(), unknownLayers_.end(), name) == unknownLayers_.end()) {
    unknownLayers_.emplace_back(name);
    LogWarning("Unknown sorting layer '", name, "'; drawn in Default");
  }
  // Default need not be first: with Back, Default an unknown name gives 1. A list from
  // SetSortingLayers without Default gives 0.
  for (std::size_t i = 0; i < sortingLayers_.size(); ++i)
    if (sortingLayers_[i] == "Default") return static_cast<int>(i);
  return 0;
}

PrefStore& World::prefs() {
  if (!prefs_) prefs_ = std::make_unique<PrefStore>(dataDir_ / "prefs.json");
  return *prefs_;
}

Resources& World::resources() {
  if (!resources_) resources_ = std::make_unique<Resources>(assetsDir_);
  return *resources_;
}

WebClient& World::web() {
  // Making the client does not open libcurl yet; its first allowed request does.
  if (!web_) web_ = std::make_unique<WebClient>();
  return *web_;
}

Settings& World::settings() {
  if (!settings_) settings_ = std::make_unique<Settings>(dataDir_);
  return *settings_;
}

}  // namespace eng
