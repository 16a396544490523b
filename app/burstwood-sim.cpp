// The difficulty simulator: plays levels many times headless with the real game and prints how
// hard each one is.
//
//   --level N | --levels A-B | --level-file FILE...   the levels (built-in, a range, or files)
//   --runs R          games per level and policy (default 100)
//   --policy P        random, greedy or lookahead; a comma list plays each (default greedy)
//   --seed S          the run's seed: game k of a level always gets the same game seed (default 1)
//   --jobs J          worker threads (default: one per core); the results do not depend on it
//   --candidates N, --rollouts N, --depth N   the lookahead's width, play-outs and depth
//   --csv FILE, --json FILE, --plot FILE.svg  the results as CSV, JSON, or a chart of the win rate
//   --quiet           no progress lines on standard error
#include <unistd.h>

#include <charconv>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/LevelLimits.h"
#include "engine/Files.h"
#include "engine/Log.h"
#include "tools/Simulator.h"

namespace {

void Usage(std::ostream& out) {
  out << "usage: burstwood-sim (--level N | --levels A-B | --level-file FILE...) [--runs R]\n"
         "                     [--policy random|greedy|lookahead[,...]] [--seed S] [--jobs J]\n"
         "                     [--candidates N] [--rollouts N] [--depth N]\n"
         "                     [--csv FILE] [--json FILE] [--plot FILE.svg] [--quiet]\n";
}

template <class T>
bool ParseNumber(std::string_view s, T& out) {
  if (s.empty()) return false;
  auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), out);
  return ec == std::errc() && p == s.data() + s.size();
}

constexpr int kMaxLevel = 1999;
// Level files are played under numbers of their own, so the level cache never mixes one with a
// built-in level (the number changes nothing in play).
constexpr int kFirstFileLevel = 10000;
constexpr int kMaxRuns = 10000000;

struct CliOptions {
  SimOptions sim;
  std::string csv, json, plot;
  bool quiet = false;
};

std::optional<CliOptions> Parse(const std::vector<std::string>& args) {
  CliOptions o;
  bool levelsGiven = false;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    auto value = [&]() -> std::optional<std::string> {
      if (i + 1 >= args.size()) {
        std::cerr << a << " needs a value\n";
        return std::nullopt;
      }
      return args[++i];
    };
    auto number = [&](auto& out, auto lo, auto hi) {
      auto v = value();
      if (!v || !ParseNumber(*v, out) || out < lo || out > hi) {
        std::cerr << a << " wants a whole number from " << lo << " to " << hi << "\n";
        return false;
      }
      return true;
    };
    if (a == "--level") {
      int n = 0;
      if (!number(n, 1, kMaxLevel)) return std::nullopt;
      o.sim.levels.push_back(LevelSource{n, {}, {}});
      levelsGiven = true;
    } else if (a == "--levels") {
      auto v = value();
      const auto dash = v ? v->find('-') : std::string::npos;
      int lo = 0, hi = 0;
      if (dash == std::string::npos || !ParseNumber(std::string_view(*v).substr(0, dash), lo) ||
          !ParseNumber(std::string_view(*v).substr(dash + 1), hi) || lo < 1 || hi < lo || hi > kMaxLevel) {
        std::cerr << "--levels wants A-B with 1 <= A <= B <= " << kMaxLevel << "\n";
        return std::nullopt;
      }
      for (int n = lo; n <= hi; ++n) o.sim.levels.push_back(LevelSource{n, {}, {}});
      levelsGiven = true;
    } else if (a == "--level-file") {
      // Every following argument that is not an option is one more file.
      bool any = false;
      while (i + 1 < args.size() && args[i + 1].rfind("--", 0) != 0) {
        const std::string& file = args[++i];
        LevelSource s;
        s.level = kFirstFileLevel + static_cast<int>(o.sim.levels.size());
        eng::FileText read = eng::ReadRegularFile(file, kMaxLevelFileBytes);
        if (!read.text || read.text->empty()) {
          std::cerr << "cannot read the level file " << file << (read.text ? "" : " (" + read.error + ")") << "\n";
          return std::nullopt;
        }
        s.text = std::move(*read.text);
        s.fileName = file;
        o.sim.levels.push_back(std::move(s));
        any = true;
      }
      if (!any) {
        std::cerr << "--level-file needs at least one file\n";
        return std::nullopt;
      }
      levelsGiven = true;
    } else if (a == "--runs") {
      if (!number(o.sim.runs, 1, kMaxRuns)) return std::nullopt;
    } else if (a == "--seed") {
      if (!number(o.sim.seed, std::uint64_t{0}, UINT64_MAX)) return std::nullopt;
    } else if (a == "--jobs") {
      if (!number(o.sim.jobs, 1, 4096)) return std::nullopt;
    } else if (a == "--candidates") {
      if (!number(o.sim.lookahead.candidates, 1, 81)) return std::nullopt;
    } else if (a == "--rollouts") {
      if (!number(o.sim.lookahead.rollouts, 1, 1000)) return std::nullopt;
    } else if (a == "--depth") {
      if (!number(o.sim.lookahead.depth, 0, 1000)) return std::nullopt;
    } else if (a == "--policy") {
      auto v = value();
      if (!v) return std::nullopt;
      o.sim.policies.clear();
      std::string_view rest = *v;
      while (true) {
        const auto comma = rest.find(',');
        const auto kind = ParsePolicyKind(rest.substr(0, comma));
        if (!kind) {
          std::cerr << "--policy knows random, greedy and lookahead (a comma list plays several)\n";
          return std::nullopt;
        }
        o.sim.policies.push_back(*kind);
        if (comma == std::string_view::npos) break;
        rest = rest.substr(comma + 1);
      }
    } else if (a == "--csv" || a == "--json" || a == "--plot") {
      auto v = value();
      if (!v || v->empty()) return std::nullopt;
      (a == "--csv" ? o.csv : a == "--json" ? o.json : o.plot) = *v;
    } else if (a == "--quiet") {
      o.quiet = true;
    } else {
      std::cerr << "unknown option " << a << "\n";
      return std::nullopt;
    }
  }
  if (!levelsGiven) {
    std::cerr << "say which levels: --level N, --levels A-B or --level-file FILE...\n";
    return std::nullopt;
  }
  return o;
}

