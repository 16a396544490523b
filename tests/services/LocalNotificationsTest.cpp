/*
 * Checks the "lives are full" notification and the alert shown about ads. The tests set the wall
 * clock by hand, schedule through the LocalNotifications unit, step the world so that due entries
 * can fire, and then look at what DesktopNotifications has pending, shown and stored under
 * kDuePref. That preference carries the fire time from one world to the next when both use the
 * same data folder.
 */
#include <gtest/gtest.h>

#include "engine/PrefStore.h"
#include "ServicesHarness.h"

namespace {
constexpr double kNow = 1'800'000'000;
constexpr double kPeriod = 1800;

eng::WorldOptions Options(const std::filesystem::path& dir) {
  eng::WorldOptions o;
  o.dataDir = dir;
  return o;
}

// Yields null when the unit runs on another kind of service; the channel test asserts on that
// before using it.
DesktopNotifications* Desktop() {
  return dynamic_cast<DesktopNotifications*>(ServiceHub::Get<LocalNotifications>()->service());
}
}  // namespace

TEST(LocalNotifications, RegistersItsChannelAtStart) {
  ServicesHarness h;
  auto* d = Desktop();
  ASSERT_NE(d, nullptr);
  ASSERT_EQ(d->channels().size(), 1u);
  const auto& c = d->channels()[0];
  EXPECT_EQ(c.id, "OrloGame");
  EXPECT_EQ(c.name, "Tazzle");
  EXPECT_EQ(c.importance, NotificationImportance::High);
  EXPECT_EQ(c.description, "Chanel for Tazzle game.");
}

TEST(LocalNotifications, EachScheduleReplacesThePendingOneAndFiresOnTime) {
  ServicesHarness h([](ServicesHarness& s) { s.world.wallClock.Set(kNow); });
  auto* unit = ServiceHub::Get<LocalNotifications>();
  auto* d = Desktop();
  // The lives write's calls: cancel, then schedule P x (5 - v).
  struct Change {
    int newCount;
    double at;
    std::optional<double> fireAt;
  };
  // Third column is the clock plus one period for each missing life: at 3 lives the delay is 1800
  // x 2 = 3600, so the entry is due at kNow + 3700.
  const std::vector<Change> changes = {
      {4, kNow, kNow + kPeriod},              // 5 -> 4
      {3, kNow + 100, kNow + 100 + 2 * kPeriod},
      {2, kNow + 200, kNow + 200 + 3 * kPeriod},
      {0, kNow + 300, kNow + 300 + 5 * kPeriod},
      {5, kNow + 400, std::nullopt},  // back to full: only cancelled
  };
  for (const auto& c : changes) {
    h.world.wallClock.Set(c.at);
    unit->CancelNotification();
    if (c.newCount < 5) unit->SendLiveFullLocalNotification(kPeriod * (5 - c.newCount));
    if (c.fireAt) {
      ASSERT_EQ(d->pending().size(), 1u);
      const auto& n = d->pending()[0];
      EXPECT_DOUBLE_EQ(n.fireTime, *c.fireAt);
      EXPECT_EQ(n.title, "Tazzle");
      EXPECT_EQ(n.text, "Your lives are full \u2764\uFE0F\u2764\uFE0F\u2764\uFE0F\u2764\uFE0F\u2764\uFE0F .It's time to continue.");
      EXPECT_EQ(n.largeIcon, "icon_0");
      EXPECT_EQ(n.channel, "OrloGame");
      // to_string writes six decimals, so the first row expects the text 1800001800.000000.
      EXPECT_EQ(h.world.prefs().GetString(DesktopNotifications::kDuePref), std::to_string(*c.fireAt));
    } else {
      EXPECT_TRUE(d->pending().empty());
      EXPECT_FALSE(h.world.prefs().HasKey(DesktopNotifications::kDuePref));
    }
  }

  // The clock still stands at kNow + 400 from the last row, so this is due at kNow + 2200. A
  // second earlier nothing may show; at exactly that time it must.
  unit->SendLiveFullLocalNotification(kPeriod);
  h.world.wallClock.Set(kNow + 400 + kPeriod - 1);
  h.world.Step();
  EXPECT_TRUE(d->shown().empty());
  h.world.wallClock.Set(kNow + 400 + kPeriod);
  h.world.Step();
  ASSERT_EQ(d->shown().size(), 1u);
  EXPECT_TRUE(d->pending().empty());
  EXPECT_FALSE(h.world.prefs().HasKey(DesktopNotifications::kDuePref));
}

TEST(LocalNotifications, ARestartFindsTheStoredFireTime) {
  // The process id keeps parallel runs apart, and the folder is cleared so that only the first
  // block can have stored a fire time.
  const auto dir = std::filesystem::temp_directory_path() / ("burstwood-notify-" + std::to_string(::getpid()));
  std::filesystem::remove_all(dir);
  {
    eng::World w(Options(dir));
    w.wallClock.Set(kNow);
    ServiceHub::Create(w);
    ServiceHub::Get<LocalNotifications>()->SendLiveFullLocalNotification(3 * kPeriod);
    // Writes the preference out before this world ends; the next world reads it from the same
    // folder.
    w.prefs().Save();
  }
  {
    eng::World w(Options(dir));
    w.wallClock.Set(kNow + kPeriod);  // still ahead
    ServiceHub::Create(w);
    ASSERT_EQ(Desktop()->pending().size(), 1u);
    // The due time is absolute: a start at kNow + 1800 still finds kNow + 5400 and does not count
    // the delay afresh.
    EXPECT_DOUBLE_EQ(Desktop()->pending()[0].fireTime, kNow + 3 * kPeriod);
  }
  {
    eng::World w(Options(dir));
    // kNow + 7200 lies past the due time, so the entry is dropped and its key removed.
    w.wallClock.Set(kNow + 4 * kPeriod);  // passed while closed
    ServiceHub::Create(w);
    EXPECT_TRUE(Desktop()->pending().empty());
    EXPECT_FALSE(w.prefs().HasKey(DesktopNotifications::kDuePref));
  }
  std::filesystem::remove_all(dir);
}

TEST(NativeDialog, TheAdsAlertGoesToThePlatform) {
  // Keeps the alerts and passes the remaining work to a null platform, so the world still gets a
  // renderer and audio.
  struct Recording : eng::Platform {
    std::unique_ptr<eng::Platform> inner = eng::MakeNullPlatform();
    std::vector<std::pair<std::string, std::string>> alerts;
    bool headless() const override { return true; }
    bool PollEvents(eng::Input& i) override { return inner->PollEvents(i); }
    eng::Renderer& renderer() override { return inner->renderer(); }
    eng::Audio& audio() override { return inner->audio(); }
    double RealSeconds() const override { return inner->RealSeconds(); }
    void ShowAlert(const std::string& title, const std::string& message) override { alerts.emplace_back(title, message); }
  };
  auto p = std::make_unique<Recording>();
  // Taken before the move; the world holds the platform from then on, so rec is valid only while w
  // lives.
  auto* rec = p.get();
  eng::WorldOptions o;
  o.platform = std::move(p);
  eng::World w(std::move(o));
  NativeDialog::ShowAdsAlert();
  ASSERT_EQ(rec->alerts.size(), 1u);
  EXPECT_EQ(rec->alerts[0].first, "Prompt");
  EXPECT_EQ(rec->alerts[0].second, "Sorry, We need ads to feed our team.We are all free .");
}
