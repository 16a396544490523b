#pragma once
// One running game: its object tree, clocks, routines, delayed calls, value animations, pool,
// random generator, input, camera, and the services of the platform. Several worlds can live side
// by side (one per thread); World::current() is the world of this thread.
//
// One frame (Step):
//   1. the clocks advance (headless: exactly 1/60 s; in a window: the real frame time, capped);
//   2. pointer events are matched against buttons (user-interface clicks fire here);
//   3. Start of behaviours that have not started, then Update of every active behaviour, in the
//      order the behaviours were created;
//   4. delayed calls that are due, in the order of their due time (then of scheduling);
//   5. routines whose wait is over, in the order they were started;
//   6. value animations; 7. skeletal clips and particles;
//   8. objects destroyed during the frame are freed; web requests are polled.
// Behaviours created during a frame get their Start and first Update in the next one; a destroyed
// object is inactive at once and freed in step 8.
// Pointer and key events queued before the frame are read in 2 and visible to the game through
// the whole frame; the per-frame flags are cleared at the end of it.
//
// Waits. Game time t is the clock after step 1 of the current frame. A wait begun in frame F
// never ends in frame F (so a wait of 0 resumes in frame F+1):
//   WaitForSeconds(s): resumes in the first frame after F whose time >= t(F) + s (1e-4 s of slack
//     absorbs float rounding, so 0.1 s is exactly 6 headless frames); WaitForSecondsRealtime the
//     same on unscaled time.
//   NextFrame: frame F+1. WaitUntil/WaitWhile: the first frame after F in which the test passes,
//     tested once per frame in step 5.
//   co_await child: the child starts at once, runs up to its first wait; the outer routine goes on
//     right after the child ends (in the same frame, or at once when the child never waited).
//     Stopping the outer routine stops the child.
// Delayed calls follow the same rule: Invoke(name, s) in frame F runs in the first frame after F
// whose time >= t(F) + s. A routine stopped while it runs (by itself, or by its owner being
// deactivated) is destroyed when it suspends, never resumed again.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/Callback.h"
#include "engine/Camera.h"
#include "engine/Clock.h"
#include "engine/GameObject.h"
#include "engine/Platform.h"
#include "engine/Random.h"
#include "engine/Routine.h"

namespace eng {

// Held through pointers, so a file that includes this one parses only what it uses: the tween,
// pool, template and input headers come with the files that call them.
class DelayedCalls;
class GameLocals;
class Input;
class ParticleBurst;
class Pool;
class PrefStore;
class Resources;
class RoutineScheduler;
class Settings;
class SkeletonAnimation;
class Templates;
class TweenManager;
class WebClient;

struct WorldOptions {
  std::filesystem::path assetsDir;  // empty: the build's assets folder
  std::filesystem::path dataDir;    // empty: a fresh temporary folder (tests)
  std::uint64_t seed = 1;
  std::unique_ptr<Platform> platform;  // null: the null platform (headless)
};

class World {
 public:
  explicit World(WorldOptions options = {});
  ~World();
  World(const World&) = delete;
  World& operator=(const World&) = delete;

  static World* current();
  void MakeCurrent();

  // Objects.
  GameObject* Create(std::string name, GameObject* parent = nullptr);
  void Destroy(GameObject* go);  // freed at the end of the frame; deactivated at once
  GameObject* root() const { return root_.get(); }
  GameObject* Find(std::string_view path) const { return root_->Find(path); }

  // Time.
  // One frame of `realDelta` real seconds (at most `maxStep` of them: GameClock::Advance).
  void Step(double realDelta = GameClock::kFixedStep, double maxStep = GameClock::kMaxStep);
  void StepFrames(int frames) { for (int i = 0; i < frames; ++i) Step(); }
  void StepSeconds(double seconds);
  GameClock clock;
  WallClock wallClock;
  float deltaTime() const { return clock.deltaTime; }
  double time() const { return clock.time; }
  std::uint64_t frameCount() const { return clock.frameCount; }

  // Routines (usually started through Behaviour::StartCoroutine; engine/RoutineScheduler.h).
  RoutineHandle StartRoutine(Routine routine, Behaviour* owner);
  void StopRoutine(RoutineHandle handle);
  void StopRoutinesOf(Behaviour* owner);
  bool IsRoutineRunning(RoutineHandle handle) const;
  int RoutineCount() const;

  // Delayed calls (usually through Behaviour::Invoke / DelayedCall; engine/DelayedCalls.h). owner
  // may be null.
  void Invoke(Behaviour* owner, std::string_view name, float seconds, Callback fn);
  void DelayedCall(Behaviour* owner, float seconds, Callback fn);
  void CancelInvoke(Behaviour* owner, std::string_view name);
  void CancelInvokesOf(Behaviour* owner);
  bool IsInvoking(const Behaviour* owner, std::string_view name) const;
  int DelayedCallCount() const;

  TweenManager& tweens() { return *tweens_; }
  Templates& templates() { return *templates_; }
  Pool& pool() { return *pool_; }
  Random& random() { return random_; }
  Input& input() { return *input_; }
  Camera camera;

  // Sorting layers, in drawing order (authored: assets/engine/layers.json).
  int SortingLayerIndex(std::string_view name) const;
  void SetSortingLayers(std::vector<std::string> names) { sortingLayers_ = std::move(names); }

