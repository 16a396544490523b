/*
 * Plays seeded games of each level under each policy on several threads, then reduces them to
 * per-level statistics and writes these as a text table, CSV, JSON or an SVG chart. RunSimulation
 * takes the policies one after another: RunPolicy fills a grid of games indexed by level and run,
 * and SummariseLevel turns each row into rates, intervals and percentiles. Workers share only
 * atomic counters and write to separate slots of the grid, which is read after they have joined.
 * The writers work from the finished report alone, so any of them can be used, in any order.
 */
#include "tools/Simulator.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <ostream>
#include <thread>

#include <nlohmann/json.hpp>

#include "engine/Clock.h"
#include "engine/Log.h"

namespace {

using SteadyClock = std::chrono::steady_clock;

double SecondsSince(SteadyClock::time_point t) {
  return std::chrono::duration<double>(SteadyClock::now() - t).count();
}

std::uint64_t Fnv1a(const std::string& s) {
  std::uint64_t h = 1469598103934665603ULL;
  for (unsigned char c : s) h = (h ^ c) * 1099511628211ULL;
  return h;
}

// The standard library may report 0 hardware threads when it cannot tell, so that case falls back
// to one worker.
int JobCount(int asked) {
  if (asked > 0) return asked;
  const unsigned n = std::thread::hardware_concurrency();
  return n > 0 ? static_cast<int>(n) : 1;
}

std::string Fixed(double v, int decimals) {
  char buf[64];
  std::snprintf(buf, sizeof buf, "%.*f", decimals, v);
  return buf;
}

// `left` puts the text at the left and the spaces after it; the default aligns right, for numbers.
// Text already as wide as the column comes back uncut and pushes the rest of its row along.
std::string Pad(const std::string& s, std::size_t width, bool left = false) {
  if (s.size() >= width) return s;
  return left ? s + std::string(width - s.size(), ' ') : std::string(width - s.size(), ' ') + s;
}

// Plays one policy's games on `jobs` workers; the calling thread reports progress meanwhile.
void RunPolicy(const SimOptions& o, PolicyKind policy, int jobs, std::vector<std::vector<SimGame>>& games,
               const std::function<void(SimProgress)>& tick) {
  const long perLevel = o.runs;
  const long total = perLevel * static_cast<long>(o.levels.size());
  std::atomic<long> next{0};
  std::atomic<long> done{0};
  // Sized once here and never resized, since atomics can be neither copied nor moved.
  std::vector<std::atomic<int>> levelDone(o.levels.size());
  auto work = [&] {
    Harness h;
    PolicyPlayer player(policy, o.lookahead);
    // Workers draw game numbers from one shared counter, so a thread with short games simply takes
    // more of them. With 100 runs per level, k = 250 is level 2, run 50. When there are no games
    // the loop ends before the division by perLevel, which would then be zero.
    for (long k = next.fetch_add(1); k < total; k = next.fetch_add(1)) {
      const std::size_t l = static_cast<std::size_t>(k / perLevel);
      const int run = static_cast<int>(k % perLevel);
      const auto start = SteadyClock::now();
      // Each k belongs to one worker and one slot, so the result needs no lock. The grid must
      // already have its full size, because growing it here would move slots other threads are
      // writing.
      SimGame& g = games[l][static_cast<std::size_t>(run)];
      g.result = player.PlayGame(h, o.levels[l], SimGameSeed(o.seed, o.levels[l], run), o.maxFrames);
      g.wallSeconds = SecondsSince(start);
      levelDone[l].fetch_add(1);
      // Counted after the result is stored, as the calling thread stops waiting once this reaches
      // the total.
      done.fetch_add(1);
    }
  };
  const auto start = SteadyClock::now();
  std::vector<std::thread> workers;
  workers.reserve(static_cast<std::size_t>(jobs));
  for (int j = 0; j < jobs; ++j) workers.emplace_back(work);
  auto lastTick = start;
  while (done.load() < total) {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    // The loop wakes every 50 ms to notice the end soon, but reports at most about once a second.
    // It can end without a last report, so a caller must not wait for one that shows all games
    // done.
    if (!tick || std::chrono::duration<double>(SteadyClock::now() - lastTick).count() < 1.0) continue;
    lastTick = SteadyClock::now();
    SimProgress p;
    p.levels = static_cast<int>(o.levels.size());
    // A level counts as done when all its runs are, so several levels can be partly played at once
    // while this number stands still.
    for (std::size_t l = 0; l < o.levels.size(); ++l) p.levelsDone += levelDone[l].load() == perLevel ? 1 : 0;
    p.games = total;
    p.gamesDone = done.load();
    p.elapsedSeconds = SecondsSince(start);
    p.gamesPerSecond = p.elapsedSeconds > 0 ? static_cast<double>(p.gamesDone) / p.elapsedSeconds : 0;
    p.secondsLeft = p.gamesPerSecond > 0 ? static_cast<double>(total - p.gamesDone) / p.gamesPerSecond : 0;
    tick(p);
  }
  // Joining makes every worker's writes visible to the caller and must come before the locals that
  // `work` captures by reference go away.
  for (std::thread& t : workers) t.join();
}

}  // namespace

