/*
 * Builds the service hub, one per world, and starts its units once the dependency check has been
 * settled. Create adds the units before the hub on the same game object, so the hub's Awake can
 * gather them from the components. CheckDependencies then starts them directly or asks for a fix,
 * whose report waits in a queue that Update drains.
 */
#include "services/OrloGame.h"

#include "core/PerWorld.h"
#include "engine/World.h"
#include "services/AdNetworks.h"
#include "services/AnalyticsTransport.h"
#include "services/NotificationService.h"
#include "services/OrloAds.h"
#include "services/OrloAds3.h"
#include "services/OrloAnalytics.h"
#include "services/OrloLocalNotifycation.h"
#include "services/OrloRemoteConfig.h"
#include "services/RemoteConfigService.h"
#include "services/VideoAds.h"

// Works because the units and the hub are components of one game object; a unit without an object
// gets null.
OrloGame* BaseOrloUnit::hub() const { return gameObject ? gameObject->GetComponent<OrloGame>() : nullptr; }

OrloGame::OrloGame(std::unique_ptr<ServiceDependencies> dependencies) : dependencies_(std::move(dependencies)) {
  if (!dependencies_) dependencies_ = std::make_unique<ServiceDependencies>();
}

OrloGame::~OrloGame() {
  if (gameObject) PerWorld<OrloGame>::Clear(&gameObject->world(), this);
}

OrloGame* OrloGame::Instance() { return PerWorld<OrloGame>::Get(eng::World::current()); }

OrloGame* OrloGame::Create(eng::World& world, OrloGameOptions options) {
  // With a hub already in place, the options passed in go unused.
  if (OrloGame* existing = PerWorld<OrloGame>::Get(&world)) return existing;
  eng::GameObject* go = world.Create("OrloGame");
  // The authored order of the units, which is also their initialisation order.
  go->AddComponent<OrloAds>(std::move(options.firstNetwork), std::move(options.secondNetwork));
  go->AddComponent<OrloAnalytics>(std::move(options.analytics));
  go->AddComponent<OrloRemoteConfig>(std::move(options.remoteConfig));
  go->AddComponent<OrloLocalNotifycation>(std::move(options.notifications));
  go->AddComponent<OrloAds3>();
  OrloGame* hub = go->AddComponent<OrloGame>(std::move(options.dependencies));
  // The cross-promotion lives beside the hub; it stays off unless its bundle is configured.
  world.Create("VideoAds", go)->AddComponent<VideoAds>();
  return hub;
}

void OrloGame::Awake() {
  eng::World& w = world();
  if (OrloGame* existing = PerWorld<OrloGame>::Get(&w); existing && existing != this) {
    // The game scene was built again: the first hub stays.
    isDuplicate_ = true;
    eng::LogDebug("OrloGame: a second service hub was destroyed");
    w.Destroy(gameObject);
    return;
  }
  PerWorld<OrloGame>::Set(&w, this);
  units.clear();
  // Component order becomes the order in which Init starts the units.
  for (auto& c : gameObject->components())
    if (auto* u = dynamic_cast<BaseOrloUnit*>(c.get())) units.push_back(u);
  CheckDependencies();
}

void OrloGame::Update() { mainThread_.RunPending(); }

void OrloGame::CheckDependencies() {
  if (dependencies_->Available()) {
    haveDependency = true;
    Init();
    return;
  }
  dependencies_->Fix([this](const std::string& status) {
    // The fix may report on its own thread; the rest runs on the main thread.
    mainThread_.Post([this, status] {
      // Availability is asked again here, and the status text serves only for the log.
      if (dependencies_->Available()) {
        haveDependency = true;
      } else {
        haveDependency = false;
        eng::LogError("OrloGame: could not resolve the service dependencies: ", status);
      }
      // Units start even after a failed fix, so haveDependency must be set first: the remote
      // config reads it in its Init and stops there when it is false.
      Init();
    });
  });
}

void OrloGame::Init() {
  if (isDuplicate_) return;
  initialised_ = true;
  for (BaseOrloUnit* u : units) u->Init();
}
