#include "services/ServiceHub.h"

#include "engine/World.h"
#include "services/AdNetworks.h"
#include "services/AdUnitIds.h"
#include "services/Ads.h"
#include "services/AnalyticsTransport.h"
#include "services/Analytics.h"
#include "services/LocalNotifications.h"
#include "services/NotificationService.h"
#include "services/RemoteConfig.h"
#include "services/RemoteConfigService.h"
#include "services/VideoAds.h"

ServiceHub* ServiceUnit::hub() const { return gameObject ? gameObject->GetComponent<ServiceHub>() : nullptr; }

ServiceHub::ServiceHub(std::unique_ptr<ServiceDependencies> dependencies) : dependencies_(std::move(dependencies)) {
  if (!dependencies_) dependencies_ = std::make_unique<ServiceDependencies>();
}

ServiceHub* ServiceHub::Create(eng::World& world, ServiceHubOptions options) {
  if (ServiceHub* existing = instanceIn(world)) return existing;
  eng::GameObject* go = world.Create("ServiceHub");
  // The units start in the order they are added here.
  go->AddComponent<Ads>(std::move(options.firstNetwork), std::move(options.secondNetwork));
  go->AddComponent<Analytics>(std::move(options.analytics));
  go->AddComponent<RemoteConfig>(std::move(options.remoteConfig));
  go->AddComponent<LocalNotifications>(std::move(options.notifications));
  go->AddComponent<AdUnitIds>();
  ServiceHub* hub = go->AddComponent<ServiceHub>(std::move(options.dependencies));
  // The cross-promotion lives beside the hub; it stays off unless its bundle is configured.
  world.Create("VideoAds", go)->AddComponent<VideoAds>();
  return hub;
}

void ServiceHub::Awake() {
  if (!isInstance()) {
    // The game scene was built again: the first hub stays.
    isDuplicate_ = true;
    eng::LogDebug("ServiceHub: a second service hub was destroyed");
    world().Destroy(gameObject);
    return;
  }
  units.clear();
  for (auto& c : gameObject->components())
    if (auto* u = dynamic_cast<ServiceUnit*>(c.get())) units.push_back(u);
  CheckDependencies();
}

void ServiceHub::Update() { mainThread_.RunPending(); }

void ServiceHub::CheckDependencies() {
  if (dependencies_->Available()) {
    haveDependency = true;
    Init();
    return;
  }
  dependencies_->Fix([this](const std::string& status) {
    // The fix may report on its own thread; the rest runs on the main thread.
    mainThread_.Post([this, status] {
      if (dependencies_->Available()) {
        haveDependency = true;
      } else {
        haveDependency = false;
        eng::LogError("ServiceHub: could not resolve the service dependencies: ", status);
      }
      Init();
    });
  });
}

void ServiceHub::Init() {
  if (isDuplicate_) return;
  initialised_ = true;
  for (ServiceUnit* u : units) u->Init();
}