// The seed depends on the run seed, the level and the run number, not on the policy or the worker.
// Every policy therefore meets the same seeds on a level, which keeps their win rates comparable.
// A level given as text is keyed by its content, so editing the text changes its games; others are
// keyed by number.
std::uint64_t SimGameSeed(std::uint64_t runSeed, const LevelSource& level, int run) {
  const std::uint64_t levelKey = level.text.empty() ? static_cast<std::uint64_t>(level.level) : Fnv1a(level.text);
  return MixSeeds(MixSeeds(runSeed, levelKey), static_cast<std::uint64_t>(run));
}

// Wilson score interval for a share of wins, which stays useful for few games and for rates near 0
// or 1. For 5 wins in 10 it gives about 0.24 to 0.76; for 0 wins in 10, 0 to about 0.28, where the
// plain normal interval would shrink to a point. No games give 0 to 0.
void WilsonInterval(int wins, int n, double& low, double& high) {
  if (n <= 0) {
    low = high = 0;
    return;
  }
  constexpr double z = 1.959963984540054;  // the normal quantile of 97.5%
  const double p = static_cast<double>(wins) / n;
  const double z2n = z * z / n;
  const double centre = (p + z2n / 2) / (1 + z2n);
  const double half = z * std::sqrt(p * (1 - p) / n + z2n / (4.0 * n)) / (1 + z2n);
  low = std::max(0.0, centre - half);
  high = std::min(1.0, centre + half);
}

// The values must be sorted in ascending order; an empty list gives 0. For five values, p = 50
// gives ceil(2.5) = 3, the third value, and p = 90 gives the fifth. The clamp keeps p = 0 on the
// first value.
int Percentile(const std::vector<int>& sorted, int p) {
  if (sorted.empty()) return 0;
  const std::size_t n = sorted.size();
  // Nearest rank: the smallest value with at least p% of the values at or below it.
  std::size_t rank = static_cast<std::size_t>(std::ceil(static_cast<double>(p) / 100.0 * static_cast<double>(n)));
  rank = std::clamp<std::size_t>(rank, 1, n);
  return sorted[rank - 1];
}

