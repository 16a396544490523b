#pragma once
// The difficulty simulator: plays each level many times headless with one or more policies, the
// real game in every game (board, blocks, obstacles, timing, end of level), and sums up how hard
// each level is. Games are spread over worker threads, each with a world of its own that it reuses
// from game to game; a game's seed comes from the run's seed, the level and the game's number
// only, so the results are the same whatever the number of workers.
#include <cstdint>
#include <functional>
#include <iosfwd>
#include <string>
#include <vector>

#include "ui/PlayPolicy.h"

struct SimOptions {
  std::vector<LevelSource> levels;
  std::vector<PolicyKind> policies{PolicyKind::Greedy};
  int runs = 100;  // games per level and policy
  std::uint64_t seed = 1;
  int jobs = 0;  // worker threads; 0: one per core
  LookaheadOptions lookahead;
  int maxFrames = PolicyPlayer::kMaxFrames;
};

// Called now and then from the thread that runs the simulation, while the workers play.
struct SimProgress {
  int levelsDone = 0, levels = 0;  // over all policies
  long gamesDone = 0, games = 0;
  double elapsedSeconds = 0;
  double gamesPerSecond = 0;
  double secondsLeft = 0;  // estimate
};

// One game as the simulator keeps it.
struct SimGame {
  GameResult result;
  double wallSeconds = 0;
};

struct LevelStats {
  std::string label;
  int runs = 0;
  int loaded = 0;     // games whose level could be started
  int finished = 0;   // games that ended within the frame budget
  int wins = 0;
  double winRate = 0, winLow = 0, winHigh = 0;  // with its 95% interval (Wilson)
  int movesLeftP10 = 0, movesLeftP50 = 0, movesLeftP90 = 0;  // over the won games
  double starShare[4] = {0, 0, 0, 0};  // share of the games that ended with 0, 1, 2, 3 stars
  double shufflesMean = 0;
  double gameSecondsMean = 0;  // game time from start to end
  double wallMsMean = 0;       // wall time per game on one worker
  double gamesPerSecond = 0;   // one worker's rate on this level
};

struct PolicyReport {
  PolicyKind policy = PolicyKind::Greedy;
  std::vector<LevelStats> levels;
  long games = 0;
  double elapsedSeconds = 0;  // wall time of this policy's games, all workers together
  double gamesPerSecond = 0;  // over all workers
};

struct SimReport {
  int runs = 0;
  int jobs = 0;
  std::uint64_t seed = 0;
  std::vector<PolicyReport> policies;
};

// The seed of game `run` of a level: depends on nothing else, so every worker count agrees.
std::uint64_t SimGameSeed(std::uint64_t runSeed, const LevelSource& level, int run);

// Plays every game and sums them up; `games`, when given, receives every game, policy by policy,
// level by level, run by run.
SimReport RunSimulation(const SimOptions& options, const std::function<void(const SimProgress&)>& progress = {},
                        std::vector<std::vector<SimGame>>* games = nullptr);

// The sums of one level's games.
LevelStats SummariseLevel(const std::string& label, const std::vector<SimGame>& games);
// The 95% Wilson score interval of wins out of n.
void WilsonInterval(int wins, int n, double& low, double& high);
// The nearest-rank percentile (p from 0 to 100) of sorted values; 0 for none.
int Percentile(const std::vector<int>& sorted, int p);

void WriteSimTable(const SimReport& report, std::ostream& out);
void WriteSimCsv(const SimReport& report, std::ostream& out);
void WriteSimJson(const SimReport& report, std::ostream& out);
// The difficulty curve: the win rate per level of each policy, with its interval, as an SVG chart.
void WriteSimSvg(const SimReport& report, std::ostream& out);