void PrintProgress(const SimProgress& p) {
  static const bool terminal = isatty(STDERR_FILENO) != 0;
  std::fprintf(stderr, "%s%d/%d levels, %ld/%ld games, %.0f games/s, about %.0f s left%s", terminal ? "\r" : "",
               p.levelsDone, p.levels, p.gamesDone, p.games, p.gamesPerSecond, p.secondsLeft, terminal ? "   " : "\n");
  std::fflush(stderr);
}

// Writes through a temporary file and a rename, so a reader never sees half a file.
bool WriteOutput(const std::string& path, const SimReport& report, void (*write)(const SimReport&, std::ostream&)) {
  const std::string temp = path + ".tmp";
  {
    std::ofstream out(temp, std::ios::binary | std::ios::trunc);
    if (!out) {
      std::cerr << "cannot write " << path << "\n";
      return false;
    }
    write(report, out);
    out.flush();
    if (!out) {
      std::cerr << "cannot write " << path << "\n";
      return false;
    }
  }
  if (std::rename(temp.c_str(), path.c_str()) != 0) {
    std::cerr << "cannot write " << path << "\n";
    std::remove(temp.c_str());
    return false;
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  if (!args.empty() && (args[0] == "--help" || args[0] == "-h")) {
    Usage(std::cout);
    return 0;
  }
  auto options = Parse(args);
  if (!options) {
    Usage(std::cerr);
    return 2;
  }
  // A level that cannot be loaded says so once per game otherwise; the table marks it.
  eng::SetLogLevel(eng::LogLevel::Error);
  std::function<void(const SimProgress&)> progress;
  if (!options->quiet) progress = PrintProgress;
  const SimReport report = RunSimulation(options->sim, progress);
  if (progress && isatty(STDERR_FILENO)) std::fputc('\n', stderr);
  WriteSimTable(report, std::cout);
  bool ok = true;
  if (!options->csv.empty()) ok = WriteOutput(options->csv, report, WriteSimCsv) && ok;
  if (!options->json.empty()) ok = WriteOutput(options->json, report, WriteSimJson) && ok;
  if (!options->plot.empty()) ok = WriteOutput(options->plot, report, WriteSimSvg) && ok;
  bool started = true;
  for (const PolicyReport& p : report.policies)
    for (const LevelStats& s : p.levels) started = started && s.loaded == s.runs;
  return ok && started ? 0 : 1;
}
