#include "engine/Audio.h"
#include "engine/World.h"

#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <mutex>
#include <thread>

#include <nlohmann/json.hpp>

#include "engine/Components.h"
#include "engine/Draw.h"
#include "engine/GameLocals.h"
#include "engine/Input.h"
#include "engine/Log.h"
#include "engine/Pool.h"
#include "engine/PrefStore.h"
#include "engine/Resources.h"
#include "engine/Settings.h"
#include "engine/Skeleton.h"
#include "engine/Templates.h"
#include "engine/Tween.h"
#include "engine/Web.h"

#ifndef BURSTWOOD_ASSETS_DIR
#define BURSTWOOD_ASSETS_DIR "assets"
#endif

namespace eng {

struct World::RoutineEntry {
  std::uint64_t id = 0;
  Routine::Handle h{};
  Behaviour* owner = nullptr;
  std::uint64_t parentId = 0;  // set for a routine awaited by another one
  bool dead = false;           // stopped or finished; removed at the end of the routine step
};

struct World::InvokeEntry {
  Behaviour* owner = nullptr;
  std::string name;  // empty: a plain delayed call
  double dueAt = 0;
  std::uint64_t seq = 0;
  std::uint64_t frame = 0;  // frame it was scheduled in: never runs in that frame
  std::function<void()> fn;
  bool dead = false;
};

namespace {

thread_local World* t_current = nullptr;

// Worlds alive in the process: a world restores the previous current one only if it still lives.
std::mutex g_liveMutex;
std::vector<World*> g_live;

bool IsLive(World* w) {
  std::lock_guard lock(g_liveMutex);
  return std::find(g_live.begin(), g_live.end(), w) != g_live.end();
}

std::filesystem::path MakeTempDataDir() {
  std::error_code ec;
  std::filesystem::path base = std::filesystem::temp_directory_path(ec);
  if (ec) base = "/tmp";
  std::string pattern = (base / "burstwood-XXXXXX").string();
  if (mkdtemp(pattern.data()) == nullptr) {
    LogError("World: cannot create a temporary data folder under ", base.string());
    return {};
  }
  return pattern;
}

// The behaviours of an object, in the order they were attached.
template <class F>
void ForEachBehaviour(const GameObject* go, F&& f) {
  const auto& comps = go->components();
  for (std::size_t i = 0; i < comps.size(); ++i)
    if (comps[i]->IsBehaviour()) f(static_cast<Behaviour*>(comps[i].get()));
}

}  // namespace

// --- Life ---

World::World(WorldOptions options)
    : platform_(options.platform ? std::move(options.platform) : MakeNullPlatform()),
      assetsDir_(options.assetsDir.empty() ? std::filesystem::path(BURSTWOOD_ASSETS_DIR) : options.assetsDir),
      dataDir_(options.dataDir),
      tweens_(std::make_unique<TweenManager>(this)),
      templates_(std::make_unique<Templates>(this)),
      pool_(std::make_unique<Pool>(this)),
      input_(std::make_unique<Input>()) {
  if (dataDir_.empty()) {
    dataDir_ = MakeTempDataDir();
    ownsDataDir_ = !dataDir_.empty();
  } else {
    std::error_code ec;
    std::filesystem::create_directories(dataDir_, ec);
    if (ec) LogWarning("World: cannot create the data folder ", dataDir_.string(), ": ", ec.message());
  }
  locals_ = std::make_unique<GameLocals>();
  random_.Seed(options.seed);
  effectsRandom_.Seed(options.seed ^ 0x5eed0f1ec75ull);
  {
    std::lock_guard lock(g_liveMutex);
    g_live.push_back(this);
  }
  previousCurrent_ = t_current;
  MakeCurrent();
  root_.reset(new GameObject(this, "Root"));

  const std::filesystem::path layers = assetsDir_ / "engine" / "layers.json";
  std::ifstream in(layers);
  if (!in) {
    LogWarning("World: no sorting layers at ", layers.string(), "; only Default");
  } else {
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
      if (std::find(names.begin(), names.end(), "Default") == names.end()) names.insert(names.begin(), "Default");
      sortingLayers_ = std::move(names);
    }
  }
  templates_->LoadFolder((assetsDir_ / "templates").string());
}

