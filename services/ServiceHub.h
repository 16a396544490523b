#pragma once
// The service hub: one object per running game holding the service units (advertising, analytics,
// remote configuration, notifications, the spare ad unit ids). Game code reaches a unit with
// ServiceHub::Get<T>(). At creation the hub checks the platform services that analytics and remote
// configuration need, then initialises the units in the order they sit on its object.
#include <memory>
#include <typeinfo>
#include <vector>

#include "engine/GameLocals.h"
#include "engine/GameObject.h"
#include "engine/Log.h"
#include "services/MainThreadQueue.h"
#include "services/ServiceDependencies.h"
#include "services/ServiceUnit.h"

#include "services/AdNetworks.h"
#include "services/AnalyticsTransport.h"
#include "services/NotificationService.h"
#include "services/RemoteConfigService.h"

namespace eng {
class World;
}

// What the hub's units talk to. Anything left empty gets the local implementation.
struct ServiceHubOptions {
  std::unique_ptr<ServiceDependencies> dependencies;
  std::unique_ptr<RemoteConfigService> remoteConfig;
  std::unique_ptr<FirstAdNetwork> firstNetwork;
  std::unique_ptr<SecondAdNetwork> secondNetwork;
  std::unique_ptr<AnalyticsTransport> analytics;
  std::unique_ptr<NotificationService> notifications;
};

class ServiceHub : public eng::Behaviour, public eng::GameInstance<ServiceHub, eng::InstanceRule::FirstStays> {
 public:
  explicit ServiceHub(std::unique_ptr<ServiceDependencies> dependencies = nullptr);

  // Builds the hub object "ServiceHub" with its units, which start in this order: Ads,
  // Analytics, RemoteConfig, LocalNotifications, AdUnitIds. A second hub in the same world is
  // destroyed and the first one is returned.
  static ServiceHub* Create(eng::World& world, ServiceHubOptions options = {});

  // The hub of the current world (null when none was created).
  static ServiceHub* Instance() { return instance(); }

  // The unit of exactly type T (a derived type does not match), or null.
  template <class T>
  static T* Get() {
    ServiceHub* hub = Instance();
    if (!hub) {
      eng::LogWarning("ServiceHub: no service hub for ", typeid(T).name());
      return nullptr;
    }
    for (ServiceUnit* u : hub->units)
      if (u && typeid(*u) == typeid(T)) return static_cast<T*>(u);
    return nullptr;
  }

  std::vector<ServiceUnit*> units;  // initialisation order
  bool haveDependency = false;

  void Awake() override;
  void Update() override;
  void CheckDependencies();
  void Init();

  // Completions reported off the main thread are posted here and run in the hub's Update.
  MainThreadQueue& mainThread() { return mainThread_; }
  bool initialised() const { return initialised_; }

 private:
  std::unique_ptr<ServiceDependencies> dependencies_;
  MainThreadQueue mainThread_;
  bool initialised_ = false;
  bool isDuplicate_ = false;
};