  // Hit tests. World point -> the top-most active collider under it (last created wins ties).
  GameObject* Raycast(Vec2 worldPoint, std::uint32_t layerMask = 0xffffffffu) const;
  // Screen point (logical pixels) -> the top-most button or raycast image under it.
  GameObject* UIHit(Vec2 screen) const;
  // Screen-space rectangle of a user-interface object (its Image or Button size, scaled).
  Rect ScreenRect(const GameObject* go) const;

  // Platform and services.
  Platform& platform() { return *platform_; }
  Renderer& renderer() { return platform_->renderer(); }
  Audio& audio() { return platform_->audio(); }
  bool headless() const { return platform_->headless(); }
  PrefStore& prefs();
  Resources& resources();
  WebClient& web();
  Settings& settings();
  const std::filesystem::path& assetsDir() const { return assetsDir_; }
  const std::filesystem::path& dataDir() const { return dataDir_; }
  // What belongs to this running game rather than to the engine (engine/GameLocals.h).
  GameLocals& locals() const { return *locals_; }

  // Real seconds from now until a frame may change something without an outside event: 0 while
  // anything moves frame by frame (a tween, a clip, particles, a routine waiting for a frame or a
  // test, a web request in flight, a behaviour still to start, an object to free), else the
  // nearest timer (a delayed call, a timed wait, a tween's delay); infinity with none. What a
  // behaviour's Update does by itself is not seen: the window loop still wakes now and then.
  double SecondsToNextChange() const;

  // Runs a frame loop in the window until it is closed (or `maxFrames` frames, when positive).
  void Run(int maxFrames = 0);
  bool quitRequested = false;
  void NotifyFocus(bool focused);
  void NotifyQuit();

  // Internals for behaviours and objects.
  void RegisterBehaviour(Behaviour* b);
  void UnregisterBehaviour(Behaviour* b);
  void OnObjectDeactivated(GameObject* go);
  void OnObjectActivated(GameObject* go);
  void OnActiveInTreeChanged(GameObject* go, bool nowActive);  // before any hook of the change
  bool instantiating = false;  // a template is being built: Awake waits for all its fields
  std::uint64_t NextId() { return ++lastId_; }
  void FlushPendingAwake();     // Awake (and OnEnable) of behaviours built while instantiating
  void OnObjectFreed(GameObject* go);
  void OnComponentAttached(Component* c);
  // co_await of a child routine: registers and starts it; false when it already ended.
  bool AwaitChild(Routine::Handle parent, Routine::Handle child);
  // A generator for looks only (particles, shakes), so effects never shift the game's sequence.
  Random& effectsRandom() { return effectsRandom_; }
  bool tearingDown() const { return tearingDown_; }
  static constexpr double kWaitSlack = 1e-4;

 private:
  static void SetCurrent(World* world);  // also null
  // The frame's steps (WorldStep.cpp; freeing in World.cpp).
  void RunBehaviourPasses();
  void DispatchPointer();
  void StepAnimations(float dt);
  void FreeDestroyed();
  void CollectDestroyed(GameObject* go, std::vector<GameObject*>& out);
  void CompactBehaviours();

  std::unique_ptr<Platform> platform_;
  std::filesystem::path assetsDir_, dataDir_;
  bool ownsDataDir_ = false;
  std::unique_ptr<GameObject> root_;
  // The lists of what exists (behaviours, skeletons, bursts, the destroy queue) hold plain
  // pointers: a pooled copy stays in them through all its lives, and freeing takes it out.
  std::vector<Behaviour*> behaviours_;
  bool behavioursDirty_ = false;
  // The behaviours on active objects, in creation order: the Start and Update passes walk only
  // these. An entry that leaves keeps its place (null) until the next frame, so a pass can go on.
  struct LiveEntry {
    std::uint64_t order;
    Behaviour* behaviour;  // null: left
  };
  std::vector<LiveEntry> live_;
  std::size_t liveCursor_ = 0;  // the entry the pass is at
  bool inPass_ = false;
  bool liveHoles_ = false;
  int liveUnstarted_ = 0;  // live entries not started yet: without any, the Start pass is skipped
  std::uint64_t lastBehaviourOrder_ = 0;
  void LiveAdd(Behaviour* b);
  void LiveRemove(Behaviour* b);
  void CompactLive();
  std::unique_ptr<RoutineScheduler> routines_;
  std::unique_ptr<DelayedCalls> calls_;
  std::vector<GameObject*> destroyQueue_;
  std::vector<GameObject*> freeBatch_, freeSubtree_, freeTops_;  // FreeDestroyed's lists, reused
  std::unique_ptr<TweenManager> tweens_;
  std::unique_ptr<Templates> templates_;
  std::unique_ptr<Pool> pool_;
  Random random_;
  std::unique_ptr<Input> input_;
  std::vector<std::string> sortingLayers_{"Default"};
  std::unique_ptr<PrefStore> prefs_;
  std::unique_ptr<Resources> resources_;
  std::unique_ptr<WebClient> web_;
  std::unique_ptr<Settings> settings_;
  std::unique_ptr<GameLocals> locals_;
  Ref<GameObject> pressedButton_;  // kept from the press to the release, frames apart
  std::uint64_t lastId_ = 0;
  World* previousCurrent_ = nullptr;
  std::vector<Behaviour*> pendingAwake_;
  std::vector<SkeletonAnimation*> skeletons_;
  std::vector<ParticleBurst*> bursts_;
  bool animationsDirty_ = false;
  Random effectsRandom_;
  bool tearingDown_ = false;
  bool stepping_ = false;
  bool mediaLoaded_ = false;
  mutable std::vector<std::string> unknownLayers_;  // warned once each
  friend class Routine;
  friend struct WaitForSeconds;
};

}  // namespace eng