LevelStats SummariseLevel(const std::string& label, const std::vector<SimGame>& games) {
  LevelStats s;
  s.label = label;
  s.runs = static_cast<int>(games.size());
  std::vector<int> movesLeft;
  double shuffles = 0, frames = 0, wall = 0;
  int stars[4] = {0, 0, 0, 0};
  for (const SimGame& g : games) {
    const GameResult& r = g.result;
    wall += g.wallSeconds;
    // A game that did not load counts in the runs and the wall time only; rates, stars and means
    // are taken over the loaded games.
    if (!r.loaded) continue;
    ++s.loaded;
    s.finished += r.finished ? 1 : 0;
    if (r.won) {
      ++s.wins;
      // Moves left are gathered from won games alone, so the percentiles describe wins and are 0
      // when there are none.
      movesLeft.push_back(r.movesLeft);
    }
    ++stars[std::clamp(r.stars, 0, 3)];
    shuffles += r.shuffles;
    frames += r.frames;
  }
  std::sort(movesLeft.begin(), movesLeft.end());
  if (s.loaded > 0) {
    s.winRate = static_cast<double>(s.wins) / s.loaded;
    for (int k = 0; k < 4; ++k) s.starShare[k] = static_cast<double>(stars[k]) / s.loaded;
    s.shufflesMean = shuffles / s.loaded;
    // Game time is the frame count times the fixed step, so it does not depend on how fast the
    // machine played.
    s.gameSecondsMean = frames * eng::GameClock::kFixedStep / s.loaded;
  }
  WilsonInterval(s.wins, s.loaded, s.winLow, s.winHigh);
  s.movesLeftP10 = Percentile(movesLeft, 10);
  s.movesLeftP50 = Percentile(movesLeft, 50);
  s.movesLeftP90 = Percentile(movesLeft, 90);
  if (s.runs > 0) s.wallMsMean = wall * 1000.0 / s.runs;
  // The wall time is summed over games that may have run side by side, so this is the rate of one
  // worker. 100 games of 0.5 s each give 2 games/s however many workers shared them; the policy's
  // own rate uses elapsed time instead.
  s.gamesPerSecond = wall > 0 ? s.runs / wall : 0;
  return s;
}

SimReport RunSimulation(const SimOptions& options, const std::function<void(const SimProgress&)>& progress,
                        std::vector<std::vector<SimGame>>* allGames) {
  SimReport report;
  // A negative count becomes 0 before it is used as a vector size, where it would turn into a huge
  // number.
  report.runs = std::max(0, options.runs);
  report.jobs = JobCount(options.jobs);
  report.seed = options.seed;
  SimOptions o = options;
  o.runs = report.runs;
  const long perPolicy = static_cast<long>(o.runs) * static_cast<long>(o.levels.size());
  // No more threads than games are started, and at least one. The report keeps the count from
  // before this limit.
  const int jobs = static_cast<int>(std::clamp<long>(report.jobs, 1, std::max<long>(1, perPolicy)));
  for (std::size_t p = 0; p < o.policies.size(); ++p) {
    std::vector<std::vector<SimGame>> games(o.levels.size(), std::vector<SimGame>(static_cast<std::size_t>(o.runs)));
    const auto start = SteadyClock::now();
    // Progress counts the levels of the policies already played too.
    const int levelsBefore = static_cast<int>(p * o.levels.size());
    const int levelsAll = static_cast<int>(o.policies.size() * o.levels.size());
    std::function<void(SimProgress)> tick;
    // With no progress callback `tick` stays empty, which RunPolicy checks before it builds a
    // report.
    if (progress)
      tick = [&](SimProgress s) {
        s.levelsDone += levelsBefore;
        s.levels = levelsAll;
        // Assumes each policy still to come takes as long as this one's estimated total. In the
        // first of three policies, with 10 s gone and 20 s left, this adds 2 * 30 s and shows 80
        // s. The game counts are left as they are and cover the current policy only.
        s.secondsLeft += static_cast<double>(o.policies.size() - p - 1) * (s.elapsedSeconds + s.secondsLeft);
        progress(s);
      };
    RunPolicy(o, o.policies[p], jobs, games, tick);
    PolicyReport pr;
    pr.policy = o.policies[p];
    // Taken before the summaries, so the rate covers the playing and the starting and joining of
    // threads.
    pr.elapsedSeconds = SecondsSince(start);
    pr.games = perPolicy;
    pr.gamesPerSecond = pr.elapsedSeconds > 0 ? static_cast<double>(perPolicy) / pr.elapsedSeconds : 0;
    for (std::size_t l = 0; l < o.levels.size(); ++l) pr.levels.push_back(SummariseLevel(o.levels[l].Label(), games[l]));
    report.policies.push_back(std::move(pr));
    // The games are moved out, so this has to follow the summaries. Rows are appended policy by
    // policy: with 2 policies and 3 levels, policy 1, level 2 lands at index 5 of a list that
    // began empty.
    if (allGames)
      for (auto& g : games) allGames->push_back(std::move(g));
  }
  return report;
}

// ---- Outputs ----

