#pragma once
// The object pool: copies of templates (engine/Templates.h) handed out and taken back, so pieces
// that come and go all game long are built once.
#include <functional>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/Math.h"

namespace eng {

class GameObject;
class World;

class Pool {
 public:
  explicit Pool(World* world) : world_(world) {}
  ~Pool();
  // A copy of the template at a world position under `parent` (the scene root when null). The
  // object is active, its behaviours got OnSpawned; on first creation Awake ran before.
  GameObject* Spawn(const std::string& templateName, Vec3 position, GameObject* parent = nullptr);
  GameObject* Spawn(const std::string& templateName, Vec3 position, float rotation, GameObject* parent);
  // Back to the pool: OnDespawned, then its routines, delayed calls and tweens are stopped, and it
  // is deactivated. Returning an object that is not out of the pool does nothing. Spawned objects
  // below it are returned first (each to its own template's pool), so a reused copy never carries
  // another pooled object with it. Its life ends: Refs to it and to the objects below it answer
  // null from then on, also once the copy is spawned again.
  //
  // A reused copy is restored to its template (Templates::Restore) before OnEnable and OnSpawned;
  // a behaviour's OnSpawned resets the rest of its state (fields the template does not set).
  void Despawn(GameObject* go);
  // Every spawned object is returned and every pooled copy destroyed; while copies are kept, the
  // copies stay for the next game instead, so it builds no pieces in play.
  void ClearAll();
  // For a world that plays game after game (the simulator, the benchmarks): ClearAll keeps the
  // copies. A kept copy is restored and gets OnSpawned as any reused copy does. A template of
  // which a game had to build copies in play gets spare copies at the next ClearAll, half as many
  // again as it has: a later game that needs a few more than any game before still builds none.
  // Spares are built inactive in the pool (Awake runs, nothing else) and come out after the
  // copies a game used before.
  void SetKeepCopies(bool keep) { keepCopies_ = keep; }
  bool keepsCopies() const { return keepCopies_; }
  int SpawnedCount() const;
  int CachedCount() const;
  // Objects currently out of the pool (for reports and tests).
  void ForEachSpawned(const std::function<void(GameObject*)>& fn) const;
  // The world tells the pool an object is being freed.
  void Forget(GameObject* go);

 private:
  World* world_;
  GameObject* root_ = nullptr;  // inactive holder of the pooled copies
  bool keepCopies_ = false;
  struct Copies {
    std::vector<GameObject*> free;
    bool builtInPlay = false;  // since the last ClearAll, while copies are kept
  };
  std::unordered_map<std::string, Copies> free_;
  std::vector<GameObject*> spawned_;
  std::vector<GameObject*> scratch_;  // subtrees of Spawn/Despawn, as a stack (hooks nest them)
  GameObject* Root();
  void BuildSpares();
};

}  // namespace eng
