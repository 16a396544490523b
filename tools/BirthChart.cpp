/*
 * Turns a local birth time into four stem and branch pairs and counts the elements in them.
 * BirthTime::Parse and HiddenStemTable::Parse check their text first and return nothing on bad
 * input, so the BirthChart constructor works on values already in range. The constructor takes the
 * year and month from the Sun's position at the UT instant, but the day and hour from the local
 * clock. Each pair is reduced to a position in a cycle of 10 stems and 12 branches, which repeats
 * after 60 steps. Summary and WriteToLog then read the finished fields.
 */
#include "tools/BirthChart.h"

#include <charconv>
#include <cmath>
#include <cstdio>

#include <nlohmann/json.hpp>

#include "engine/Log.h"

namespace {

// The order must match HeavenlyStem: StemName uses the enum value as an index, and StemFromName
// turns the index back into the enum.
constexpr std::array<std::string_view, kStemCount> kStemNames = {"YangWood",  "YinWood",  "YangFire", "YinFire",
                                                                 "YangEarth", "YinEarth", "YangMetal", "YinMetal",
                                                                 "YangWater", "YinWater"};
constexpr std::array<std::string_view, kBranchCount> kBranchNames = {"Rat",   "Ox",   "Tiger",  "Rabbit",
                                                                     "Dragon", "Snake", "Horse",  "Goat",
                                                                     "Monkey", "Rooster", "Dog", "Pig"};
constexpr std::array<std::string_view, kElementCount> kElementNames = {"Wood", "Fire", "Earth", "Metal", "Water"};
// Indexed by EarthlyBranch, so the order must match that enum. Unlike the stems, the branches
// follow no simple division: Earth comes back at every third place from Ox on.
constexpr std::array<FiveElements, kBranchCount> kBranchElements = {
    FiveElements::Water, FiveElements::Earth, FiveElements::Wood,  FiveElements::Wood,
    FiveElements::Earth, FiveElements::Fire,  FiveElements::Fire,  FiveElements::Earth,
    FiveElements::Metal, FiveElements::Metal, FiveElements::Earth, FiveElements::Water};

constexpr double kPi = 3.14159265358979323846;
constexpr double kJ2000 = 2451545.0;
constexpr double kDaysPerCentury = 36525.0;
constexpr double kTropicalYear = 365.2422;
constexpr double kStartOfSpring = 315;  // degrees: the year and the Tiger month begin here
constexpr double kMonthDegrees = 30;
constexpr int kCycleStartYear = 1984;  // YangWood Rat
constexpr int kDayCycleOffset = 49;    // (JDN + 49) mod 60: 1 January 2000 (JDN 2451545) is 54
constexpr int kNextDayHour = 23;       // the Rat hour from 23:00 opens the next day
constexpr int kMinYear = 1900, kMaxYear = 2100;
constexpr int kMinOffset = -12 * 60, kMaxOffset = 14 * 60;

double Radians(double degrees) { return degrees * kPi / 180.0; }

// fmod keeps the sign of its input, so a negative result is moved up one turn: -45 becomes 315.
double Wrap360(double degrees) {
  const double d = std::fmod(degrees, 360.0);
  return d < 0 ? d + 360.0 : d;
}

// A remainder that is never negative for a positive n, which % alone doesn't give: -1 with n = 60
// becomes 59. Years before the cycle's start depend on it.
int Mod(long a, int n) { return static_cast<int>(((a % n) + n) % n); }

bool IsLeap(int y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }

int DaysInMonth(int y, int m) {
  static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  // The month must be 1 to 12, as it indexes the table directly.
  return m == 2 && IsLeap(y) ? 29 : kDays[m - 1];
}

// A civil date moved by whole days.
void AddDays(int& y, int& m, int& d, int days) {
  d += days;
  while (d > DaysInMonth(y, m)) {
    // The length of the current month is taken off before the month moves on: 31 December plus one
    // day is 32, which becomes 1 January of the next year.
    d -= DaysInMonth(y, m);
    if (++m > 12) {
      m = 1;
      ++y;
    }
  }
  while (d < 1) {
    if (--m < 1) {
      m = 12;
      --y;
    }
    // Going back, the month moves first, because the days to add are those of the month being
    // entered.
    d += DaysInMonth(y, m);
  }
}

// Takes a position from 0 to 59; the two remainders together name one pair. Position 54 gives stem
// 4 and branch 6, YangEarth Horse.
Pillar FromCycle(int index) {
  return Pillar{static_cast<HeavenlyStem>(index % kStemCount), static_cast<EarthlyBranch>(index % kBranchCount)};
}

// The pillar of a stem count from a first stem: stems run on one a step, branches with them.
Pillar Sequence(int stem, int branch) {
  return Pillar{static_cast<HeavenlyStem>(Mod(stem, kStemCount)), static_cast<EarthlyBranch>(Mod(branch, kBranchCount))};
}

template <class T>
bool Digits(std::string_view s, std::size_t at, std::size_t n, T& out) {
  // The length and the digits are checked before from_chars, which would accept a minus sign or
  // stop early at a letter. On failure out keeps its value.
  if (at + n > s.size()) return false;
  for (std::size_t i = at; i < at + n; ++i)
    if (s[i] < '0' || s[i] > '9') return false;
  std::from_chars(s.data() + at, s.data() + at + n, out);
  return true;
}

std::string Two(int v) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "%02d", v);
  return buf;
}

}  // namespace