World::~World() {
  World* const outer = t_current;
  t_current = this;  // OnDestroy hooks may reach the world through current()
  tearingDown_ = true;

  // Routine frames first, while every object their locals point at still lives.
  std::vector<RoutineEntry> routines = std::move(routines_);
  routines_.clear();
  for (auto& e : routines) {
    if (!e.h) continue;
    Routine::Handle h = std::exchange(e.h, {});
    h.destroy();
  }
  invokes_.clear();
  dueInvokes_.clear();
  tweens_->KillAll(false);

  for (std::size_t i = 0; i < behaviours_.size(); ++i) {
    Behaviour* b = behaviours_[i];
    if (b && b->awoken_) {
      b->awoken_ = false;
      b->OnDestroy();
    }
  }
  invokes_.clear();
  tweens_->KillAll(false);
  root_.reset();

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
  if (outer != this) t_current = outer;
  else t_current = (previousCurrent_ && IsLive(previousCurrent_)) ? previousCurrent_ : nullptr;
}

World* World::current() { return t_current; }

void World::MakeCurrent() { t_current = this; }

WorldScope::WorldScope(World* world) : outer_(t_current) { t_current = world; }
WorldScope::~WorldScope() { t_current = outer_; }

// --- Objects ---

GameObject* World::Create(std::string name, GameObject* parent) {
  if (!parent) parent = root_.get();
  auto go = std::unique_ptr<GameObject>(new GameObject(this, std::move(name)));
  GameObject* raw = go.get();
  raw->parent_ = parent;
  raw->activeInTree_ = parent->activeInTree_;
  parent->children_.push_back(std::move(go));
  parent->childViews_.push_back(raw);
  return raw;
}

void World::Destroy(GameObject* go) {
  if (!go || go == root_.get()) return;
  for (GameObject* g = go; g; g = g->parent_)
    if (g->destroyed_) return;  // already going, with an ancestor or on its own
  const bool was = go->activeInHierarchy();
  go->destroyed_ = true;
  go->RefreshActiveInTree();
  if (was) go->PropagateActive(false);
  if (!tearingDown_) tweens_->KillOwned(go);  // also the tweens of the objects below it
  go->EndLifeOfTree();  // after the stops above, which still find their owners
  destroyQueue_.push_back(go);
}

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
  while (!destroyQueue_.empty()) {
    batch.clear();
    batch.swap(destroyQueue_);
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
    tops.clear();
    for (GameObject* go : batch)
      if (!covered(go)) tops.push_back(go);
    for (GameObject* go : tops) go->TakeFromParent().reset();
  }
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
  if (pressedButton_ == go) pressedButton_ = nullptr;
  pool_->Forget(go);
  // Tweens of objects below one being freed went with the top one's (KillOwned covers children).
  bool covered = tearingDown_;
  for (GameObject* p = go->parent_; p && !covered; p = p->parent_) covered = p->destroyed_;
  if (!covered) tweens_->KillOwned(go);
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
  if (auto* s = dynamic_cast<SkeletonAnimation*>(c)) skeletons_.push_back(s);
  else if (auto* p = dynamic_cast<ParticleBurst*>(c)) bursts_.push_back(p);
}

// --- Behaviours ---

void World::RegisterBehaviour(Behaviour* b) {
  b->slot_ = behaviours_.size();
  behaviours_.push_back(b);
  b->order_ = ++lastBehaviourOrder_;
  if (b->gameObject && b->gameObject->activeInTree_) LiveAdd(b);
  if (instantiating) {
    pendingAwake_.push_back(b);
    return;
  }
  b->awoken_ = true;
  b->Awake();
  if (!b->enabledState_ && b->awoken_ && b->isActiveAndEnabled()) {
    b->enabledState_ = true;
    b->OnEnable();
  }
}

