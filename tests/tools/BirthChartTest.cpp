// The birth-chart calculator against charts worked out by hand from the standard tables, the Sun
// against published solar-term times, and the refusal of bad input.
#include <cmath>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "TestSupport.h"
#include "engine/Log.h"
#include "tools/BirthChart.h"

namespace {

HiddenStemTable AuthoredTable() {
  const auto table = HiddenStemTable::Parse(test::ReadFile(std::string(BURSTWOOD_ASSETS_DIR) + "/databases/HiddenStemTable.json"));
  EXPECT_TRUE(table.has_value());
  return table.value_or(HiddenStemTable{});
}

using S = HeavenlyStem;
using B = EarthlyBranch;

struct ChartCase {
  const char* birth;
  Pillar year, month, day, hour;
};

// How each expected pillar was found by hand:
// - year: the sexagenary year table (1984 = index 0, YangWood Rat): index (Y - 1984) mod 60, stem
//   index mod 10, branch index mod 12; Y is the year before when the birth is before that year's
//   start of spring (4 February 2024 16:27 Beijing time, 08:27 UTC, in the almanacs).
// - month: the month of the sectional term before the birth (Tiger from the start of spring,
//   about 6 March Rabbit, ... 5 June Horse, ... 7 December Rat, 6 January Ox); its stem by the
//   "five tigers" rule: the Tiger month of a YangWood / YinEarth year is YangFire, of a YinWood /
//   YangMetal year YangEarth, of a YangFire / YinMetal year YangMetal, of a YinFire / YangWater
//   year YangWater, of a YangEarth / YinWater year YangWood; later months run on one stem each.
// - day: the Julian day number of the civil date (1 January 2000 = 2451545), index
//   (JDN + 49) mod 60; from 23:00 the next date's.
// - hour: the two-hour branch from 23:00; its stem by the "five rats" rule: the Rat hour of a
//   YangWood / YinEarth day is YangWood, of a YinWood / YangMetal day YangFire, of a YangFire /
//   YinMetal day YangEarth, of a YinFire / YangWater day YangMetal, of a YangEarth / YinWater
//   day YangWater; later hours run on one stem each.
const std::vector<ChartCase> kCharts = {
    // 1999 is index 15 (YinEarth Rabbit): 1 January is before the start of spring of 2000. Rat
    // month (7 December to 6 January) of a YinEarth year: Tiger YangFire + 10 = YangFire Rat.
    // JDN 2451545: index 54, YangEarth Horse. 12:00 is the Horse hour; YangEarth day: Rat hour
    // YangWater + 6 = YangEarth Horse.
    {"2000-01-01T12:00", {S::YinEarth, B::Rabbit}, {S::YangFire, B::Rat}, {S::YangEarth, B::Horse}, {S::YangEarth, B::Horse}},
    // 23:30 opens 2 January: JDN 2451546, index 55, YinEarth Goat; its Rat hour is YangWood Rat.
    {"2000-01-01T23:30Z", {S::YinEarth, B::Rabbit}, {S::YangFire, B::Rat}, {S::YinEarth, B::Goat}, {S::YangWood, B::Rat}},
    // 00:30 is still 1 January's Rat hour: YangEarth day, YangWater Rat.
    {"2000-01-01T00:30+00:00", {S::YinEarth, B::Rabbit}, {S::YangFire, B::Rat}, {S::YangEarth, B::Horse}, {S::YangWater, B::Rat}},
    // An hour before the start of spring 2024: still 2023 (index 39, YinWater Rabbit), its Ox
    // month: Tiger YangWood + 11 = YinWood Ox. JDN 2460345: index 34, YangEarth Dog. 15:27 is the
    // Monkey hour: YangWater + 8 = YangMetal Monkey.
    {"2024-02-04T15:27+08:00", {S::YinWater, B::Rabbit}, {S::YinWood, B::Ox}, {S::YangEarth, B::Dog}, {S::YangMetal, B::Monkey}},
    // An hour after it: 2024 (index 40, YangWood Dragon), Tiger month YangFire Tiger; the same
    // day, the Rooster hour YinMetal Rooster.
    {"2024-02-04T17:27+08:00", {S::YangWood, B::Dragon}, {S::YangFire, B::Tiger}, {S::YangEarth, B::Dog}, {S::YinMetal, B::Rooster}},
    // The same local clock time in UTC is 7 hours after the start of spring: already 2024.
    {"2024-02-04T15:27Z", {S::YangWood, B::Dragon}, {S::YangFire, B::Tiger}, {S::YangEarth, B::Dog}, {S::YangMetal, B::Monkey}},
    // 1984 (index 0, YangWood Rat); 15 June is after the 5 June term: Horse month, YangFire + 4 =
    // YangMetal Horse. JDN 2445867: index 16, YangMetal Dragon. 10:00 is the Snake hour: a
    // YangMetal day's Rat hour is YangFire, + 5 = YinMetal Snake.
    {"1984-06-15T10:00+09:00", {S::YangWood, B::Rat}, {S::YangMetal, B::Horse}, {S::YangMetal, B::Dragon}, {S::YinMetal, B::Snake}},
};

TEST(BirthChart, HandWorkedCharts) {
  const HiddenStemTable table = AuthoredTable();
  for (const ChartCase& c : kCharts) {
    const auto birth = BirthTime::Parse(c.birth);
    ASSERT_TRUE(birth) << c.birth;
    const BirthChart chart(*birth, table);
    EXPECT_EQ(chart.year, c.year) << c.birth << ": " << chart.year.Name();
    EXPECT_EQ(chart.month, c.month) << c.birth << ": " << chart.month.Name();
    EXPECT_EQ(chart.day, c.day) << c.birth << ": " << chart.day.Name();
    EXPECT_EQ(chart.hour, c.hour) << c.birth << ": " << chart.hour.Name();
  }
}

// 2000-01-01T12:00 (YinEarth Rabbit, YangFire Rat, YangEarth Horse, YangEarth Horse), counted by
// hand: stems Earth, Fire, Earth, Earth; branches Rabbit Wood, Rat Water, Horse Fire twice;
// hidden stems (the standard table) Rabbit YinWood, Rat YinWater, Horse YinFire + YinEarth twice.
TEST(BirthChart, FiveElementCounts) {
  const BirthChart chart(*BirthTime::Parse("2000-01-01T12:00"), AuthoredTable());
  using E = std::array<int, kElementCount>;  // Wood, Fire, Earth, Metal, Water
  EXPECT_EQ(chart.elements.stems, (E{0, 1, 3, 0, 0}));
  EXPECT_EQ(chart.elements.branches, (E{1, 2, 0, 0, 1}));
  EXPECT_EQ(chart.elements.hidden, (E{1, 2, 2, 0, 1}));
  EXPECT_EQ(chart.elements.Total(), 14);
  EXPECT_DOUBLE_EQ(chart.elements.Share(FiveElements::Fire), 5.0 / 14);
  EXPECT_DOUBLE_EQ(chart.elements.Share(FiveElements::Metal), 0.0);
}

TEST(BirthChart, WritesItselfToTheDeveloperLog) {
  test::LogCapture log(eng::LogLevel::Info);
  eng::SetLogLevel(eng::LogLevel::Info);
  BirthChart(*BirthTime::Parse("2000-01-01T12:00"), AuthoredTable()).WriteToLog();
  eng::SetLogLevel(eng::LogLevel::Error);
  EXPECT_TRUE(log.Contains("year YinEarth Rabbit, month YangFire Rat, day YangEarth Horse, hour YangEarth Horse"));
  EXPECT_TRUE(log.Contains("Fire 35.7%"));
}

struct TermCase {
  int year;
  double degrees;
  int month, day, hour, minute;  // published instant, UT
};

// Published instants (UT): the start of spring 2024 at 08:27 on 4 February, the December
// solstice 2023 at 03:27 on 22 December, the March equinox 2024 at 03:06 on 20 March, the June
// solstice 2024 at 20:51 on 20 June.
TEST(BirthChart, SolarTermsWithinAQuarterOfAnHour) {
  const std::vector<TermCase> cases = {
      {2024, 315, 2, 4, 8, 27}, {2023, 270, 12, 22, 3, 27}, {2024, 0, 3, 20, 3, 6}, {2024, 90, 6, 20, 20, 51}};
  for (const TermCase& c : cases) {
    const double got = SolarTermInstant(c.year, c.degrees);
    const double published = JulianDay(c.year, c.month, c.day, c.hour, c.minute);
    EXPECT_LT(std::abs(got - published) * 24 * 60, 15.0) << c.year << " at " << c.degrees << " degrees";
  }
}

TEST(BirthChart, JulianDayNumbers) {
  EXPECT_EQ(JulianDayNumber(2000, 1, 1), 2451545);  // the J2000 epoch's date
  EXPECT_EQ(JulianDayNumber(1858, 11, 17), 2400001);  // modified Julian day 0 begins at its midnight
  EXPECT_EQ(JulianDayNumber(2024, 2, 4), 2460345);
  EXPECT_EQ(JulianDayNumber(2024, 3, 1) - JulianDayNumber(2024, 2, 28), 2);  // a leap year
  EXPECT_EQ(JulianDayNumber(1900, 3, 1) - JulianDayNumber(1900, 2, 28), 1);  // 1900 is not one
}

TEST(BirthChart, BirthTimeParsing) {
  struct Case {
    const char* text;
    bool ok;
    int offset;
  };
  const std::vector<Case> cases = {
      {"2000-01-01T12:00", true, 0},     {"2000-01-01T12:00Z", true, 0},     {"1999-12-31T23:59+14:00", true, 840},
      {"2000-01-01T12:00-03:30", true, -210}, {"2000-02-29T00:00", true, 0},  {"2100-12-31T00:00", true, 0},
      {"1900-02-29T12:00", false, 0},    {"2000-02-30T12:00", false, 0},     {"2000-13-01T12:00", false, 0},
      {"2000-01-01T24:00", false, 0},    {"2000-01-01T12:60", false, 0},     {"1899-12-31T12:00", false, 0},
      {"2000-01-01T12:00+15:00", false, 0}, {"2000-01-01T12:00-12:30", false, 0}, {"2000-01-01 12:00", false, 0},
      {"2000-1-01T12:00", false, 0},     {"2000-01-01T12:00+0800", false, 0}, {"", false, 0},
  };
  for (const Case& c : cases) {
    const auto b = BirthTime::Parse(c.text);
    EXPECT_EQ(b.has_value(), c.ok) << c.text;
    if (b) {
      EXPECT_EQ(b->utcOffsetMinutes, c.offset) << c.text;
    }
  }
  EXPECT_EQ(BirthTime::Parse("2000-01-01T12:00-03:30")->Text(), "2000-01-01T12:00-03:30");
}

TEST(BirthChart, HiddenStemTableIsRefusedAsAWhole) {
  eng::SetLogLevel(eng::LogLevel::Error);
  const std::string good = test::ReadFile(std::string(BURSTWOOD_ASSETS_DIR) + "/databases/HiddenStemTable.json");
  auto without = [&](const std::string& what, const std::string& with) {
    std::string t = good;
    const auto at = t.find(what);
    EXPECT_NE(at, std::string::npos) << what;
    return at == std::string::npos ? t : t.replace(at, what.size(), with);
  };
  const std::vector<std::string> bad = {
      "",
      "[]",
      "{\"branches\": []}",
      without("\"Rat\": [\"YinWater\"],", ""),                    // a branch missing
      without("\"Rat\"", "\"Mouse\""),                           // an unknown branch
      without("[\"YinWater\"]", "[]"),                          // no stem
      without("[\"YinWater\"]", "[\"YinWater\", \"YinWood\", \"YinFire\", \"YinEarth\"]"),  // four
      without("[\"YinWater\"]", "[\"Water\"]"),                 // an unknown stem
      without("[\"YinWater\"]", "[3]"),
  };
  for (const std::string& t : bad) EXPECT_FALSE(HiddenStemTable::Parse(t).has_value()) << t.substr(0, 80);
  const auto table = HiddenStemTable::Parse(good);
  ASSERT_TRUE(table);
  EXPECT_EQ(table->Of(EarthlyBranch::Ox).count, 3);
  EXPECT_EQ(table->Of(EarthlyBranch::Ox).stems[0], HeavenlyStem::YinEarth);  // the main stem first
}

}  // namespace
