#pragma once
// The birth-chart calculator: from a local date and time of birth and its UTC offset, the four
// pillars (year, month, day, hour), each a heavenly stem and an earthly branch, and the shares of
// the five elements among the stems, the branches and the branches' hidden stems. A developer
// tool: it writes the chart to the developer log, and nothing in the game uses it.
//
// Conventions (the common sexagenary rules):
// - Year: it begins at the start of spring, the instant the Sun's apparent longitude reaches
//   315 degrees (about 4 February); 1984 from then on is the first of the cycle (YangWood Rat).
// - Month: it begins at each of the twelve sectional solar terms, the Sun at 315 + 30k degrees;
//   the month from 315 degrees is the Tiger month. Its stem follows from the year's stem (a
//   YangWood or YinEarth year's Tiger month is YangFire, and so on).
// - The Sun's apparent longitude comes from the low-precision solar formula of the astronomical
//   almanacs (mean longitude, equation of centre, nutation and aberration; about 0.01 degree,
//   some ten minutes of time, from 1900 to 2100). Universal time stands for terrestrial time (the
//   minute between them moves the Sun by less than 0.001 degree).
// - Day: from the Julian day number of the local civil date, (JDN + 49) mod 60 (1 January 2000 is
//   YangEarth Horse, 54); a birth from 23:00 on belongs to the next day.
// - Hour: two-hour branches from 23:00 (23:00 to 00:59 Rat, 01:00 to 02:59 Ox, ...), by the local
//   clock (no correction to solar time); the stem follows from the day's stem (a YangWood or
//   YinEarth day's Rat hour is YangWood, and so on).
// - Five elements: every stem and every branch of the chart counts one for its element, and so
//   does every hidden stem of each branch (the authored table assets/databases/HiddenStemTable.json).
#include <array>
#include <optional>
#include <string>
#include <string_view>

enum class HeavenlyStem { YangWood, YinWood, YangFire, YinFire, YangEarth, YinEarth, YangMetal, YinMetal, YangWater, YinWater };
enum class EarthlyBranch { Rat, Ox, Tiger, Rabbit, Dragon, Snake, Horse, Goat, Monkey, Rooster, Dog, Pig };
enum class FiveElements { Wood, Fire, Earth, Metal, Water };

inline constexpr int kStemCount = 10;
inline constexpr int kBranchCount = 12;
inline constexpr int kElementCount = 5;

std::string_view StemName(HeavenlyStem s);
std::string_view BranchName(EarthlyBranch b);
std::string_view ElementName(FiveElements e);
std::optional<HeavenlyStem> StemFromName(std::string_view name);
std::optional<EarthlyBranch> BranchFromName(std::string_view name);
FiveElements ElementOf(HeavenlyStem s);
FiveElements ElementOf(EarthlyBranch b);

// The stems hidden in each branch, main stem first (one to three each).
class HiddenStemTable {
 public:
  struct Entry {
    std::array<HeavenlyStem, 3> stems{};
    int count = 0;
  };
  // The authored table as JSON: {"branches": {"Rat": ["YinWater"], ...}} with all twelve
  // branches. A table that is not exactly that is refused as a whole (nullopt, a log line).
  static std::optional<HiddenStemTable> Parse(std::string_view text);
  const Entry& Of(EarthlyBranch b) const { return entries_[static_cast<std::size_t>(b)]; }

 private:
  std::array<Entry, kBranchCount> entries_{};
};

struct Pillar {
  HeavenlyStem stem = HeavenlyStem::YangWood;
  EarthlyBranch branch = EarthlyBranch::Rat;
  bool operator==(const Pillar&) const = default;
  std::string Name() const;  // "YangWood Rat"
};

// A local date and time of birth with the offset of its clock from UTC.
struct BirthTime {
  int year = 2000, month = 1, day = 1, hour = 0, minute = 0;
  int utcOffsetMinutes = 0;
  // "YYYY-MM-DDTHH:MM", optionally followed by "Z" or "+HH:MM" / "-HH:MM" (none: UTC). Years 1900
  // to 2100, a real calendar date, offsets from -12:00 to +14:00; anything else is refused.
  static std::optional<BirthTime> Parse(std::string_view text);
  std::string Text() const;  // "2000-01-01T12:00+00:00"
};

struct ElementCounts {
  std::array<int, kElementCount> stems{}, branches{}, hidden{};
  int Total(FiveElements e) const;
  int Total() const;
  double Share(FiveElements e) const;  // of all counted, from 0 to 1
};

class BirthChart {
 public:
  BirthChart(const BirthTime& birth, const HiddenStemTable& table);

  const BirthTime& birth() const { return birth_; }
  Pillar year, month, day, hour;
  ElementCounts elements;
  double sunLongitude = 0;  // apparent, degrees, at the birth

  // Writes the chart and the element shares to the developer log, one line each.
  void WriteToLog() const;
  std::string Summary() const;  // the pillars on one line

 private:
  BirthTime birth_;
};

// Astronomy the chart rests on, offered for tests and the log.
double JulianDay(int year, int month, int day, int hour, int minute);  // of a UT instant
long JulianDayNumber(int year, int month, int day);                     // of a civil date (at noon)
double SunApparentLongitude(double julianDayUt);                        // degrees, 0 to 360
// The instant (Julian day, UT) in `year` at which the Sun's apparent longitude reaches `degrees`.
double SolarTermInstant(int year, double degrees);
