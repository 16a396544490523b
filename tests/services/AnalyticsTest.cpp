/*
 * Follows analytics from the calls the game makes to the events a transport receives and the JSON
 * lines it writes. The first tests call the current AnalyticsEvents inside a ServicesHarness and
 * compare what h.analytics recorded, names and parameters alike. Others withhold the dependencies,
 * refuse the user id or leave out the hub, to pin where events go then. The AnalyticsFile tests
 * bypass the hub and drive JsonLinesAnalytics on a temporary folder. Calls through Current() land
 * in the current world, so the order in which worlds are made, and MakeCurrent, decide the
 * outcome.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <iterator>

#include <nlohmann/json.hpp>

#include "ServicesHarness.h"

namespace {

using P = AnalyticsParam;
// The value goes in as a 64-bit integer, so an expected parameter stands for a JSON number, not
// for its text.
P I(const char* n, std::int64_t v) { return {n, v}; }
P T(const char* n, const char* v) { return {n, std::string(v)}; }

// Holds no time, so comparisons made through it do not depend on the clock.
struct Expected {
  std::string name;
  std::vector<AnalyticsParam> params;
};

// A size mismatch ends only this helper, before the loop could index past the end of got; the
// calling test carries on.
void ExpectEvents(const std::vector<AnalyticsEvent>& got, const std::vector<Expected>& want) {
  ASSERT_EQ(got.size(), want.size());
  for (std::size_t i = 0; i < want.size(); ++i) {
    EXPECT_EQ(got[i].name, want[i].name) << "event " << i;
    // Vector equality makes the order count: Move_Remain before Level is not equal to Level before
    // Move_Remain.
    EXPECT_EQ(got[i].parameters, want[i].params) << "event " << i << " " << want[i].name;
  }
}

}  // namespace

TEST(Analytics, EveryOperationSendsItsEventWithParametersInOrder) {
  ServicesHarness h;
  AnalyticsEvents& a = AnalyticsEvents::Current();  // the door the board and the popups use
  // Casting to the shared base compares the same subobject on both sides, wherever that base lies
  // inside Analytics.
  EXPECT_EQ(&a, static_cast<AnalyticsEvents*>(ServiceHub::Get<Analytics>()));
  a.Level_Start(3);
  a.Level_Retry(3);
  // The call takes the level first and the moves left second, while the event lists them the other
  // way round: Move_Remain 7, then Level 3.
  a.LevelComplete(3, 7);
  a.Level_Fail(4, LevelFailType::Out_Of_Move);
  a.Level_Fail(4, LevelFailType::No_More_Match);
  a.Level_Fail(4, LevelFailType::User_Exit);  // never reported
  a.MoreMove(4);
  a.MoreHeart(2);
  // Screen, item and level go in; the event carries item, level and then screen.
  a.GetBooster("PopupLevel", "ROCKET_NGANG", 8);
  a.GetBooster("InGame", "HAMMER", 9);
  a.UseBooster("ROCKET_NGANG", 8);
  a.Rating(10, 5);
  // Twelve calls were made and eleven events are expected, so an event for User_Exit would already
  // fail the size check.
  ExpectEvents(h.analytics->events,
               {{"Level_Start", {I("Level", 3)}},
                {"Level_Retry", {I("Level", 3)}},
                {"Level_Complete", {I("Move_Remain", 7), I("Level", 3)}},
                {"Level_Fail", {T("Action", "Out_Of_Move"), I("Level", 4)}},
                {"Level_Fail", {T("Action", "No_More_Match"), I("Level", 4)}},
                {"More_Move", {I("Level", 4)}},
                {"More_Heart", {I("Level", 2)}},
                {"Get_Booster", {T("Item_Name", "ROCKET_NGANG"), I("Level", 8), T("Screen", "PopupLevel")}},
                {"Get_Booster", {T("Item_Name", "HAMMER"), I("Level", 9), T("Screen", "InGame")}},
                {"Use_Booster", {T("Item_Name", "ROCKET_NGANG"), I("Level", 8)}},
                {"Rating", {I("Level", 10), I("Star", 5)}}});
}

TEST(Analytics, AWonAndALostLevelAsTheGameReportsThem) {
  ServicesHarness h;
  // A fixed clock makes the stamp in the file predictable; it comes back below as 1800000000.0.
  h.world.wallClock.Set(1'800'000'000);
  AnalyticsEvents& a = AnalyticsEvents::Current();
  // Won: level 5 after level 4, a booster used, 3 moves left.
  a.Level_Start(5);
  a.UseBooster("BOMB", 5);
  a.LevelComplete(5, 3);
  // Lost: level 5 again (a retry), the continue offer declined (no event), then a second loss.
  a.Level_Start(5);
  a.Level_Retry(5);
  a.MoreMove(5);
  a.Level_Fail(5, LevelFailType::Out_Of_Move);
  ExpectEvents(h.analytics->events, {{"Level_Start", {I("Level", 5)}},
                                     {"Use_Booster", {T("Item_Name", "BOMB"), I("Level", 5)}},
                                     {"Level_Complete", {I("Move_Remain", 3), I("Level", 5)}},
                                     {"Level_Start", {I("Level", 5)}},
                                     {"Level_Retry", {I("Level", 5)}},
                                     {"More_Move", {I("Level", 5)}},
                                     {"Level_Fail", {T("Action", "Out_Of_Move"), I("Level", 5)}}});

  // The same events, one JSON line each, in the data folder.
  std::ifstream in(h.world.dataDir() / JsonLinesAnalytics::kFileName);
  // ordered_json keeps the keys as the file has them. The plain json type sorts them, and the dump
  // below would then begin with "event" whatever was written.
  std::vector<nlohmann::ordered_json> lines;
  // parse throws on a malformed line, so such a line fails the test instead of being dropped.
  for (std::string line; std::getline(in, line);) lines.push_back(nlohmann::ordered_json::parse(line));
  // Fatal, because elements 2 and 6 are read next. The harness is still alive here, so the lines
  // must reach the disk without waiting for its destruction.
  ASSERT_EQ(lines.size(), 7u);
  EXPECT_EQ(lines[2].dump(), R"({"time":1800000000.0,"event":"Level_Complete","params":{"Move_Remain":3,"Level":5}})");
  EXPECT_EQ(lines[6]["event"], "Level_Fail");
  EXPECT_EQ(lines[6]["params"].dump(), R"({"Action":"Out_Of_Move","Level":5})");
}

TEST(Analytics, StartsTheServiceWithItsUserWhenDependenciesExist) {
  ServicesHarness h;
  auto* unit = ServiceHub::Get<Analytics>();
  EXPECT_TRUE(unit->analyticsInitialized);
  EXPECT_TRUE(h.analytics->collectionEnabled);
  EXPECT_EQ(h.analytics->userId, "zcvy_vuui_841");
  // Must stop the test when it fails, since element 0 is read on the next line.
  ASSERT_EQ(h.analytics->userProperties.size(), 1u);
  EXPECT_EQ(h.analytics->userProperties[0].second, "Google");
}

namespace {
// Fix answers at once on the caller's stack, and Available stays false afterwards, so the attempt
// gains nothing.
class NoDeps : public ServiceDependencies {
 public:
  bool Available() override { return false; }
  void Fix(std::function<void(const std::string&)> done) override { done("Missing"); }
};

// A transport that refuses to start.
class Refusing : public JsonLinesAnalytics {
 public:
  Refusing() : JsonLinesAnalytics({}) {}
  bool SetUserId(const std::string&) override { return false; }
};
}  // namespace

TEST(Analytics, EventsAreHandedOverEvenWhenTheServiceIsOff) {
  ServicesHarness h({}, std::make_unique<NoDeps>());
  // Gives the hub a frame to deal with the answer from Fix before its state is checked.
  h.world.Step();
  EXPECT_FALSE(ServiceHub::Get<Analytics>()->analyticsInitialized);
  EXPECT_FALSE(h.analytics->collectionEnabled);
  AnalyticsEvents::Current().Level_Start(2);
  ASSERT_EQ(h.analytics->events.size(), 1u);

  eng::World w;
  ServiceHubOptions o;
  auto refusing = std::make_unique<Refusing>();
  // A borrowed pointer, taken before the move below empties the unique_ptr. It is read only while
  // w, which was given the transport, is alive.
  auto* r = refusing.get();
  o.analytics = std::move(refusing);
  ServiceHub::Create(w, std::move(o));
  // Get now answers for the hub of w, although the harness and its own hub still exist.
  EXPECT_FALSE(ServiceHub::Get<Analytics>()->analyticsInitialized);
  AnalyticsEvents::Current().MoreHeart(1);
  EXPECT_EQ(r->events.size(), 1u);
}

TEST(Analytics, WithoutAHubEventsGoNowhere) {
  ServicesHarness withHub;  // another game in the same process, with its analytics
  // A baseline instead of an assumed zero, so events sent during start-up would not disturb the
  // comparison.
  const std::size_t before = withHub.analytics->events.size();
  eng::World bare;
  bare.MakeCurrent();
  AnalyticsEvents::Current().Level_Start(1);
  EXPECT_EQ(withHub.analytics->events.size(), before) << "a game without a hub reported into another game's";
  EXPECT_FALSE(std::filesystem::exists(bare.dataDir() / JsonLinesAnalytics::kFileName));
  // Switching back shows that the route follows the current world at the moment of the call: the
  // same expression now adds exactly one event.
  withHub.world.MakeCurrent();
  AnalyticsEvents::Current().Level_Start(2);
  ASSERT_EQ(withHub.analytics->events.size(), before + 1);
  EXPECT_EQ(withHub.analytics->events.back().parameters, std::vector<AnalyticsParam>{I("Level", 2)});
}

// ---- The events file ----

namespace {
// Binary mode keeps the newlines as written, which the byte-for-byte comparisons need. A file that
// cannot be opened yields an empty string.
std::string ReadText(const std::filesystem::path& f) {
  std::ifstream in(f, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}
AnalyticsEvent Event(const char* name, std::vector<AnalyticsParam> params, double time) {
  return AnalyticsEvent{name, std::move(params), time};
}
}  // namespace

TEST(AnalyticsFile, IsReadableByThePlayerOnlyWhetherNewOrLeftByAnOlderBuild) {
  for (const bool existed : {false, true}) {
    SCOPED_TRACE(existed ? "left 0644 by an older build" : "new");
    const test::TempDir dir("analytics");
    const auto file = dir.path / JsonLinesAnalytics::kFileName;
    if (existed) {
      test::WriteFile(file, "");
      // 0644 lets group and others read; the transport has to narrow a file that already exists,
      // not just create new ones narrowly.
      std::filesystem::permissions(file, std::filesystem::perms(0644));
    }
    JsonLinesAnalytics t(dir.path);
    t.LogEvent(Event("Level_Start", {I("Level", 1)}, 1));
    // Masking with perms::all leaves the nine read, write and execute bits plain to compare; 0600
    // is read and write for the owner.
    EXPECT_EQ(std::filesystem::status(file).permissions() & std::filesystem::perms::all, std::filesystem::perms(0600));
  }
}

TEST(AnalyticsFile, EventsComeBackAsSentOneCompleteLineEach) {
  const test::TempDir dir("analytics");
  const std::vector<AnalyticsEvent> sent = {
      Event("Level_Start", {I("Level", 3)}, 1.5),
      Event("Get_Booster", {T("Item_Name", "ROCKET_NGANG"), I("Level", 3), T("Screen", "InGame")}, 2),
      Event("Level_Complete", {I("Move_Remain", 7), I("Level", 3)}, 2.25)};
  {
    // The inner scope destroys the transport before the file is read back.
    JsonLinesAnalytics t(dir.path);
    for (const auto& e : sent) t.LogEvent(e);
  }
  const std::string text = ReadText(dir.path / JsonLinesAnalytics::kFileName);
  EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 3);
  EXPECT_EQ(text.back(), '\n');
  // Starts at -1 so that the expected 0 must have been stored by ReadFile.
  int skipped = -1;
  const auto back = JsonLinesAnalytics::ReadFile(dir.path / JsonLinesAnalytics::kFileName, &skipped);
  EXPECT_EQ(skipped, 0);
  ASSERT_EQ(back.size(), sent.size());
  for (std::size_t i = 0; i < sent.size(); ++i) {
    EXPECT_EQ(back[i].name, sent[i].name);
    EXPECT_EQ(back[i].parameters, sent[i].parameters) << sent[i].name;
    // Exact comparison is fine for these times: 1.5, 2 and 2.25 have exact binary forms.
    EXPECT_EQ(back[i].time, sent[i].time);
  }
}

TEST(AnalyticsFile, ReadingSkipsATornLastLineAndLinesThatAreNoEvents) {
  const std::string a = JsonLinesAnalytics::ToJsonLine(Event("Level_Start", {I("Level", 1)}, 1)) + "\n";
  const std::string b =
      JsonLinesAnalytics::ToJsonLine(Event("Level_Fail", {T("Action", "Out_Of_Move"), I("Level", 1)}, 2)) + "\n";
  struct Case {
    const char* name;
    std::string text;
    std::vector<std::string> events;
    int skipped;
  };
  // Half of b leaves an object without its end, and ten characters of a stop at {"time":1. so
  // neither parses. The line with "event": 3 is valid JSON but its name is a number. In the last
  // two cases the bad line stands in the middle, and b after it must still be found.
  const std::vector<Case> cases = {
      {"empty", "", {}, 0},
      {"complete", a + b, {"Level_Start", "Level_Fail"}, 0},
      {"torn last line", a + b + b.substr(0, b.size() / 2), {"Level_Start", "Level_Fail"}, 1},
      {"torn first and only line", a.substr(0, 10), {}, 1},
      {"a line that is no event", a + "{\"event\": 3}\n" + b, {"Level_Start", "Level_Fail"}, 1},
      {"a line that is no JSON", a + "garbage\n" + b, {"Level_Start", "Level_Fail"}, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const test::TempDir dir("analytics");
    test::WriteFile(dir.path / JsonLinesAnalytics::kFileName, c.text);
    int skipped = -1;
    std::vector<std::string> names;
    for (const auto& e : JsonLinesAnalytics::ReadFile(dir.path / JsonLinesAnalytics::kFileName, &skipped))
      names.push_back(e.name);
    EXPECT_EQ(names, c.events);
    EXPECT_EQ(skipped, c.skipped);
  }
}

TEST(AnalyticsFile, ATornLineIsCutOffBeforeTheNextEventIsAdded) {
  const test::TempDir dir("analytics");
  const auto file = dir.path / JsonLinesAnalytics::kFileName;
  const std::string kept = JsonLinesAnalytics::ToJsonLine(Event("Level_Start", {I("Level", 4)}, 1)) + "\n";
  // The fragment has no newline. Were it left in place, the next event would be joined to it, and
  // ReadFile would return one event and skip one line instead of returning two.
  test::WriteFile(file, kept + R"({"time":2.0,"event":"Level_Comp)");
  JsonLinesAnalytics t(dir.path);
  t.LogEvent(Event("Level_Fail", {T("Action", "Out_Of_Move"), I("Level", 4)}, 3));
  EXPECT_EQ(ReadText(file), kept + JsonLinesAnalytics::ToJsonLine(t.events.back()) + "\n");
  int skipped = -1;
  EXPECT_EQ(JsonLinesAnalytics::ReadFile(file, &skipped).size(), 2u);
  EXPECT_EQ(skipped, 0);
}