void World::FlushPendingAwake() {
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
  for (std::size_t i = 0; i < behaviours_.size(); ++i) behaviours_[i]->slot_ = i;
  behavioursDirty_ = false;
}

void World::OnObjectDeactivated(GameObject* go) {
  ForEachBehaviour(go, [this](Behaviour* b) {
    StopRoutinesOf(b);
    CancelInvokesOf(b);
  });
}

void World::OnObjectActivated(GameObject* /*go*/) {}

void World::OnActiveInTreeChanged(GameObject* go, bool nowActive) {
  const auto& comps = go->components_;
  for (std::size_t i = 0; i < comps.size(); ++i) {
    if (!comps[i]->IsBehaviour()) continue;
    auto* b = static_cast<Behaviour*>(comps[i].get());
    if (nowActive) LiveAdd(b);
    else LiveRemove(b);
  }
}

namespace {

template <class List>
auto LiveFind(List& live, std::uint64_t order) {
  return std::lower_bound(live.begin(), live.end(), order,
                          [](const auto& e, std::uint64_t v) { return e.order < v; });
}

}  // namespace

void World::LiveAdd(Behaviour* b) {
  if (b->live_) return;
  b->live_ = true;
  if (!b->started_) ++liveUnstarted_;
  auto it = LiveFind(live_, b->order_);
  if (it != live_.end() && it->order == b->order_) {
    it->behaviour = b;  // came back before its place was dropped
    return;
  }
  const auto pos = static_cast<std::size_t>(it - live_.begin());
  live_.insert(it, LiveEntry{b->order_, b});
  // Inserted before the pass's place: the pass keeps its entry (the newcomer is behind it, as it
  // would be in creation order).
  if (inPass_ && pos <= liveCursor_) ++liveCursor_;
}

void World::LiveRemove(Behaviour* b) {
  if (!b->live_) return;
  b->live_ = false;
  if (!b->started_) --liveUnstarted_;
  auto it = LiveFind(live_, b->order_);
  if (it == live_.end() || it->order != b->order_) return;
  it->behaviour = nullptr;
  liveHoles_ = true;
}

void World::CompactLive() {
  if (!liveHoles_ || inPass_) return;
  std::erase_if(live_, [](const LiveEntry& e) { return e.behaviour == nullptr; });
  liveHoles_ = false;
}

