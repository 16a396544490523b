/*
 * Builds a world and a service hub in its constructor and hands each test plain pointers into
 * them. The networks and analytics are made first and then moved into the hub options, so first,
 * second and analytics point at objects this struct no longer owns. Ads gets callbacks that read
 * level and removeAds at call time, so a test can change them midway.
 */
#pragma once
// A headless game with the service hub and the scripted stand-in networks, for the service tests.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/Log.h"
#include "engine/World.h"
#include "services/Ads.h"
#include "services/AnalyticsTransport.h"
#include "services/Analytics.h"
#include "services/LocalAdNetworks.h"
#include "services/LocalNotifications.h"
#include "services/RemoteConfig.h"
#include "services/ServiceHub.h"
#include "TestSupport.h"

struct ServicesHarness {
  eng::World world;
  LocalFirstNetwork* first = nullptr;
  LocalSecondNetwork* second = nullptr;
  JsonLinesAnalytics* analytics = nullptr;
  ServiceHub* hub = nullptr;
  Ads* ads = nullptr;
  int level = 1;
  bool removeAds = false;
  int noAdsShown = 0;

  // `prepare` runs before the hub is created (scripts, settings, files in the data folder).
  explicit ServicesHarness(const std::function<void(ServicesHarness&)>& prepare = {},
                           std::unique_ptr<ServiceDependencies> deps = nullptr)
      : world(eng::WorldOptions{}) {
    auto f = std::make_unique<LocalFirstNetwork>();
    auto s = std::make_unique<LocalSecondNetwork>();
    auto a = std::make_unique<JsonLinesAnalytics>(world.dataDir());
    first = f.get();
    second = s.get();
    analytics = a.get();
    // At this point world, first, second and analytics are usable, while hub and ads are still
    // null.
    if (prepare) prepare(*this);
    ServiceHubOptions o;
    o.firstNetwork = std::move(f);
    o.secondNetwork = std::move(s);
    o.analytics = std::move(a);
    o.dependencies = std::move(deps);
    hub = ServiceHub::Create(world, std::move(o));
    ads = ServiceHub::Get<Ads>();
    // These lambdas capture this, so the harness must stay at one address: a copy would leave Ads
    // reading the old object.
    ads->currentLevel = [this] { return level; };
    ads->removeAds = [this] { return removeAds; };
    ads->showNoAds = [this] { ++noAdsShown; };
  }

  void Seconds(double s) { world.StepSeconds(s); }
  RemoteConfig* config() { return ServiceHub::Get<RemoteConfig>(); }
};

// Collects warning lines while alive.
struct LogCapture : test::LogCapture {
  LogCapture() : test::LogCapture(eng::LogLevel::Warning) {}
};
