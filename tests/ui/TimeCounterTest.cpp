#include <gtest/gtest.h>

#include <filesystem>
#include <limits>
#include <memory>
#include <optional>
#include <unistd.h>

#include "core/DataSaveModule.h"
#include "core/GameManager.h"
#include "engine/Components.h"
#include "engine/Pool.h"
#include "engine/PrefStore.h"
#include "engine/Templates.h"
#include "engine/World.h"
#include "services/LocalNotifications.h"
#include "services/NotificationService.h"
#include "services/ServiceHub.h"
#include "ui/HeartBar.h"
#include "ui/TimeCounter.h"

namespace {

constexpr double T0 = 1'800'000'000;  // a fixed UTC moment
constexpr int P = 1800;               // the authored period

eng::WorldOptions InDir(const std::filesystem::path& dir) {
  eng::WorldOptions o;
  o.dataDir = dir;
  return o;
}

// A headless game with the save record, the lives counter, the heart bar and the service hub.
struct LivesGame {
  eng::World world;
  TimeCounter* counter = nullptr;
  HeartBar* bar = nullptr;

  explicit LivesGame(double now, std::optional<DataSaveModule> stored, eng::WorldOptions options = {})
      : world(std::move(options)) {
    eng::RegisterComponent<TimeCounter>("TimeCounter");
    eng::RegisterComponent<HeartBar>("HeartBar");
    world.wallClock.Set(now);
    if (stored) world.prefs().SetString(GameManager::kSaveKey, WriteDataSave(*stored));
    world.Create("GameManager")->AddComponent<GameManager>();
    ServiceHub::Create(world);
    counter = world.templates().Instantiate("TimeCounter", nullptr)->GetComponent<TimeCounter>();
    bar = world.templates().Instantiate("HeartBar", nullptr)->GetComponent<HeartBar>();
    world.Step();  // first frame: the counters start and credit the time that passed
  }

  int hearts() const { return GameManager::HeartCount(); }
  int left() const { return counter->heart()->countValue; }
  double due() const { return TimeCounter::ToUtcSeconds(GameManager::dataSave().timeAddHeart); }
  std::string shown() const { return bar->tTimeCount->text; }
  // What a restart would read from the disk right now.
  DataSaveModule onDisk() {
    eng::PrefStore disk(world.prefs().file());
    return ReadDataSave(disk.GetString(GameManager::kSaveKey)).record;
  }
  std::vector<LocalNotification> notifications() {
    auto* d = dynamic_cast<DesktopNotifications*>(ServiceHub::Get<LocalNotifications>()->service());
    return d ? d->pending() : std::vector<LocalNotification>{};
  }
};

DataSaveModule Record(int hearts, std::int64_t timeAddHeart) {
  DataSaveModule r = DataSaveModule::Fresh();
  r.heartCount = hearts;
  r.timeAddHeart = timeAddHeart;
  return r;
}

DataSaveModule Record(int hearts, double dueUtc) { return Record(hearts, TimeCounter::ToTicks(dueUtc)); }

struct ScopedDir {
  std::filesystem::path path;
  explicit ScopedDir(const char* name)
      : path(std::filesystem::temp_directory_path() / (std::string(name) + "-" + std::to_string(::getpid()))) {
    std::filesystem::remove_all(path);
  }
  ~ScopedDir() { std::filesystem::remove_all(path); }
};

}  // namespace

