/*
 * Pins the rules of ServiceHub: units start in the order they were added, Get matches exact types,
 * a world keeps one hub, and static lookups follow the current world. Recording units note their
 * Init calls in a shared list, while the harness supplies a complete hub for the remaining tests.
 * The last test runs four games at once to show that each thread reaches its own services.
 */
#include <gtest/gtest.h>

#include <thread>

#include "services/AdUnitIds.h"
#include "ServicesHarness.h"

namespace {

// Shared by the recording units, and set back to null by each test that uses it because the list
// it points to is local to that test.
std::vector<std::string>* g_initOrder = nullptr;

struct UnitA : ServiceUnit {
  void Init() override { g_initOrder->push_back("A"); }
};
struct UnitB : ServiceUnit {
  void Init() override { g_initOrder->push_back("B"); }
};
// Records "A+" so that its start can be told from that of a plain UnitA.
struct UnitADerived : UnitA {
  void Init() override { g_initOrder->push_back("A+"); }
};

}  // namespace

TEST(ServiceHub, GetFindsEachUnitOfTheHub) {
  ServicesHarness h;
  EXPECT_EQ(ServiceHub::Instance(), h.hub);
  EXPECT_NE(ServiceHub::Get<Ads>(), nullptr);
  EXPECT_NE(ServiceHub::Get<Analytics>(), nullptr);
  EXPECT_NE(ServiceHub::Get<RemoteConfig>(), nullptr);
  EXPECT_NE(ServiceHub::Get<LocalNotifications>(), nullptr);
  EXPECT_NE(ServiceHub::Get<AdUnitIds>(), nullptr);
  // Stops the test on a wrong count, as indexes 0 and 4 are read next.
  ASSERT_EQ(h.hub->units.size(), 5u);
  EXPECT_EQ(h.hub->units[0], ServiceHub::Get<Ads>());  // the order Create adds them
  EXPECT_EQ(h.hub->units[4], ServiceHub::Get<AdUnitIds>());
}

TEST(ServiceHub, UnitsInitialiseInOrderAndGetMatchesTheExactTypeOnly) {
  std::vector<std::string> order;
  g_initOrder = &order;
  eng::World world;
  auto* go = world.Create("ServiceHub");
  go->AddComponent<UnitB>();
  go->AddComponent<UnitADerived>();
  go->AddComponent<UnitA>();
  // Adding the hub is what starts the units, so it has to come after them.
  auto* hub = go->AddComponent<ServiceHub>();
  EXPECT_EQ(order, (std::vector<std::string>{"B", "A+", "A"}));
  EXPECT_EQ(ServiceHub::Get<UnitA>(), hub->units[2]);
  // The derived unit is found only by its own type; asking for UnitA passes over it.
  EXPECT_EQ(ServiceHub::Get<UnitADerived>(), hub->units[1]);
  EXPECT_EQ(ServiceHub::Get<Ads>(), nullptr);
  g_initOrder = nullptr;
}

TEST(ServiceHub, ASecondHubIsDestroyedAndTheFirstStays) {
  ServicesHarness h;
  std::vector<std::string> order;
  g_initOrder = &order;
  auto* again = h.world.Create("ServiceHub");
  again->AddComponent<UnitA>();
  again->AddComponent<ServiceHub>();
  h.world.Step();
  EXPECT_TRUE(order.empty());  // the second hub's units never start
  EXPECT_EQ(ServiceHub::Instance(), h.hub);
  EXPECT_EQ(h.world.Find("ServiceHub"), h.hub->gameObject);
  // Create on a world that already has a hub returns that hub and adds no second one.
  EXPECT_EQ(ServiceHub::Create(h.world), h.hub);
  g_initOrder = nullptr;
}

TEST(ServiceHub, EachWorldHasItsOwnHubAndNoneOutlivesItsWorld) {
  ServiceHub* firstHub = nullptr;
  {
    ServicesHarness a;
    firstHub = a.hub;
    {
      ServicesHarness b;
      EXPECT_NE(b.hub, firstHub);
      EXPECT_EQ(ServiceHub::Instance(), b.hub);
      EXPECT_EQ(&AnalyticsEvents::Current(), static_cast<AnalyticsEvents*>(ServiceHub::Get<Analytics>()));
    }
    // Leaving the inner scope destroyed the current world, so the outer one is made current
    // explicitly before the lookup.
    a.world.MakeCurrent();
    EXPECT_EQ(ServiceHub::Instance(), firstHub);
  }
  eng::World fresh;
  EXPECT_EQ(ServiceHub::Instance(), nullptr);
  // Asking by world must give null here, not a service left over from the destroyed worlds.
  EXPECT_EQ(AnalyticsEvents::Of(&fresh), nullptr);
  EXPECT_EQ(AdsService::Of(&fresh), nullptr);
}

TEST(ServiceHub, GamesOnSeveralThreadsReachTheirOwnServices) {
  std::vector<std::thread> threads;
  std::vector<std::size_t> counts(4, 0);
  for (int t = 0; t < 4; ++t)
    threads.emplace_back([t, &counts] {
      ServicesHarness h;
      // The loop bound includes t, so thread 0 sends one event and thread 3 sends four.
      for (int i = 0; i <= t; ++i) AnalyticsEvents::Current().Level_Start(i + 1);
      h.Seconds(0.5);
      EXPECT_TRUE(h.ads->haveReadyVideoAds());
      counts[t] = h.analytics->events.size();
    });
  // All threads are joined before counts is read or goes out of scope; they hold a reference to
  // it.
  for (auto& th : threads) th.join();
  EXPECT_EQ(counts, (std::vector<std::size_t>{1, 2, 3, 4}));
}
