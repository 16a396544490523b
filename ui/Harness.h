#pragma once
// The headless game: a world with the game state and the play screen, a level loaded and started,
// taps made as a player would (when the game accepts them), the clock run until the board is
// quiet, and the state read back. The runner, the end-to-end tests and the simulator build on it.
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "blocks/BoosterDatabase.h"
#include "engine/World.h"

class GameplayControl;
class GameManager;
struct LevelDataModule;

struct HarnessOptions {
  std::filesystem::path assetsDir;  // empty: the build's assets folder
  std::filesystem::path dataDir;    // empty: a fresh temporary folder
  std::uint64_t seed = 1;
  std::unique_ptr<eng::Platform> platform;  // null: headless
  // The goal board runs at level start (taps 3.5 s later). Off: taps are accepted at once.
  bool missionBoard = false;
  // The whole game scene (home, map, popups, services) around the board instead of the play
  // screen alone, for playing through the screens; the goal board then runs as in the game.
  bool wholeGame = false;
  // Analytics events go to the data folder's analytics.jsonl as the game writes them (the whole
  // game always reports them).
  bool analytics = false;
};

class Harness {
 public:
  static constexpr int kDefaultMaxFrames = 60 * 180;  // three minutes of game time

  explicit Harness(HarnessOptions options = {});
  ~Harness();
  Harness(const Harness&) = delete;
  Harness& operator=(const Harness&) = delete;

  // Puts a level into the level cache as the current level. False (with a log line) when the
  // built-in file is missing or the text is refused by the level parser.
  bool LoadLevel(int level);
  bool LoadLevelText(const std::string& text, const std::string& fileName, int level = 1);
  bool LoadLevelFile(const std::filesystem::path& file, int level = 1);
  void LoadLevelRecord(LevelDataModule record, int level = 1);

  // Starts the current level (the Play button). False when its record is missing.
  bool Start();

  // The game takes a tap now: a level is being played, taps are not blocked, moves are left,
  // nothing on the board moves, waits or flies, and no booster is in use.
  bool AcceptsTaps() const;
  bool IsQuiet() const;
  // Presses on the cell (column, row from the bottom); false outside the board.
  bool Tap(int x, int y);
  // Fills booster slot `slot` (0 or 1) with the catalogue's booster of `type` and its amount;
  // false when there is no such slot or the catalogue has no such booster.
  bool GiveBooster(int slot, BoosterType type);
  // Taps booster slot `slot` as the player would; true when it is then selected for the next tap.
  bool SelectBooster(int slot);
  // A booster's use runs (from the armed tap to the end of its effect).
  bool BoosterInUse() const;
  // Steps frames until AcceptsTaps, the board is quiet or the level is over; the frames stepped,
  // or -1 when maxFrames ran out first.
  int RunUntilQuiet(int maxFrames = kDefaultMaxFrames);
  void StepFrames(int frames);

  // The win sequence ran, a loss sequence started, or no move is left on a quiet board.
  bool LevelOver() const;

  // Why the started level's cell items cannot be played as set up ("cell x_y: reason"); empty
  // when they can.
  std::string SetUpProblem() const;

  // The state as `burstwood-run --state` prints it.
  nlohmann::ordered_json State() const;

  // The simple greedy policy: the largest group (a special counts as 5), the first in board order
  // on ties; nullopt when nothing on the board can be tapped. Frozen: the golden replays play it
  // (`--policy greedy-v1`), so a better policy is a new one beside it.
  struct Move {
    int x = 0, y = 0;
  };
  std::optional<Move> GreedyMove() const;

  struct PlayResult {
    int taps = 0;
    int frames = 0;
    bool finished = false;  // the level ended before the frame budget ran out
  };
  // Plays the started level to its end with the greedy policy.
  PlayResult PlayGreedy(int maxFrames = 60 * 60 * 30);

  eng::World& world() { return *world_; }
  GameplayControl& control() { return *control_; }
  const GameplayControl& control() const { return *control_; }

 private:
  std::unique_ptr<eng::World> world_;
  GameplayControl* control_ = nullptr;
  GameManager* gameManager_ = nullptr;
};

// What a level designer should know about a valid level once it is set up on a board: the
// playable cells no block can ever reach. One line each kind of finding; empty when none.
std::vector<std::string> LevelSetUpWarnings(const LevelDataModule& level);