TEST(TimeCounter, TicksAreUtcSinceYearOne) {
  EXPECT_EQ(TimeCounter::ToTicks(0), 621'355'968'000'000'000);  // 1970-01-01T00:00:00Z
  EXPECT_EQ(TimeCounter::ToTicks(1.5), 621'355'968'015'000'000);
  EXPECT_DOUBLE_EQ(TimeCounter::ToUtcSeconds(TimeCounter::ToTicks(T0 + 0.25)), T0 + 0.25);
}

struct StartCase {
  const char* name;
  int hearts;
  std::optional<double> dueOffset;  // none: a new record (timeAddHeart 0)
  int expectHearts;
  int expectLeft;
};

class StartUpCredit : public ::testing::TestWithParam<StartCase> {};

TEST_P(StartUpCredit, CreditsThePeriodsThatPassed) {
  const StartCase& c = GetParam();
  LivesGame g(T0, c.dueOffset ? Record(c.hearts, T0 + *c.dueOffset) : Record(c.hearts, std::int64_t{0}));
  EXPECT_EQ(g.hearts(), c.expectHearts);
  EXPECT_EQ(g.left(), c.expectLeft);
  if (c.expectHearts < 5) {
    EXPECT_DOUBLE_EQ(g.due(), T0 + c.expectLeft);
    EXPECT_EQ(g.shown(), HeartBar::SecsToTimeText(c.expectLeft));
  } else {
    EXPECT_EQ(g.shown(), "Full");
  }
  EXPECT_EQ(g.bar->tHeartAmount->text, std::to_string(c.expectHearts));
  // What was worked out is stored at once.
  EXPECT_EQ(g.onDisk().heartCount, c.expectHearts);
  EXPECT_EQ(g.onDisk().timeAddHeart, GameManager::dataSave().timeAddHeart);
}

INSTANTIATE_TEST_SUITE_P(
    Table, StartUpCredit,
    ::testing::Values(
        StartCase{"DueAhead", 2, 600.0, 2, 600},
        StartCase{"ZeroPeriodsDueNow", 2, 0.0, 3, P},  // a life falls due exactly now: a new period starts
        StartCase{"OnePeriod", 1, -P * 1.0, 3, P},     // the life due then, and the one due now
        StartCase{"TwoAndAHalfPeriods", 1, -2.5 * P, 4, P / 2},
        StartCase{"TenPeriods", 0, -10.0 * P, 5, 0},
        StartCase{"FullAfter4000s", 2, -4000.0, 5, 0},
        StartCase{"Next800sAway", 2, -1000.0, 3, 800},
        StartCase{"ClockSetBack", 3, 10.0 * P, 3, P},  // never more than one period left
        StartCase{"FullWithADueTimeAheadDoesNotCount", 5, 900.0, 5, 0},
        StartCase{"NewRecordFillsUp", 3, std::nullopt, 5, 0}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(TimeCounter, SpendingFromFullCountsDownToFull) {
  LivesGame g(T0, Record(5, std::int64_t{0}));
  EXPECT_EQ(g.shown(), "Full");
  GameManager::SetHeartCount(4);
  EXPECT_EQ(g.left(), P);
  g.world.Step();
  EXPECT_EQ(g.shown(), "Full");  // the display follows at the next tick
  g.world.wallClock.Move(1);
  g.world.StepSeconds(1);
  EXPECT_EQ(g.shown(), "29:59");
  g.world.wallClock.Move(P - 1);
  g.world.StepSeconds(1);
  EXPECT_EQ(g.hearts(), 5);
  EXPECT_EQ(g.left(), 0);
  EXPECT_EQ(g.shown(), "Full");
  EXPECT_EQ(g.bar->tHeartAmount->text, "5");
  // At 5 nothing counts.
  g.world.wallClock.Move(10 * P);
  g.world.StepSeconds(3);
  EXPECT_EQ(g.hearts(), 5);
  EXPECT_EQ(g.left(), 0);
}

TEST(TimeCounter, SpendingAndWinningWhileAPeriodRunsLeavesItAlone) {
  LivesGame g(T0, Record(3, T0 + 100));
  ASSERT_EQ(g.left(), 100);
  GameManager::SetHeartCount(2);  // Play
  EXPECT_EQ(g.left(), 100);
  GameManager::SetHeartCount(3);  // the win gives it back
  EXPECT_EQ(g.left(), 100);
  EXPECT_DOUBLE_EQ(g.due(), T0 + 100);
}

TEST(TimeCounter, ASuspendOfAnHourCatchesUpAtTheNextTick) {
  LivesGame g(T0, Record(2, T0 + 600));
  g.world.wallClock.Move(3600);  // game time stood still meanwhile
  g.world.StepSeconds(1);
  EXPECT_EQ(g.hearts(), 4);  // due at +600 and at +2400
  EXPECT_EQ(g.left(), 600);  // the next at +4200
  EXPECT_DOUBLE_EQ(g.due(), T0 + 4200);
}

TEST(TimeCounter, RegainingFocusRecomputesAtOnce) {
  LivesGame g(T0, Record(1, T0 + 60));
  g.world.wallClock.Move(60 + 2 * P);
  g.world.NotifyFocus(true);
  EXPECT_EQ(g.hearts(), 4);
  EXPECT_EQ(g.left(), P);
  EXPECT_EQ(g.shown(), "30:00");
}

TEST(TimeCounter, AClockSetBackWhileRunningCannotFreezeTheLives) {
  LivesGame g(T0, Record(4, T0 + 300));
  g.world.wallClock.Move(-5 * 86400.0);
  g.world.StepSeconds(1);
  EXPECT_EQ(g.left(), P);
  g.world.wallClock.Move(P);
  g.world.StepSeconds(1);
  EXPECT_EQ(g.hearts(), 5);
}

TEST(TimeCounter, ARestartJustAfterAPeriodStartedCreditsNothingEarly) {
  ScopedDir dir("burstwood-lives-restart");
  {
    LivesGame g(T0, Record(3, T0 + 5), InDir(dir.path));
    g.world.wallClock.Move(5);
    g.world.StepSeconds(1);  // the period completes: 4 lives, and the next period starts
    ASSERT_EQ(g.hearts(), 4);
    // On the disk at once, before the delayed flush of the record.
    EXPECT_EQ(g.onDisk().heartCount, 4);
    EXPECT_DOUBLE_EQ(TimeCounter::ToUtcSeconds(g.onDisk().timeAddHeart), T0 + 5 + P);
  }
  {
    LivesGame g(T0 + 20, std::nullopt, InDir(dir.path));
    EXPECT_EQ(g.hearts(), 4);
    EXPECT_EQ(g.left(), P - 15);
  }
}

TEST(TimeCounter, ARestartAfterSpendingFromFullKeepsTheRunningPeriod) {
  ScopedDir dir("burstwood-lives-spend");
  {
    LivesGame g(T0, Record(5, std::int64_t{0}), InDir(dir.path));
    GameManager::SetHeartCount(4);
    g.world.StepSeconds(1);
  }
  {
    LivesGame g(T0 + 10, std::nullopt, InDir(dir.path));
    EXPECT_EQ(g.hearts(), 4);
    EXPECT_EQ(g.left(), P - 10);
  }
}

TEST(TimeCounter, TheNotificationFollowsEveryChangeOfTheLives) {
  LivesGame g(T0, Record(5, std::int64_t{0}));
  EXPECT_TRUE(g.notifications().empty());
  struct Step {
    double at;
    int hearts;
    std::optional<double> fireAt;
  };
  for (const Step& s : std::vector<Step>{{T0, 4, T0 + P},
                                         {T0 + 100, 3, T0 + 100 + 2 * P},
                                         {T0 + 200, 0, T0 + 200 + 5 * P},
                                         {T0 + 300, 1, T0 + 300 + 4 * P},
                                         {T0 + 400, 5, std::nullopt}}) {
    g.world.wallClock.Set(s.at);
    GameManager::SetHeartCount(s.hearts);
    auto pending = g.notifications();
    if (s.fireAt) {
      ASSERT_EQ(pending.size(), 1u) << s.hearts;
      EXPECT_DOUBLE_EQ(pending[0].fireTime, *s.fireAt) << s.hearts;
    } else {
      EXPECT_TRUE(pending.empty());
    }
  }
}

TEST(HeartBar, SecsToTimeText) {
  const std::pair<int, const char*> cases[] = {{0, "00:00"},    {59, "00:59"},   {60, "01:00"},
                                               {300, "05:00"},  {1799, "29:59"}, {6000, "100:00"},
                                               {-5, "00:00"}};
  for (auto [secs, text] : cases) EXPECT_EQ(HeartBar::SecsToTimeText(secs), text) << secs;
}

// Any jump of the wall clock, however absurd (a clock set to a far year, a record from a broken
// clock), leaves the lives within 0..5 and the time left within one period.
TEST(TimeCounter, LivesAndTheCountdownStayInRangeWhateverTheClockDoes) {
  struct Case {
    const char* what;
    int hearts;
    double dueOffset;   // of the stored due time, from T0
    double jump;        // of the wall clock, while running
    bool inRange = true;  // the clock stays within what the record's ticks can hold (years 1 to ~27,000)
  };
  constexpr double kYear = 365.25 * 86400;
  const Case cases[] = {
      {"a second", 2, 600, 1},
      {"three periods", 1, 600, 3.0 * P},
      {"68 years ahead", 2, 600, 68.1 * kYear},
      {"a thousand years ahead", 0, 600, 1000 * kYear},
      {"past the tick range", 3, 600, 1e12, false},
      {"68 years back", 2, 600, -68.1 * kYear},
      {"to before year one", 4, 600, -T0 - 1e11, false},
      {"a due time 68 years ahead, no jump", 2, 68.1 * kYear, 0},
      {"a due time 68 years back, no jump", 1, -68.1 * kYear, 0},
  };
  for (const Case& c : cases) {
    LivesGame g(T0, Record(c.hearts, T0 + c.dueOffset));
    g.world.wallClock.Move(c.jump);
    g.world.StepSeconds(2);
    g.world.NotifyFocus(true);
    g.world.StepSeconds(1);
    EXPECT_GE(g.hearts(), 0) << c.what;
    EXPECT_LE(g.hearts(), 5) << c.what;
    EXPECT_GE(g.left(), 0) << c.what;
    EXPECT_LE(g.left(), P) << c.what;
    if (g.hearts() < 5) {
      EXPECT_GT(g.left(), 0) << c.what << ": below 5 a period always runs";
    }
    if (!c.inRange) continue;
    // And it goes on: a period later the next life comes.
    const int before = g.hearts();
    g.world.wallClock.Move(P + 1.0);
    g.world.StepSeconds(1);
    EXPECT_EQ(g.hearts(), std::min(5, before + 1)) << c.what;
  }
  // Stored due times at the ends of the tick range are read without overflow.
  for (std::int64_t ticks : {std::numeric_limits<std::int64_t>::min(), std::numeric_limits<std::int64_t>::max(),
                             std::int64_t{0}, std::int64_t{-1}}) {
    LivesGame g(T0, Record(2, ticks));
    g.world.StepSeconds(2);
    EXPECT_GE(g.hearts(), 2) << ticks;
    EXPECT_LE(g.hearts(), 5) << ticks;
    EXPECT_LE(g.left(), P) << ticks;
  }
}