void World::NotifyFocus(bool focused) {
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

// --- The frame ---

void World::Step(double realDelta) {
  if (stepping_) {
    LogError("World::Step called inside a frame; ignored");
    return;
  }
  stepping_ = true;
  World* const outer = t_current;
  t_current = this;

  clock.Advance(realDelta);                                       // 1
  input_->BeginFrame();                                            // 2
  DispatchPointer();
  // 3: only behaviours on active objects are walked, in creation order; those created from here
  // on wait for the next frame.
  CompactLive();
  const std::uint64_t lastOrder = lastBehaviourOrder_;
  inPass_ = true;
  for (liveCursor_ = 0; liveUnstarted_ > 0 && liveCursor_ < live_.size(); ++liveCursor_) {
    const LiveEntry e = live_[liveCursor_];
    if (e.order > lastOrder) break;
    Behaviour* b = e.behaviour;
    if (b && b->awoken_ && !b->started_ && b->isActiveAndEnabled()) {
      b->started_ = true;
      --liveUnstarted_;  // a live entry: the object is active
      b->Start();
    }
  }
  for (liveCursor_ = 0; liveCursor_ < live_.size(); ++liveCursor_) {
    const LiveEntry e = live_[liveCursor_];
    if (e.order > lastOrder) break;
    Behaviour* b = e.behaviour;
    if (b && b->started_ && b->awoken_ && b->isActiveAndEnabled()) b->Update();
  }
  inPass_ = false;
  StepInvokes();                                                  // 4
  StepRoutines();                                                 // 5
  tweens_->Step(clock.deltaTime, clock.unscaledDeltaTime);         // 6
  StepAnimations(clock.deltaTime);                                // 7
  FreeDestroyed();                                                // 8
  if (web_) web_->Poll();
  input_->EndFrame();

  t_current = outer;
  stepping_ = false;
}

void World::StepSeconds(double seconds) {
  const double frames = std::ceil(seconds / GameClock::kFixedStep - 1e-6);
  for (int i = 0; i < static_cast<int>(frames); ++i) Step();
}

void World::StepAnimations(float dt) {
  const std::size_t ns = skeletons_.size();
  for (std::size_t i = 0; i < ns; ++i) {
    SkeletonAnimation* s = skeletons_[i];
    if (s && s->enabled && s->gameObject->activeInHierarchy()) s->Step(dt);
  }
  const std::size_t nb = bursts_.size();
  for (std::size_t i = 0; i < nb; ++i) {
    ParticleBurst* p = bursts_[i];
    if (p && !p->particles.empty() && p->gameObject->activeInHierarchy()) p->StepParticles(dt);
  }
}

void World::Run(int maxFrames) {
  if (headless()) {
    for (int f = 0; !quitRequested && (maxFrames <= 0 || f < maxFrames); ++f) Step();
    return;
  }
  if (!mediaLoaded_) {
    renderer().LoadSprites((assetsDir_ / "art").string());
    audio().LoadFolder((assetsDir_ / "sounds").string());
    mediaLoaded_ = true;
  }
  std::vector<DrawItem> items;
  double last = platform_->RealSeconds();
  for (int f = 0; !quitRequested && (maxFrames <= 0 || f < maxFrames); ++f) {
    const double frameStart = platform_->RealSeconds();
    if (!platform_->PollEvents(*input_)) {
      NotifyQuit();
      break;
    }
    if (int focus = platform_->TakeFocusChange(); focus != 0) NotifyFocus(focus > 0);
    const double now = platform_->RealSeconds();
    Step(now - last);
    last = now;
    items.clear();
    CollectDrawList(*this, items);
    renderer().Draw(items, camera);
    platform_->Present();
    // Without vertical sync the loop would spin: hold the frame to about 60 per second.
    const double spent = platform_->RealSeconds() - frameStart;
    if (spent < GameClock::kFixedStep - 0.001)
      std::this_thread::sleep_for(std::chrono::duration<double>(GameClock::kFixedStep - spent));
  }
}

// --- Pointer ---

void World::DispatchPointer() {
  const auto& events = input_->pointerEvents();
  if (events.empty() && !input_->GetMouseButton()) {
    input_->SetOverUI(false);
    return;
  }
  auto buttonOf = [](GameObject* hit) -> GameObject* {
    for (GameObject* g = hit; g; g = g->parent())
      if (g->GetComponent<Button>()) return g;
    return nullptr;
  };
  bool over = false, sawDown = false;
  for (std::size_t i = 0; i < events.size(); ++i) {
    const Input::PointerEvent ev = events[i];
    if (ev.kind == Input::PointerEvent::Down) {
      GameObject* hit = UIHit(ev.screen);
      sawDown = true;
      over = over || hit != nullptr;
      pressedButton_ = buttonOf(hit);
    } else if (ev.kind == Input::PointerEvent::Up) {
      GameObject* hit = UIHit(ev.screen);
      if (!sawDown) over = over || hit != nullptr;
      GameObject* pressed = std::exchange(pressedButton_, nullptr);
      if (pressed && buttonOf(hit) == pressed && pressed->activeInHierarchy()) {
        Button* button = pressed->GetComponent<Button>();
        if (button && button->interactable) button->onClick.Invoke();
      }
    }
  }
  if (!sawDown && !over && input_->GetMouseButton()) over = UIHit(input_->mousePosition()) != nullptr;
  input_->SetOverUI(over);
}

// --- Routines ---

int World::FindRoutine(std::uint64_t id) const {
  // Entries are appended with growing ids and removed in place, so the list stays sorted.
  auto it = std::lower_bound(routines_.begin(), routines_.end(), id,
                             [](const RoutineEntry& e, std::uint64_t v) { return e.id < v; });
  if (it == routines_.end() || it->id != id) return -1;
  return static_cast<int>(it - routines_.begin());
}

void World::MarkRoutineDead(RoutineEntry& e) {
  if (e.dead) return;
  e.dead = true;
  if (e.owner) --e.owner->routineCount_;
}

RoutineHandle World::StartRoutine(Routine routine, Behaviour* owner) {
  if (!routine.valid() || tearingDown_) return {};
  if (owner && (!owner->gameObject || !owner->gameObject->activeInHierarchy())) {
    LogWarning("StartCoroutine: '", owner->gameObject ? owner->gameObject->name : std::string("?"),
               "' is inactive; the routine does not run");
    return {};
  }
  Routine::Handle h = routine.Release();
  const std::uint64_t id = NextId();
  h.promise().world = this;
  h.promise().id = id;
  routines_.push_back(RoutineEntry{id, h, owner, 0, false});
  if (owner) ++owner->routineCount_;
  ResumeRoutine(routines_.size() - 1);
  return RoutineHandle{id};
}

bool World::AwaitChild(Routine::Handle parent, Routine::Handle child) {
  const std::uint64_t pid = parent.promise().id;
  int pidx = FindRoutine(pid);
  if (pidx < 0 || tearingDown_) {
    child.destroy();
    return false;
  }
  if (routines_[pidx].dead) {  // stopped while running: suspend, and be destroyed
    child.destroy();
    return true;
  }
  Behaviour* owner = routines_[pidx].owner;
  const std::uint64_t id = NextId();
  child.promise().world = this;
  child.promise().id = id;
  auto& pp = parent.promise();
  pp.waitKind = WaitKind::Child;
  pp.childId = id;
  pp.waitFrame = clock.frameCount;
  routines_.push_back(RoutineEntry{id, child, owner, pid, false});
  if (owner) ++owner->routineCount_;
  ResumeRoutine(routines_.size() - 1);
  const int cidx = FindRoutine(id);
  if (cidx >= 0 && !routines_[cidx].dead) return true;
  pidx = FindRoutine(pid);
  if (pidx < 0 || routines_[pidx].dead) return true;
  pp.waitKind = WaitKind::None;
  pp.childId = 0;
  return false;  // the child ended at once: go on without a frame of delay
}

void World::ResumeRoutine(std::size_t index) {
  if (index >= routines_.size()) return;
  RoutineEntry& e = routines_[index];
  if (e.dead || !e.h) return;
  const std::uint64_t id = e.id;
  const Routine::Handle h = e.h;
  h.promise().waitKind = WaitKind::None;
  h.promise().condition = nullptr;
  runningRoutines_.push_back(id);
  h.resume();
  runningRoutines_.pop_back();
  const int idx = FindRoutine(id);
  if (idx < 0) return;
  if (routines_[idx].dead) {
    DestroyRoutineFrame(id);  // stopped while it ran: its frame goes now that it is suspended
    return;
  }
  if (h.done()) FinishRoutine(id);
}

void World::DestroyRoutineFrame(std::uint64_t id) {
  const int idx = FindRoutine(id);
  if (idx < 0) return;
  Routine::Handle h = std::exchange(routines_[idx].h, {});
  if (h) h.destroy();  // may run destructors of its locals, which may touch the routine list
}

void World::FinishRoutine(std::uint64_t id) {
  const int idx = FindRoutine(id);
  if (idx < 0) return;
  const std::uint64_t parentId = routines_[idx].parentId;
  MarkRoutineDead(routines_[idx]);
  DestroyRoutineFrame(id);
  if (!parentId) return;
  const int pidx = FindRoutine(parentId);
  if (pidx < 0 || routines_[pidx].dead || !routines_[pidx].h) return;
  const auto& pp = routines_[pidx].h.promise();
  if (pp.waitKind != WaitKind::Child || pp.childId != id) return;
  if (std::find(runningRoutines_.begin(), runningRoutines_.end(), parentId) != runningRoutines_.end())
    return;  // the parent is starting this child right now; AwaitChild lets it go on
  ResumeRoutine(static_cast<std::size_t>(pidx));
}

void World::StopRoutineById(std::uint64_t id) {
  const int idx = FindRoutine(id);
  if (idx < 0 || routines_[idx].dead) return;
  MarkRoutineDead(routines_[idx]);
  const Routine::Handle h = routines_[idx].h;
  const std::uint64_t parentId = routines_[idx].parentId;
  const std::uint64_t childId = (h && h.promise().waitKind == WaitKind::Child) ? h.promise().childId : 0;
  const bool running = std::find(runningRoutines_.begin(), runningRoutines_.end(), id) != runningRoutines_.end();
  if (!running) DestroyRoutineFrame(id);
  if (childId) StopRoutineById(childId);
  if (parentId) {
    // A child stopped on its own: its parent goes on in the next frame.
    const int pidx = FindRoutine(parentId);
    if (pidx >= 0 && !routines_[pidx].dead && routines_[pidx].h) {
      auto& pp = routines_[pidx].h.promise();
      if (pp.waitKind == WaitKind::Child && pp.childId == id) {
        pp.waitKind = WaitKind::Frame;
        pp.waitFrame = clock.frameCount;
      }
    }
  }
}

void World::StopRoutine(RoutineHandle handle) {
  if (handle) StopRoutineById(handle.id);
}

void World::StopRoutinesOf(Behaviour* owner) {
  if (owner && owner->routineCount_ <= 0) return;
  for (std::size_t i = 0; i < routines_.size(); ++i) {
    if (routines_[i].owner == owner && !routines_[i].dead) StopRoutineById(routines_[i].id);
    if (owner && owner->routineCount_ <= 0) break;
  }
}

bool World::IsRoutineRunning(RoutineHandle handle) const {
  if (!handle) return false;
  const int idx = FindRoutine(handle.id);
  return idx >= 0 && !routines_[idx].dead;
}

int World::RoutineCount() const {
  int n = 0;
  for (const auto& e : routines_) n += e.dead ? 0 : 1;
  return n;
}

bool World::IsDue(const Routine::promise_type& p) const {
  if (p.waitFrame >= clock.frameCount) return false;
  switch (p.waitKind) {
    case WaitKind::Seconds: return clock.time + kWaitSlack >= p.resumeAt;
    case WaitKind::RealSeconds: return clock.unscaledTime + kWaitSlack >= p.resumeAt;
    case WaitKind::Frame: return true;
    case WaitKind::Condition: return !p.condition || p.condition();
    case WaitKind::Child:
    case WaitKind::None: return false;
  }
  return false;
}

void World::StepRoutines() {
  if (routines_.empty()) return;
  // Routines started during this step already ran to their first wait: only the earlier ones.
  const std::size_t n = routines_.size();
  for (std::size_t i = 0; i < n; ++i) {
    if (routines_[i].dead || !routines_[i].h) continue;
    auto& p = routines_[i].h.promise();
    if (p.waitKind == WaitKind::Condition && p.waitFrame < clock.frameCount && p.condition) {
      // The test is game code: it may stop this very routine, whose frame holds the test.
      const std::uint64_t id = routines_[i].id;
      runningRoutines_.push_back(id);
      const bool passed = p.condition();
      runningRoutines_.pop_back();
      if (routines_[i].dead) {
        DestroyRoutineFrame(id);
        continue;
      }
      if (!passed) continue;
    } else if (!IsDue(p)) {
      continue;
    }
    ResumeRoutine(i);
  }
  std::erase_if(routines_, [](const RoutineEntry& e) { return e.dead && !e.h; });
}

// --- Delayed calls ---

void World::MarkInvokeDead(InvokeEntry& e) {
  if (e.dead) return;
  e.dead = true;
  if (e.owner) --e.owner->invokeCount_;
}

void World::Invoke(Behaviour* owner, std::string_view name, float seconds, std::function<void()> fn) {
  if (!fn || tearingDown_) return;
  if (owner && (!owner->gameObject || !owner->gameObject->activeInHierarchy())) {
    LogWarning("Invoke '", name, "': '", owner->gameObject ? owner->gameObject->name : std::string("?"),
               "' is inactive; not scheduled");
    return;
  }
  if (!name.empty()) CancelInvoke(owner, name);
  invokes_.push_back(InvokeEntry{owner, std::string(name), clock.time + std::max(0.0f, seconds), ++invokeSeq_,
                                 clock.frameCount, std::move(fn), false});
  if (owner) ++owner->invokeCount_;
}

void World::DelayedCall(Behaviour* owner, float seconds, std::function<void()> fn) {
  Invoke(owner, {}, seconds, std::move(fn));
}

void World::CancelInvoke(Behaviour* owner, std::string_view name) {
  if (name.empty() || (owner && owner->invokeCount_ <= 0)) return;
  for (auto* list : {&invokes_, &dueInvokes_})
    for (auto& e : *list)
      if (!e.dead && e.owner == owner && e.name == name) MarkInvokeDead(e);
}

void World::CancelInvokesOf(Behaviour* owner) {
  if (owner && owner->invokeCount_ <= 0) return;
  for (auto* list : {&invokes_, &dueInvokes_})
    for (auto& e : *list)
      if (!e.dead && e.owner == owner) MarkInvokeDead(e);
}

bool World::IsInvoking(const Behaviour* owner, std::string_view name) const {
  if (owner && owner->invokeCount_ <= 0) return false;
  for (const auto* list : {&invokes_, &dueInvokes_})
    for (const auto& e : *list)
      if (!e.dead && e.owner == owner && (name.empty() || e.name == name)) return true;
  return false;
}

int World::DelayedCallCount() const {
  int n = 0;
  for (const auto* list : {&invokes_, &dueInvokes_})
    for (const auto& e : *list) n += e.dead ? 0 : 1;
  return n;
}

void World::StepInvokes() {
  if (invokes_.empty()) return;
  const double now = clock.time + kWaitSlack;
  const std::uint64_t frame = clock.frameCount;
  std::size_t keep = 0;
  for (std::size_t i = 0; i < invokes_.size(); ++i) {
    InvokeEntry& e = invokes_[i];
    if (e.dead) continue;
    if (e.frame < frame && e.dueAt <= now) dueInvokes_.push_back(std::move(e));
    else if (keep != i) invokes_[keep++] = std::move(e);
    else ++keep;
  }
  invokes_.resize(keep);
  if (dueInvokes_.empty()) return;
  // Scheduling numbers are unique, so this order is total: a plain sort gives what a stable one
  // would, without the stable sort's buffer on every frame with a due call.
  auto before = [](const InvokeEntry& a, const InvokeEntry& b) {
    return a.dueAt != b.dueAt ? a.dueAt < b.dueAt : a.seq < b.seq;
  };
  if (!std::is_sorted(dueInvokes_.begin(), dueInvokes_.end(), before))
    std::sort(dueInvokes_.begin(), dueInvokes_.end(), before);
  // Calls scheduled meanwhile go to invokes_; a cancel marks entries here dead.
  for (std::size_t i = 0; i < dueInvokes_.size(); ++i) {
    if (dueInvokes_[i].dead) continue;
    MarkInvokeDead(dueInvokes_[i]);
    std::function<void()> fn = std::move(dueInvokes_[i].fn);
    fn();
  }
  dueInvokes_.clear();
}

// --- Layers and services ---

int World::SortingLayerIndex(std::string_view name) const {
  for (std::size_t i = 0; i < sortingLayers_.size(); ++i)
    if (sortingLayers_[i] == name) return static_cast<int>(i);
  if (std::find(unknownLayers_.begin(), unknownLayers_.end(), name) == unknownLayers_.end()) {
    unknownLayers_.emplace_back(name);
    LogWarning("Unknown sorting layer '", name, "'; drawn in Default");
  }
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
  if (!web_) web_ = std::make_unique<WebClient>();
  return *web_;
}

Settings& World::settings() {
  if (!settings_) settings_ = std::make_unique<Settings>(dataDir_);
  return *settings_;
}

}  // namespace eng