void WriteSimTable(const SimReport& report, std::ostream& out) {
  for (const PolicyReport& pr : report.policies) {
    out << "policy " << PolicyKindName(pr.policy) << ", " << report.runs << " games per level, seed " << report.seed
        << ", " << report.jobs << " workers: " << pr.games << " games in " << Fixed(pr.elapsedSeconds, 2) << " s ("
        << Fixed(pr.gamesPerSecond, pr.gamesPerSecond < 10 ? 2 : 0) << " games/s)\n";
    // These widths must match those of the rows below, or the columns no longer line up.
    out << Pad("level", 12, true) << Pad("win%", 7) << Pad("95% interval", 15) << Pad("left p10/50/90", 16)
        << Pad("1*", 5) << Pad("2*", 5) << Pad("3*", 5) << Pad("shuffles", 10) << Pad("game s", 8) << Pad("ms/game", 9)
        << Pad("games/s", 9) << "\n";
    for (const LevelStats& s : pr.levels) {
      const std::string left = std::to_string(s.movesLeftP10) + "/" + std::to_string(s.movesLeftP50) + "/" +
                               std::to_string(s.movesLeftP90);
      // A level without wins shows "-" for moves left, since its zero percentiles would read as
      // wins on the last move.
      out << Pad(s.label, 12, true) << Pad(Fixed(100 * s.winRate, 1), 7)
          << Pad(Fixed(100 * s.winLow, 1) + "-" + Fixed(100 * s.winHigh, 1), 15) << Pad(s.wins ? left : "-", 16)
          << Pad(Fixed(100 * s.starShare[1], 0), 5) << Pad(Fixed(100 * s.starShare[2], 0), 5)
          << Pad(Fixed(100 * s.starShare[3], 0), 5) << Pad(Fixed(s.shufflesMean, 2), 10)
          << Pad(Fixed(s.gameSecondsMean, 1), 8) << Pad(Fixed(s.wallMsMean, 2), 9)
          << Pad(Fixed(s.gamesPerSecond, s.gamesPerSecond < 10 ? 2 : 0), 9);
      if (s.loaded < s.runs) out << "  (" << s.runs - s.loaded << " not started)";
      if (s.finished < s.loaded) out << "  (" << s.loaded - s.finished << " over the frame budget)";
      out << "\n";
    }
  }
}

void WriteSimCsv(const SimReport& report, std::ostream& out) {
  out << "policy,level,runs,wins,win_rate,win_low,win_high,moves_left_p10,moves_left_p50,moves_left_p90,"
         "stars_0,stars_1,stars_2,stars_3,shuffles_mean,game_seconds_mean,wall_ms_mean,games_per_second,"
         "not_started,over_budget\n";
  for (const PolicyReport& pr : report.policies)
    for (const LevelStats& s : pr.levels) {
      // Fields are written without quotes, so a comma in a label would shift every later column;
      // it becomes a space.
      std::string label = s.label;
      std::replace(label.begin(), label.end(), ',', ' ');
      out << PolicyKindName(pr.policy) << ',' << label << ',' << s.runs << ',' << s.wins << ',' << Fixed(s.winRate, 4)
          << ',' << Fixed(s.winLow, 4) << ',' << Fixed(s.winHigh, 4) << ',' << s.movesLeftP10 << ',' << s.movesLeftP50
          << ',' << s.movesLeftP90;
      for (double share : s.starShare) out << ',' << Fixed(share, 4);
      // The order here has to follow the header line. The last two columns are differences: 100
      // runs with 98 loaded and 95 finished give 2 not started and 3 over budget.
      out << ',' << Fixed(s.shufflesMean, 3) << ',' << Fixed(s.gameSecondsMean, 2) << ',' << Fixed(s.wallMsMean, 3)
          << ',' << Fixed(s.gamesPerSecond, 1) << ',' << s.runs - s.loaded << ',' << s.loaded - s.finished << '\n';
    }
}