std::string_view StemName(HeavenlyStem s) { return kStemNames[static_cast<std::size_t>(s)]; }
std::string_view BranchName(EarthlyBranch b) { return kBranchNames[static_cast<std::size_t>(b)]; }
std::string_view ElementName(FiveElements e) { return kElementNames[static_cast<std::size_t>(e)]; }

std::optional<HeavenlyStem> StemFromName(std::string_view name) {
  for (std::size_t i = 0; i < kStemNames.size(); ++i)
    if (kStemNames[i] == name) return static_cast<HeavenlyStem>(i);
  return std::nullopt;
}

std::optional<EarthlyBranch> BranchFromName(std::string_view name) {
  for (std::size_t i = 0; i < kBranchNames.size(); ++i)
    if (kBranchNames[i] == name) return static_cast<EarthlyBranch>(i);
  return std::nullopt;
}

// Stems come in Yang and Yin pairs of one element, so halving the index finds it: YinEarth is 5,
// and 5 / 2 = 2 is Earth.
FiveElements ElementOf(HeavenlyStem s) { return static_cast<FiveElements>(static_cast<int>(s) / 2); }
FiveElements ElementOf(EarthlyBranch b) { return kBranchElements[static_cast<std::size_t>(b)]; }

std::string Pillar::Name() const { return std::string(StemName(stem)) + " " + std::string(BranchName(branch)); }

// ---- The hidden stems ----

std::optional<HiddenStemTable> HiddenStemTable::Parse(std::string_view text) {
  // With exceptions turned off, bad JSON gives a discarded value, which is tested below.
  const auto j = nlohmann::json::parse(text, nullptr, false);
  auto refuse = [](const std::string& why) -> std::optional<HiddenStemTable> {
    eng::LogWarning("HiddenStemTable: refused: ", why);
    return std::nullopt;
  };
  if (j.is_discarded() || !j.is_object()) return refuse("not a JSON object");
  const auto it = j.find("branches");
  if (it == j.end() || !it->is_object()) return refuse("no \"branches\" object");
  if (it->size() != static_cast<std::size_t>(kBranchCount)) return refuse("it needs all twelve branches, once each");
  // Filled entry by entry but returned after the last check, so a caller never gets a half-filled
  // table.
  HiddenStemTable table;
  std::array<bool, kBranchCount> seen{};
  for (const auto& [name, stems] : it->items()) {
    const auto branch = BranchFromName(name);
    if (!branch) return refuse("unknown branch \"" + name + "\"");
    seen[static_cast<std::size_t>(*branch)] = true;
    // Three is also the size of Entry::stems, so this limit keeps the writes below inside the
    // array.
    if (!stems.is_array() || stems.empty() || stems.size() > 3) return refuse(name + " wants one to three stems");
    Entry& e = table.entries_[static_cast<std::size_t>(*branch)];
    for (const auto& s : stems) {
      // The type is tested first because get<std::string> throws on a value that isn't a string.
      const auto stem = s.is_string() ? StemFromName(s.get<std::string>()) : std::nullopt;
      if (!stem) return refuse(name + " has an unknown stem");
      e.stems[static_cast<std::size_t>(e.count++)] = *stem;
    }
  }
  for (bool b : seen)
    if (!b) return refuse("a branch is missing");
  return table;
}

// ---- Time and the Sun ----

double JulianDay(int year, int month, int day, int hour, int minute) {
  int y = year, m = month;
  // January and February count as months 13 and 14 of the year before, which puts the leap day at
  // the end of the counted year.
  if (m <= 2) {
    --y;
    m += 12;
  }
  const int a = y / 100;
  // For 1 January 2000 the year used is 1999, so a = 19 and b = 2 - 19 + 4 = -13; the sum is
  // 2451544.5 at midnight and 2451545 at noon.
  const int b = 2 - a + a / 4;  // the Gregorian calendar
  return std::floor(365.25 * (y + 4716)) + std::floor(30.6001 * (m + 1)) + day + b - 1524.5 + (hour + minute / 60.0) / 24.0;
}

