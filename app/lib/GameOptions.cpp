/*
 * Turns the argument list into a GameOptions in one left-to-right pass that starts from the
 * struct's defaults. A value is checked before its field is written, so a refused one leaves the
 * earlier setting in place and adds a warning. The check that depends on the whole command line
 * waits until the loop is over.
 */
#include "app/lib/GameOptions.h"

#include <charconv>
#include <optional>
#include <string_view>

namespace {

// The number must fill the whole text: "12x" stops at the x and fails, as does a value too big for
// long long. Use `out` only after a true result, since "12x" has already stored 12 there.
bool ParseInt(std::string_view text, long long& out) {
  if (text.empty()) return false;
  const auto [p, ec] = std::from_chars(text.data(), text.data() + text.size(), out);
  return ec == std::errc() && p == text.data() + text.size();
}

bool ParseSize(std::string_view text, int& w, int& h) {
  const auto x = text.find('x');
  long long a = 0, b = 0;
  if (x == std::string_view::npos || !ParseInt(text.substr(0, x), a) || !ParseInt(text.substr(x + 1), b)) return false;
  if (a < 90 || b < 160 || a > 8192 || b > 8192) return false;
  // Written only once both halves have passed, so a refused size keeps the previous width and
  // height.
  w = static_cast<int>(a);
  h = static_cast<int>(b);
  return true;
}

}  // namespace

GameOptions ParseGameOptions(const std::vector<std::string>& args) {
  GameOptions o;
  auto warn = [&o](std::string line) { o.warnings.push_back(std::move(line)); };
  for (std::size_t i = 0; i < args.size(); ++i) {
    std::string_view a = args[i];
    std::string_view value;
    bool inlineValue = false;
    // Splits at the first '=' only: "--data-dir=a=b" gives the value "a=b".
    if (auto eq = a.find('='); a.rfind("--", 0) == 0 && eq != std::string_view::npos) {
      value = a.substr(eq + 1);
      a = a.substr(0, eq);
      inlineValue = true;
    }
    // Moves `i` past the value it takes, so call it at most once per option. With nothing left it
    // returns an empty view, which each caller refuses.
    auto next = [&]() -> std::string_view {
      if (inlineValue) return value;
      if (i + 1 < args.size()) return args[++i];
      return {};
    };
    long long n = 0;
    if (a == "--headless") {
      o.headless = true;
    } else if (a == "--frames") {
      if (ParseInt(next(), n) && n >= 0 && n <= 100000000) o.frames = static_cast<int>(n);
      else warn("--frames wants a whole number of frames; ignored");
    } else if (a == "--seed") {
      if (ParseInt(next(), n) && n >= 0) o.seed = static_cast<std::uint64_t>(n);
      else warn("--seed wants a whole number; ignored");
    } else if (a == "--window") {
      if (!ParseSize(next(), o.width, o.height)) warn("--window wants WIDTHxHEIGHT; ignored");
    } else if (a == "--data-dir") {
      const std::string_view d = next();
      if (d.empty()) warn("--data-dir wants a folder; ignored");
      else o.dataDir = std::filesystem::path(std::string(d));
    } else if (a == "--level") {
      if (ParseInt(next(), n) && n >= 1 && n <= 1999) {
        if (!o.levelFile.empty()) warn("--level replaces the --level-file given before it");
        o.level = static_cast<int>(n);
        // The later of the two options wins. The file has to be cleared because mode() tests it
        // before the level number.
        o.levelFile.clear();
      } else {
        warn("--level wants a level number from 1 to 1999; ignored");
      }
    } else if (a == "--level-file") {
      const std::string_view f = next();
      if (f.empty()) {
        warn("--level-file wants a level file; ignored");
      } else {
        if (o.level > 0) warn("--level-file replaces the --level given before it");
        o.levelFile = std::filesystem::path(std::string(f));
        o.level = 0;
      }
    } else if (a == "--give-booster") {
      const std::string_view v = next();
      const auto comma = v.find(',');
      long long slot = -1;
      std::optional<BoosterType> type;
      if (comma != std::string_view::npos) {
        type = BoosterTypeFromName(v.substr(comma + 1));
        long long t = -1;
        // A name is tried first, then a number, so "1,0" means slot 1 with booster type 0.
        if (!type && ParseInt(v.substr(comma + 1), t) && t >= 0 && t < kBoosterTypeCount)
          type = static_cast<BoosterType>(t);
      }
      if (comma != std::string_view::npos && ParseInt(v.substr(0, comma), slot) && slot >= 0 &&
          slot < kBoosterSlotCount && type)
        o.boosters.push_back({static_cast<int>(slot), *type});
      else
        warn("--give-booster wants SLOT,TYPE (slot 0 or 1, a booster name or 0 to 6); ignored");
    } else if (a == "--generator") {
      o.generator = true;
    } else if (a == "--dev-keys") {
      o.devKeys = true;
    } else if (a == "--help" || a == "-h") {
      o.help = true;
    } else {
      warn("unknown option " + std::string(a) + " skipped");
    }
  }
  // Checked after the loop because --level may follow --give-booster on the command line.
  if (!o.boosters.empty() && o.mode() == GameOptions::Mode::Game) {
    warn("--give-booster fills the slots of a level's own screen: it goes with --level or --level-file; ignored");
    o.boosters.clear();
  }
  return o;
}