void WriteSimJson(const SimReport& report, std::ostream& out) {
  // The ordered variant keeps keys in the order they are added; the default JSON type would sort
  // them.
  nlohmann::ordered_json j;
  j["runs"] = report.runs;
  j["seed"] = report.seed;
  j["jobs"] = report.jobs;
  auto policies = nlohmann::ordered_json::array();
  for (const PolicyReport& pr : report.policies) {
    nlohmann::ordered_json pj;
    pj["policy"] = std::string(PolicyKindName(pr.policy));
    pj["games"] = pr.games;
    pj["elapsed_seconds"] = pr.elapsedSeconds;
    pj["games_per_second"] = pr.gamesPerSecond;
    auto levels = nlohmann::ordered_json::array();
    for (const LevelStats& s : pr.levels) {
      nlohmann::ordered_json lj;
      lj["level"] = s.label;
      lj["runs"] = s.runs;
      lj["started"] = s.loaded;
      lj["finished"] = s.finished;
      lj["wins"] = s.wins;
      lj["win_rate"] = s.winRate;
      // A braced list of plain numbers becomes a JSON array, while the list of pairs starting with
      // strings below becomes an object.
      lj["win_interval"] = {s.winLow, s.winHigh};
      lj["moves_left"] = {{"p10", s.movesLeftP10}, {"p50", s.movesLeftP50}, {"p90", s.movesLeftP90}};
      lj["stars"] = {s.starShare[0], s.starShare[1], s.starShare[2], s.starShare[3]};
      lj["shuffles_mean"] = s.shufflesMean;
      lj["game_seconds_mean"] = s.gameSecondsMean;
      lj["wall_ms_mean"] = s.wallMsMean;
      lj["games_per_second"] = s.gamesPerSecond;
      levels.push_back(std::move(lj));
    }
    pj["levels"] = std::move(levels);
    policies.push_back(std::move(pj));
  }
  j["policies"] = std::move(policies);
  // dump throws on strings that are not valid UTF-8, so labels must be.
  out << j.dump(2) << '\n';
}

namespace {

// Works character by character, so the ampersands it adds are not escaped a second time.
std::string XmlEscape(const std::string& s) {
  std::string o;
  for (char c : s) {
    switch (c) {
      case '<': o += "&lt;"; break;
      case '>': o += "&gt;"; break;
      case '&': o += "&amp;"; break;
      case '"': o += "&quot;"; break;
      default: o += c;
    }
  }
  return o;
}

// A short label on the x axis: the level number alone when it is a built-in level.
std::string AxisLabel(const std::string& label) {
  return label.rfind("level ", 0) == 0 ? label.substr(6) : label;
}

}  // namespace