long JulianDayNumber(int year, int month, int day) {
  // Julian days begin at noon, so noon gives a whole number; midnight would round down to the day
  // before.
  return static_cast<long>(std::floor(JulianDay(year, month, day, 12, 0)));
}

double SunApparentLongitude(double jd) {
  // Centuries from noon on 1 January 2000, negative for earlier dates.
  const double t = (jd - kJ2000) / kDaysPerCentury;
  const double l0 = 280.46646 + 36000.76983 * t + 0.0003032 * t * t;  // mean longitude
  const double m = Radians(357.52911 + 35999.05029 * t - 0.0001537 * t * t);  // mean anomaly
  const double c = (1.914602 - 0.004817 * t - 0.000014 * t * t) * std::sin(m) + (0.019993 - 0.000101 * t) * std::sin(2 * m) +
                   0.000289 * std::sin(3 * m);  // equation of centre
  const double omega = Radians(125.04 - 1934.136 * t);
  return Wrap360(l0 + c - 0.00569 - 0.00478 * std::sin(omega));  // nutation and aberration
}

double SolarTermInstant(int year, double degrees) {
  // A first guess from the March equinox, then Newton steps on the Sun's mean motion.
  double jd = JulianDay(year, 3, 20, 12, 0) + Wrap360(degrees) / 360.0 * kTropicalYear;
  // For 315 degrees the guess falls about 320 days after 20 March, in February of the next year,
  // and one year less brings it back into the year asked for.
  if (jd >= JulianDay(year + 1, 1, 1, 0, 0)) jd -= kTropicalYear;
  for (int i = 0; i < 20; ++i) {
    // Takes the shorter way round the circle: 359 degrees ahead becomes 1 degree back. Without
    // this a small overshoot would send the search almost a year on.
    double diff = Wrap360(degrees - SunApparentLongitude(jd));
    if (diff > 180) diff -= 360;
    const double step = diff * kTropicalYear / 360.0;
    jd += step;
    // 1e-7 of a day is about 9 milliseconds; the loop ends after 20 steps at the latest.
    if (std::abs(step) < 1e-7) break;
  }
  return jd;
}

// ---- The birth time ----

std::optional<BirthTime> BirthTime::Parse(std::string_view s) {
  BirthTime b;
  // The size is tested first, so the fixed positions after it can be read.
  if (s.size() < 16 || s[4] != '-' || s[7] != '-' || s[10] != 'T' || s[13] != ':') return std::nullopt;
  if (!Digits(s, 0, 4, b.year) || !Digits(s, 5, 2, b.month) || !Digits(s, 8, 2, b.day) || !Digits(s, 11, 2, b.hour) ||
      !Digits(s, 14, 2, b.minute))
    return std::nullopt;
  const std::string_view zone = s.substr(16);
  if (zone == "Z" || zone.empty()) {
    b.utcOffsetMinutes = 0;
  } else {
    int h = 0, m = 0;
    if (zone.size() != 6 || (zone[0] != '+' && zone[0] != '-') || zone[3] != ':' || !Digits(zone, 1, 2, h) ||
        !Digits(zone, 4, 2, m) || m > 59)
      return std::nullopt;
    // The sign covers hours and minutes alike: "-03:30" gives -210, and "-00:30" still gives -30.
    b.utcOffsetMinutes = (zone[0] == '-' ? -1 : 1) * (h * 60 + m);
  }
  // The month is checked before DaysInMonth is called, since that call needs it to be 1 to 12.
  if (b.year < kMinYear || b.year > kMaxYear || b.month < 1 || b.month > 12 || b.day < 1 ||
      b.day > DaysInMonth(b.year, b.month) || b.hour > 23 || b.minute > 59 || b.utcOffsetMinutes < kMinOffset ||
      b.utcOffsetMinutes > kMaxOffset)
    return std::nullopt;
  return b;
}

std::string BirthTime::Text() const {
  // The sign is written separately, so the division works on the size alone: -210 becomes
  // "-03:30". A time read with "Z" comes out with "+00:00".
  const int off = std::abs(utcOffsetMinutes);
  return std::to_string(year) + "-" + Two(month) + "-" + Two(day) + "T" + Two(hour) + ":" + Two(minute) +
         (utcOffsetMinutes < 0 ? "-" : "+") + Two(off / 60) + ":" + Two(off % 60);
}

// ---- The chart ----

int ElementCounts::Total(FiveElements e) const {
  const auto i = static_cast<std::size_t>(e);
  return stems[i] + branches[i] + hidden[i];
}

int ElementCounts::Total() const {
  int n = 0;
  for (int e = 0; e < kElementCount; ++e) n += Total(static_cast<FiveElements>(e));
  return n;
}

