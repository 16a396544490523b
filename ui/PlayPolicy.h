#pragma once
// The policies that play a level headless, as a player would: random (a uniformly chosen legal
// tap), greedy (the tap that advances the goals most, then the largest group, then a special) and
// lookahead (plays the best few greedy candidates out with the real rules and takes the one whose
// play-outs end best). The runner and the simulator play through these; the golden replays keep
// their frozen Harness::GreedyMove, which is not one of them.
//
// A game is played in a Harness whose world may be reused: PlayGame empties the pool, reseeds the
// world's generator and starts the level, so a game depends only on its level, seed and policy.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/Random.h"
#include "ui/Harness.h"

enum class PolicyKind { Random, Greedy, Lookahead };

std::optional<PolicyKind> ParsePolicyKind(std::string_view name);
std::string_view PolicyKindName(PolicyKind kind);

// Mixes two seeds into one (a stream of its own for each pair): the policies' and the
// simulator's generators are seeded this way.
std::uint64_t MixSeeds(std::uint64_t a, std::uint64_t b);

// A tap the game would take as a move now, with what the greedy order weighs.
struct TapOption {
  Harness::Move move;
  int goalGain = 0;   // goal units it clears (estimated from its area for a special)
  int groupSize = 0;  // blocks of its group; 0 for a special
  bool special = false;
};

// Every tap on the board that spends a move: each cell of a group of two or more, each special.
// With onePerGroup, a group appears once, at its first cell in board order. Board order throughout.
void ListTapOptions(const Harness& h, std::vector<TapOption>& out, bool onePerGroup = false);
// The greedy order: more goal units, then the larger group, then a special.
bool GreedyPrefers(const TapOption& a, const TapOption& b);
// Greedy's tap: the first best of the board's groups and specials in board order; none when no tap
// spends a move. `options` is the caller's, reused so a decision need not allocate.
std::optional<Harness::Move> GreedyChoice(const Harness& h, std::vector<TapOption>& options);

// The level a game plays: a built-in number, or the text of a level file. A world keeps one level
// record per number, so a file played in a world that plays built-in levels too takes a number
// no built-in level has.
struct LevelSource {
  int level = 1;
  std::string text;  // non-empty: this file's text instead of the built-in level
  std::string fileName;
  std::string Label() const;
};

struct GameResult {
  bool loaded = false;    // the level was loaded and started
  bool finished = false;  // the level ended within the frame budget
  bool won = false;
  int movesLeft = 0;  // moves left when the win was decided (before the moves bonus)
  int stars = 0;
  int score = 0;
  int shuffles = 0;
  int taps = 0;
  int frames = 0;  // game frames of 1/60 s from the start to the end
  bool operator==(const GameResult&) const = default;
};

struct LookaheadOptions {
  int candidates = 5;  // taps played out per decision: the first ones in the greedy order
  int rollouts = 2;    // play-outs per candidate, each with refills of its own
  int depth = 0;       // greedy moves after the candidate before the play-out is judged (0: to the end)
};

// One recorded tap: the frame after the start at which it was made.
struct TimedTap {
  int frame = 0;
  Harness::Move move;
};

// Plays games with one policy. Keeps what it reuses between games (the lookahead's scratch world),
// so one player belongs to one thread.
class PolicyPlayer {
 public:
  static constexpr int kMaxFrames = 60 * 60 * 30;  // half an hour of game time

  explicit PolicyPlayer(PolicyKind kind, LookaheadOptions lookahead = {});
  ~PolicyPlayer();
  PolicyPlayer(const PolicyPlayer&) = delete;
  PolicyPlayer& operator=(const PolicyPlayer&) = delete;

  // Starts the level in h (world reused: pool emptied, generator reseeded with `seed`) and plays
  // it to its end. `taps`, when given, receives the taps made.
  GameResult PlayGame(Harness& h, const LevelSource& level, std::uint64_t seed, int maxFrames = kMaxFrames,
                      std::vector<TimedTap>* taps = nullptr);
  // Plays on from the state h is in (the runner, after its own taps). Random and greedy only: the
  // lookahead replays a game from its start.
  GameResult PlayOn(Harness& h, std::uint64_t seed, int maxFrames = kMaxFrames);

  PolicyKind kind() const { return kind_; }

 private:
  struct Game;
  std::optional<Harness::Move> Choose(Harness& h, Game& g);
  std::optional<Harness::Move> ChooseLookahead(Harness& h, Game& g);
  double PlayOut(const Game& g, Harness::Move candidate, int rollout);
  GameResult Run(Harness& h, Game& g, int maxFrames);

  PolicyKind kind_;
  LookaheadOptions lookahead_;
  std::unique_ptr<Harness> scratch_;  // the lookahead's play-outs
  std::vector<TapOption> options_;    // reused between decisions
  std::vector<TimedTap> taps_;        // a game's taps, reused between games
};

// Empties h's pool and reseeds its world's generator: the world then starts a level as a fresh
// one built with `seed` would. The pool keeps its copies from then on, for the games to come.
void ResetForGame(Harness& h, std::uint64_t seed);
bool LoadLevelSource(Harness& h, const LevelSource& level);
