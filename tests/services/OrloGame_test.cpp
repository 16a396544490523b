/*
 * Pins how OrloGame finds, starts and scopes its units. Lookups go through static calls that
 * answer for the current world, so the tests build worlds, switch between them with MakeCurrent
 * and compare the hub they get. Small units write to a shared list when Init runs, which shows
 * whether and in what order a hub started them.
 */
#include <gtest/gtest.h>

#include <thread>

#include "services/OrloAds3.h"
#include "ServicesHarness.h"

namespace {

// The units below push through this without a null check, so a test must point it at a live list
// before any of them can start.
std::vector<std::string>* g_initOrder = nullptr;

struct UnitA : BaseOrloUnit {
  void Init() override { g_initOrder->push_back("A"); }
};
struct UnitB : BaseOrloUnit {
  void Init() override { g_initOrder->push_back("B"); }
};
struct UnitADerived : UnitA {
  void Init() override { g_initOrder->push_back("A+"); }
};

}  // namespace

TEST(OrloGame, GetFindsEachUnitOfTheHub) {
  ServicesHarness h;
  EXPECT_EQ(OrloGame::Instance(), h.hub);
  EXPECT_NE(OrloGame::Get<OrloAds>(), nullptr);
  EXPECT_NE(OrloGame::Get<OrloAnalytics>(), nullptr);
  EXPECT_NE(OrloGame::Get<OrloRemoteConfig>(), nullptr);
  EXPECT_NE(OrloGame::Get<OrloLocalNotifycation>(), nullptr);
  EXPECT_NE(OrloGame::Get<OrloAds3>(), nullptr);
  ASSERT_EQ(h.hub->units.size(), 5u);
  EXPECT_EQ(h.hub->units[0], OrloGame::Get<OrloAds>());  // authored order
  EXPECT_EQ(h.hub->units[4], OrloGame::Get<OrloAds3>());
}

TEST(OrloGame, UnitsInitialiseInOrderAndGetMatchesTheExactTypeOnly) {
  std::vector<std::string> order;
  g_initOrder = &order;
  eng::World world;
  auto* go = world.Create("OrloGame");
  // The units go on before the hub, which starts them as it is added: the order is checked without
  // a single Step.
  go->AddComponent<UnitB>();
  go->AddComponent<UnitADerived>();
  go->AddComponent<UnitA>();
  auto* hub = go->AddComponent<OrloGame>();
  EXPECT_EQ(order, (std::vector<std::string>{"B", "A+", "A"}));
  // UnitADerived at index 1 is also a UnitA, but only index 2 has exactly the type asked for.
  EXPECT_EQ(OrloGame::Get<UnitA>(), hub->units[2]);
  EXPECT_EQ(OrloGame::Get<UnitADerived>(), hub->units[1]);
  EXPECT_EQ(OrloGame::Get<OrloAds>(), nullptr);
  g_initOrder = nullptr;
}

TEST(OrloGame, ASecondHubIsDestroyedAndTheFirstStays) {
  ServicesHarness h;
  std::vector<std::string> order;
  g_initOrder = &order;
  auto* again = h.world.Create("OrloGame");
  again->AddComponent<UnitA>();
  again->AddComponent<OrloGame>();
  // Lets the removal of the second hub take effect before the lookup by name, since both objects
  // are called OrloGame.
  h.world.Step();
  EXPECT_TRUE(order.empty());  // the second hub's units never start
  EXPECT_EQ(OrloGame::Instance(), h.hub);
  EXPECT_EQ(h.world.Find("OrloGame"), h.hub->gameObject);
  EXPECT_EQ(OrloGame::Create(h.world), h.hub);
  g_initOrder = nullptr;
}

TEST(OrloGame, EachWorldHasItsOwnHubAndNoneOutlivesItsWorld) {
  // Kept for comparing addresses; the hub itself goes away with its world.
  OrloGame* firstHub = nullptr;
  {
    ServicesHarness a;
    firstHub = a.hub;
    {
      ServicesHarness b;
      EXPECT_NE(b.hub, firstHub);
      EXPECT_EQ(OrloGame::Instance(), b.hub);
      EXPECT_EQ(&Analytics(), static_cast<AnalyticsEvents*>(OrloGame::Get<OrloAnalytics>()));
    }
    a.world.MakeCurrent();
    EXPECT_EQ(OrloGame::Instance(), firstHub);
  }
  eng::World fresh;
  EXPECT_EQ(OrloGame::Instance(), nullptr);
  EXPECT_EQ(AnalyticsEvents::Of(&fresh), nullptr);
  EXPECT_EQ(AdsService::Of(&fresh), nullptr);
}

TEST(OrloGame, GamesOnSeveralThreadsReachTheirOwnServices) {
  std::vector<std::thread> threads;
  // Sized before the threads start and written at one index per thread, so no lock is needed; join
  // comes before the read.
  std::vector<std::size_t> counts(4, 0);
  for (int t = 0; t < 4; ++t)
    threads.emplace_back([t, &counts] {
      ServicesHarness h;
      // Thread t sends t + 1 events, which gives 1, 2, 3 and 4. A service shared between threads
      // would break these counts.
      for (int i = 0; i <= t; ++i) Analytics().Level_Start(i + 1);
      h.Seconds(0.5);
      EXPECT_TRUE(h.ads->haveReadyVideoAds());
      counts[t] = h.analytics->events.size();
    });
  for (auto& th : threads) th.join();
  EXPECT_EQ(counts, (std::vector<std::size_t>{1, 2, 3, 4}));
}