double ElementCounts::Share(FiveElements e) const {
  const int all = Total();
  // Counts that are all zero give a share of 0 instead of a division by zero.
  return all > 0 ? static_cast<double>(Total(e)) / all : 0.0;
}

// The order of the steps matters: the month's stem is worked out from the finished year, and the
// hour's from the finished day. The table is read here and not kept.
BirthChart::BirthChart(const BirthTime& birth, const HiddenStemTable& table) : birth_(birth) {
  // The instant in UT, for the Sun.
  const double jd = JulianDay(birth.year, birth.month, birth.day, birth.hour, birth.minute) - birth.utcOffsetMinutes / 1440.0;
  sunLongitude = SunApparentLongitude(jd);

  // Year: the calendar year of the instant, less one before that year's start of spring.
  int y = birth.year;
  // The local year can differ from the UT year around New Year, but the start of spring is weeks
  // away, so the comparison comes out the same.
  if (jd < SolarTermInstant(birth.year, kStartOfSpring)) --y;
  // A birth in January 1984 counts as 1983: -1 wraps to 59, YinWater Pig.
  year = FromCycle(Mod(y - kCycleStartYear, 60));

  // Month: whole 30-degree steps of the Sun from the start of spring; the first is the Tiger.
  const int k = static_cast<int>(std::floor(Wrap360(sunLongitude - kStartOfSpring) / kMonthDegrees));
  // Doubling makes years five stems apart agree: YangWood (0) gives 2, and YinEarth (5) gives 12,
  // which wraps to 2, YangFire. On 1 January 2000 the Sun is near 280 degrees, so k = 10, and the
  // YinEarth year gives stem 22 and branch 12, YangFire Rat.
  const int tigerStem = 2 * static_cast<int>(year.stem) + 2;
  month = Sequence(tigerStem + k, static_cast<int>(EarthlyBranch::Tiger) + k);

  // Day: the local civil date, the next one from 23:00.
  int dy = birth.year, dm = birth.month, dd = birth.day;
  // The hour's stem relies on this move too: from 23:00 the Rat hour takes its stem from the new
  // day.
  if (birth.hour >= kNextDayHour) AddDays(dy, dm, dd, 1);
  day = FromCycle(Mod(JulianDayNumber(dy, dm, dd) + kDayCycleOffset, 60));

  // Hour: two-hour branches from 23:00; the Rat hour's stem from the day's stem.
  const int branch = ((birth.hour + 1) / 2) % kBranchCount;
  // At noon the branch is 13 / 2 = 6, Horse; on a YangEarth day (4) the stem is 8 + 6 = 14, which
  // wraps to 4, YangEarth.
  hour = Sequence(2 * static_cast<int>(day.stem) + branch, branch);

  for (const Pillar& p : {year, month, day, hour}) {
    ++elements.stems[static_cast<std::size_t>(ElementOf(p.stem))];
    ++elements.branches[static_cast<std::size_t>(ElementOf(p.branch))];
    const HiddenStemTable::Entry& e = table.Of(p.branch);
    // Stops at count because the unused places hold the default YangWood and would add to Wood.
    for (int i = 0; i < e.count; ++i) ++elements.hidden[static_cast<std::size_t>(ElementOf(e.stems[static_cast<std::size_t>(i)]))];
  }
}

std::string BirthChart::Summary() const {
  return "year " + year.Name() + ", month " + month.Name() + ", day " + day.Name() + ", hour " + hour.Name();
}

void BirthChart::WriteToLog() const {
  char sun[32];
  std::snprintf(sun, sizeof sun, "%.3f", sunLongitude);
  eng::Log("BirthChart ", birth_.Text(), ": ", Summary(), " (Sun at ", sun, " degrees)");
  auto counts = [&](const std::array<int, kElementCount>& c) {
    std::string s;
    for (int e = 0; e < kElementCount; ++e)
      s += (e ? " " : "") + std::string(kElementNames[static_cast<std::size_t>(e)]) + " " + std::to_string(c[static_cast<std::size_t>(e)]);
    return s;
  };
  eng::Log("BirthChart five elements: stems ", counts(elements.stems), "; branches ", counts(elements.branches),
           "; hidden stems ", counts(elements.hidden));
  std::string shares;
  for (int e = 0; e < kElementCount; ++e) {
    char buf[48];
    // data() can go to %s here because the names are views of whole string literals, which end in
    // a zero.
    std::snprintf(buf, sizeof buf, "%s%s %.1f%%", e ? ", " : "", kElementNames[static_cast<std::size_t>(e)].data(),
                  100.0 * elements.Share(static_cast<FiveElements>(e)));
    shares += buf;
  }
  eng::Log("BirthChart shares of ", elements.Total(), ": ", shares);
}