// The first policy's level count sets the x positions for every policy, so all are expected to
// list the same levels in the same order, as RunSimulation makes them.
void WriteSimSvg(const SimReport& report, std::ostream& out) {
  static const char* const kColours[] = {"#2f6fdf", "#e0702a", "#2a9d5c", "#b8388f", "#7a5cc4", "#8c6a2f"};
  const std::size_t levels = report.policies.empty() ? 0 : report.policies.front().levels.size();
  const double left = 70, right = 30, top = 60, bottom = 70;
  // 28 units per level keep the axis labels apart: 20 levels make 560, while 14 or fewer get the
  // minimum of 400.
  const double plotW = std::max(400.0, 28.0 * static_cast<double>(levels));
  const double plotH = 320;
  const double width = left + plotW + right, height = top + plotH + bottom;
  // A single level sits in the middle, which also avoids dividing by zero. Five levels on a width
  // of 400 stand 100 apart, the first at 70 and the second at 170.
  const auto x = [&](std::size_t i) {
    return left + (levels <= 1 ? plotW / 2 : plotW * static_cast<double>(i) / static_cast<double>(levels - 1));
  };
  // SVG's y axis points down, so the rate is turned over: 1 is at 60, 0.75 at 140 and 0 at 380.
  const auto y = [&](double rate) { return top + plotH * (1 - rate); };
  out << "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" << Fixed(width, 0) << "\" height=\"" << Fixed(height, 0)
      << "\" viewBox=\"0 0 " << Fixed(width, 0) << ' ' << Fixed(height, 0)
      << "\" font-family=\"sans-serif\" font-size=\"12\">\n";
  // SVG paints in document order, so the background has to come first.
  out << "<rect width=\"100%\" height=\"100%\" fill=\"#ffffff\"/>\n";
  out << "<text x=\"" << Fixed(left, 0) << "\" y=\"24\" font-size=\"16\" font-weight=\"bold\">Win rate per level"
      << "</text>\n";
  out << "<text x=\"" << Fixed(left, 0) << "\" y=\"42\" fill=\"#555\">" << report.runs
      << " games per level and policy, seed " << report.seed << "; bars: 95% interval</text>\n";
  for (int pct = 0; pct <= 100; pct += 25) {
    const double yy = y(pct / 100.0);
    out << "<line x1=\"" << Fixed(left, 1) << "\" y1=\"" << Fixed(yy, 1) << "\" x2=\"" << Fixed(left + plotW, 1)
        << "\" y2=\"" << Fixed(yy, 1) << "\" stroke=\"" << (pct == 0 ? "#888" : "#ddd") << "\"/>\n";
    out << "<text x=\"" << Fixed(left - 8, 1) << "\" y=\"" << Fixed(yy + 4, 1) << "\" text-anchor=\"end\">" << pct
        << "%</text>\n";
  }
  if (!report.policies.empty())
    for (std::size_t i = 0; i < levels; ++i)
      out << "<text x=\"" << Fixed(x(i), 1) << "\" y=\"" << Fixed(top + plotH + 18, 1) << "\" text-anchor=\"middle\">"
          << XmlEscape(AxisLabel(report.policies.front().levels[i].label)) << "</text>\n";
  out << "<text x=\"" << Fixed(left + plotW / 2, 1) << "\" y=\"" << Fixed(top + plotH + 40, 1)
      << "\" text-anchor=\"middle\">level</text>\n";
  for (std::size_t p = 0; p < report.policies.size(); ++p) {
    const PolicyReport& pr = report.policies[p];
    // Colours repeat after the sixth policy.
    const char* colour = kColours[p % std::size(kColours)];
    out << "<g stroke=\"" << colour << "\" fill=\"" << colour << "\">\n";
    // Interval bars are drawn before the line and the dots, which therefore stay visible on top.
    for (std::size_t i = 0; i < pr.levels.size(); ++i)
      out << "<line x1=\"" << Fixed(x(i), 1) << "\" y1=\"" << Fixed(y(pr.levels[i].winLow), 1) << "\" x2=\""
          << Fixed(x(i), 1) << "\" y2=\"" << Fixed(y(pr.levels[i].winHigh), 1) << "\" stroke-opacity=\"0.45\""
          << " stroke-width=\"3\"/>\n";
    // Without its own fill="none" the line would inherit the group's fill and be painted as a
    // solid area.
    out << "<polyline fill=\"none\" stroke-width=\"2\" points=\"";
    for (std::size_t i = 0; i < pr.levels.size(); ++i)
      out << (i ? " " : "") << Fixed(x(i), 1) << ',' << Fixed(y(pr.levels[i].winRate), 1);
    out << "\"/>\n";
    for (std::size_t i = 0; i < pr.levels.size(); ++i)
      out << "<circle cx=\"" << Fixed(x(i), 1) << "\" cy=\"" << Fixed(y(pr.levels[i].winRate), 1) << "\" r=\"3.5\">"
          << "<title>" << XmlEscape(pr.levels[i].label) << ": " << Fixed(100 * pr.levels[i].winRate, 1)
          << "%</title></circle>\n";
    out << "</g>\n";
    // The legend is one row under the axis title, with 140 units per policy: the third entry
    // starts at 350.
    const double ly = top + plotH + 58;
    const double lx = left + 140.0 * static_cast<double>(p);
    out << "<rect x=\"" << Fixed(lx, 1) << "\" y=\"" << Fixed(ly - 9, 1) << "\" width=\"14\" height=\"10\" fill=\""
        << colour << "\"/>\n";
    out << "<text x=\"" << Fixed(lx + 20, 1) << "\" y=\"" << Fixed(ly, 1) << "\">" << PolicyKindName(pr.policy)
        << "</text>\n";
  }
  out << "</svg>\n";
}
