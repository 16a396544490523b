// The headless runner. Options:
//   --check-level FILE...   validate level files; exit status 0 only when all are valid. A valid
//                           file may get warnings (cells that can never be fed), which do not
//                           change the exit status
//   --birth-chart YYYY-MM-DDTHH:MM[+HH:MM]
//                           the four pillars of a birth at that local time (UTC offset after it,
//                           none: UTC) and the shares of the five elements, written to the
//                           developer log and printed as JSON (conventions: tools/BirthChart.h)
//   --flow                  a new player's loop through the screens: map, level 1 played with
//                           the greedy policy's taps, win, map with level 2 open; exit status 0
//                           only when every step is reached. Takes --seed and --data-dir.
//
//   --level N               play built-in level N (default 1)
//   --level-file FILE       play the level in FILE instead
//   --seed S                seed of the game's random generator (default 1)
//   --data-dir DIR          the player's data folder, kept after the run (default: a fresh
//                           temporary one); analytics events go to its analytics.jsonl
//   --tap X,Y               a tap on column X, row Y (from the bottom); repeat for more taps. Each
//                           tap is made when the game accepts taps.
//   --give-booster SLOT,TYPE  put booster TYPE (ROCKET_ROW, ROCKET_COLUMN, ROCKET_CROSS, BOMB,
//                           HAMMER, PINWHEEL, STAR, or its number 0 to 6) into booster slot SLOT
//                           (0 or 1) when the level starts, with the catalogue's amount
//   --booster SLOT          select booster slot SLOT for the next --tap, which then uses it
//   --frames N              after the last tap run N more frames (default: until the board is quiet)
//   --policy P              play the level to its end with policy P and print the result:
//                           random (a uniformly chosen legal tap), greedy (the goal-aware policy
//                           the simulator plays), lookahead (plays candidates out; not after --tap),
//                           greedy-v1 (the frozen first greedy policy, which the golden replays
//                           play: greedy may improve, greedy-v1 never changes)
//   --state                 print the game state as one JSON object at the end
//
// The same seed, level and taps always print the same state.
#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "blocks/BoosterDatabase.h"
#include "board/GameplayControl.h"
#include "core/GameManager.h"
#include "core/LevelCheck.h"
#include "core/LevelData.h"
#include "core/Vocabulary.h"
#include "engine/Log.h"
#include "engine/Paths.h"
#include "ui/GameFlow.h"
#include "ui/Harness.h"
#include "ui/PlayPolicy.h"
#include "tools/BirthChart.h"

#if defined(__SANITIZE_ADDRESS__)
#define BURSTWOOD_RUN_FULL_TEARDOWN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define BURSTWOOD_RUN_FULL_TEARDOWN 1
#endif
#endif

namespace {

// A run into a temporary folder leaves nothing behind once its output is out and the folder is
// gone, so it ends without taking the world apart object by object (a good part of a short run).
// Sanitizer builds and BURSTWOOD_FULL_TEARDOWN destroy it, so leak checks still see every object.
bool FullTeardown() {
#ifdef BURSTWOOD_RUN_FULL_TEARDOWN
  return true;
#else
  const char* v = std::getenv("BURSTWOOD_FULL_TEARDOWN");
  return v && *v && std::string_view(v) != "0";
#endif
}

[[noreturn]] void EndWithoutTeardown(const std::filesystem::path& tempDataDir, int code) {
  std::cout.flush();
  std::cerr.flush();
  std::error_code ec;
  std::filesystem::remove_all(tempDataDir, ec);
  std::fflush(nullptr);
  std::_Exit(code);
}

void Usage(std::ostream& out) {
  out << "usage: burstwood-run --check-level FILE...\n"
         "       burstwood-run --flow [--seed S] [--data-dir DIR]\n"
         "       burstwood-run --birth-chart YYYY-MM-DDTHH:MM[+HH:MM|-HH:MM|Z]\n"
         "         the four pillars (stem and branch of year, month, day, hour) and the shares of the\n"
         "         five elements. The year begins at the start of spring (the Sun at 315 degrees), the\n"
         "         months at the twelve sectional solar terms (315 + 30k degrees, from a low-precision\n"
         "         solar formula, to about ten minutes), the day from the Julian day number (from 23:00\n"
         "         the next day), the hour by two-hour branches from 23:00, by the local clock.\n"
         "       burstwood-run [--level N | --level-file FILE] [--seed S] [--data-dir DIR]\n"
         "                     [--give-booster SLOT,TYPE]... [[--booster SLOT] --tap X,Y]...\n"
         "                     [--frames N] [--policy random|greedy|lookahead|greedy-v1] [--state]\n";
}

int ShowBirthChart(const std::vector<std::string>& args) {
  const auto birth = args.size() == 1 ? BirthTime::Parse(args[0]) : std::nullopt;
  if (!birth) {
    std::cerr << "--birth-chart wants one local time YYYY-MM-DDTHH:MM (years 1900 to 2100), optionally with\n"
                 "its UTC offset +HH:MM or -HH:MM (from -12:00 to +14:00) or Z; none means UTC\n";
    return 2;
  }
  const std::filesystem::path file = eng::DefaultAssetsDir() / "databases" / "HiddenStemTable.json";
  std::ifstream in(file, std::ios::binary);
  const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  const auto table = HiddenStemTable::Parse(text);
  if (!table) {
    std::cerr << "the hidden stem table " << file.string() << " cannot be used\n";
    return 1;
  }
  const BirthChart chart(*birth, *table);
  chart.WriteToLog();
  nlohmann::ordered_json j;
  j["birth"] = birth->Text();
  for (const auto& [name, p] : {std::pair{"year", chart.year}, {"month", chart.month}, {"day", chart.day}, {"hour", chart.hour}})
    j[name] = {{"stem", std::string(StemName(p.stem))}, {"branch", std::string(BranchName(p.branch))}};
  for (int e = 0; e < kElementCount; ++e) {
    const auto element = static_cast<FiveElements>(e);
    j["elements"][std::string(ElementName(element))] = {
        {"stems", chart.elements.stems[static_cast<std::size_t>(e)]},
        {"branches", chart.elements.branches[static_cast<std::size_t>(e)]},
        {"hidden", chart.elements.hidden[static_cast<std::size_t>(e)]},
        {"share", chart.elements.Share(element)}};
  }
  std::cout << j.dump() << "\n";
  return 0;
}

int CheckLevels(const std::vector<std::string>& args) {
  if (args.empty()) {
    std::cerr << "--check-level needs at least one file\n";
    return 2;
  }
  // The result lines say why a file is refused; the developer log would repeat it.
  eng::SetLogLevel(eng::LogLevel::Error);
  std::vector<std::filesystem::path> files(args.begin(), args.end());
  // A record the parser takes is also set up on a headless board: cell items must be playable.
  std::unique_ptr<Harness> board;
  auto setUpCheck = [&board](const LevelDataModule& record) -> std::string {
    if (!board) board = std::make_unique<Harness>();
    if (!board->LoadLevelText(WriteLevelData(record), "check.json") || !board->Start())
      return "the level could not be set up";
    return board->SetUpProblem();
  };
  return CheckLevelFiles(files, std::cout, setUpCheck, LevelSetUpWarnings);
}

template <class T>
bool ParseNumber(std::string_view s, T& out) {
  if (s.empty()) return false;
  auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), out);
  return ec == std::errc() && p == s.data() + s.size();
}

// A tap, with the booster slot selected just before it (if any).
struct TapOption {
  Harness::Move at;
  std::optional<int> booster;
};

struct GivenBooster {
  int slot = 0;
  BoosterType type = BoosterType::HAMMER;
};

// "HAMMER" or "4": a booster type by name or number.
std::optional<BoosterType> ParseBoosterType(std::string_view s) {
  if (auto t = BoosterTypeFromName(s)) return t;
  int n = -1;
  if (ParseNumber(s, n) && n >= 0 && n < kBoosterTypeCount) return static_cast<BoosterType>(n);
  return std::nullopt;
}

bool ParseSlot(std::string_view s, int& slot) { return ParseNumber(s, slot) && slot >= 0 && slot < kBoosterSlotCount; }

struct PlayOptions {
  int level = 1;
  std::optional<std::filesystem::path> levelFile;
  std::uint64_t seed = 1;
  std::filesystem::path dataDir;
  std::vector<TapOption> taps;
  std::vector<GivenBooster> given;
  std::optional<int> nextBooster;  // --booster waiting for its --tap
  std::optional<int> frames;
  std::optional<PolicyKind> policy;
  bool frozenGreedy = false;  // greedy-v1
  bool state = false;
  bool flow = false;
  bool levelGiven = false;  // --level, --level-file, --tap, --frames, --policy or --state
};

// Parses the play options; a message on standard error and nullopt when one is wrong.
std::optional<PlayOptions> ParsePlay(const std::vector<std::string>& args) {
  PlayOptions o;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    auto value = [&]() -> std::optional<std::string> {
      if (i + 1 >= args.size()) {
        std::cerr << a << " needs a value\n";
        return std::nullopt;
      }
      return args[++i];
    };
    if (a != "--seed" && a != "--data-dir" && a != "--flow") o.levelGiven = true;
    if (a == "--flow") {
      o.flow = true;
    } else if (a == "--state") {
      o.state = true;
    } else if (a == "--level") {
      auto v = value();
      if (!v || !ParseNumber(*v, o.level) || o.level < 1) {
        std::cerr << "--level wants a level number of 1 or more\n";
        return std::nullopt;
      }
    } else if (a == "--level-file") {
      auto v = value();
      if (!v) return std::nullopt;
      o.levelFile = *v;
    } else if (a == "--seed") {
      auto v = value();
      if (!v || !ParseNumber(*v, o.seed)) {
        std::cerr << "--seed wants a whole number\n";
        return std::nullopt;
      }
    } else if (a == "--data-dir") {
      auto v = value();
      if (!v || v->empty()) return std::nullopt;
      o.dataDir = *v;
    } else if (a == "--tap") {
      auto v = value();
      if (!v) return std::nullopt;
      const auto comma = v->find(',');
      Harness::Move m;
      if (comma == std::string::npos || !ParseNumber(std::string_view(*v).substr(0, comma), m.x) ||
          !ParseNumber(std::string_view(*v).substr(comma + 1), m.y) || m.x < 0 || m.y < 0 || m.x >= kBoardSize ||
          m.y >= kBoardSize) {
        std::cerr << "--tap wants X,Y with both from 0 to " << kBoardSize - 1 << ", got " << *v << "\n";
        return std::nullopt;
      }
      o.taps.push_back({m, std::exchange(o.nextBooster, std::nullopt)});
    } else if (a == "--booster") {
      auto v = value();
      int slot = 0;
      if (!v || !ParseSlot(*v, slot)) {
        std::cerr << "--booster wants a slot number, 0 or 1\n";
        return std::nullopt;
      }
      o.nextBooster = slot;
    } else if (a == "--give-booster") {
      auto v = value();
      if (!v) return std::nullopt;
      const auto comma = v->find(',');
      GivenBooster g;
      std::optional<BoosterType> type;
      if (comma != std::string::npos) type = ParseBoosterType(std::string_view(*v).substr(comma + 1));
      if (comma == std::string::npos || !ParseSlot(std::string_view(*v).substr(0, comma), g.slot) || !type) {
        std::cerr << "--give-booster wants SLOT,TYPE with SLOT 0 or 1 and TYPE a booster name or 0 to "
                  << kBoosterTypeCount - 1 << ", got " << *v << "\n";
        return std::nullopt;
      }
      g.type = *type;
      o.given.push_back(g);
    } else if (a == "--frames") {
      auto v = value();
      int n = 0;
      if (!v || !ParseNumber(*v, n) || n < 0) {
        std::cerr << "--frames wants a whole number of frames\n";
        return std::nullopt;
      }
      o.frames = n;
    } else if (a == "--policy") {
      auto v = value();
      if (v && *v == "greedy-v1") {
        o.frozenGreedy = true;
        o.policy.reset();
      } else if (v && ParsePolicyKind(*v)) {
        o.policy = ParsePolicyKind(*v);
        o.frozenGreedy = false;
      } else {
        std::cerr << "--policy knows random, greedy, lookahead and greedy-v1\n";
        return std::nullopt;
      }
    } else {
      std::cerr << "unknown option " << a << "\n";
      return std::nullopt;
    }
  }
  if (o.nextBooster) {
    std::cerr << "--booster must come before the --tap that uses it\n";
    return std::nullopt;
  }
  if (o.policy == PolicyKind::Lookahead && (!o.taps.empty() || !o.given.empty())) {
    std::cerr << "--policy lookahead plays a level from its start: not after --tap or with --give-booster\n";
    return std::nullopt;
  }
  if (o.flow && o.levelGiven) {
    std::cerr << "--flow plays level 1 through the screens; it takes only --seed and --data-dir\n";
    return std::nullopt;
  }
  return o;
}

std::string ReadText(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

int Play(const PlayOptions& o) {
  HarnessOptions ho;
  ho.seed = o.seed;
  ho.dataDir = o.dataDir;
  ho.analytics = !o.dataDir.empty();  // a kept folder gets the events as the game writes them
  const bool keptFolder = !o.dataDir.empty();
  Harness h(std::move(ho));
  const bool loaded = o.levelFile ? h.LoadLevelFile(*o.levelFile) : h.LoadLevel(o.level);
  if (!loaded || !h.Start()) {
    std::cerr << "the level could not be loaded\n";
    return 1;
  }
  for (const GivenBooster& g : o.given)
    if (!h.GiveBooster(g.slot, g.type)) {
      std::cerr << "booster " << BoosterTypeName(g.type) << " could not be put into slot " << g.slot << "\n";
      return 1;
    }
  if (h.RunUntilQuiet() < 0) std::cerr << "the board did not come to rest after the level started\n";
  int tapsMade = 0;
  for (const TapOption& t : o.taps) {
    const Harness::Move& m = t.at;
    if (h.LevelOver()) break;
    if (!h.AcceptsTaps() && h.RunUntilQuiet() < 0) {
      std::cerr << "the board did not come to rest; tap " << m.x << "," << m.y << " not made\n";
      break;
    }
    if (!h.AcceptsTaps()) break;
    if (t.booster && !h.SelectBooster(*t.booster)) {
      std::cerr << "booster slot " << *t.booster << " holds no booster to use; tap " << m.x << "," << m.y
                << " not made\n";
      return 1;
    }
    h.Tap(m.x, m.y);
    ++tapsMade;
    h.StepFrames(1);
  }
  if (tapsMade < static_cast<int>(o.taps.size()))
    std::cerr << "the level ended after " << tapsMade << " of " << o.taps.size() << " taps\n";
  if (o.frames) h.StepFrames(*o.frames);
  else h.RunUntilQuiet();

  if (o.frozenGreedy || o.policy) {
    nlohmann::ordered_json j;
    if (o.frozenGreedy) {
      const Harness::PlayResult r = h.PlayGreedy();
      j["result"] = std::string(GameStateName(GameManager::state()));
      j["finished"] = r.finished;
      j["taps"] = r.taps;
      j["frames"] = r.frames;
    } else {
      PolicyPlayer player(*o.policy);
      GameResult r;
      if (*o.policy == PolicyKind::Lookahead) {
        LevelSource source{o.level, {}, {}};
        if (o.levelFile) {
          source.level = 1;
          source.text = ReadText(*o.levelFile);
          source.fileName = o.levelFile->filename().string();
        }
        r = player.PlayGame(h, source, o.seed);
      } else {
        r = player.PlayOn(h, o.seed);
      }
      j["result"] = std::string(GameStateName(GameManager::state()));
      j["finished"] = r.finished;
      j["taps"] = r.taps;
      j["frames"] = r.frames;
      j["shuffles"] = r.shuffles;
    }
    if (!j["finished"].get<bool>())
      std::cerr << "the board did not come to rest: the level did not end in " << j["frames"].get<int>() << " frames\n";
    j["moves"] = h.control().MoveCount();
    j["score"] = h.control().Score();
    j["stars"] = h.control().Star;
    std::cout << j.dump() << "\n";
  }
  if (o.state) std::cout << h.State().dump() << "\n";
  // A kept folder gets its preferences and analytics closed the ordinary way.
  if (!keptFolder && !FullTeardown()) EndWithoutTeardown(h.world().dataDir(), 0);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  if (!args.empty() && (args[0] == "--help" || args[0] == "-h")) {
    Usage(std::cout);
    return 0;
  }
  if (args.empty()) {
    Usage(std::cerr);
    return 2;
  }
  if (args[0] == "--check-level") return CheckLevels(std::vector<std::string>(args.begin() + 1, args.end()));
  if (args[0] == "--birth-chart") return ShowBirthChart(std::vector<std::string>(args.begin() + 1, args.end()));
  auto options = ParsePlay(args);
  if (!options) {
    Usage(std::cerr);
    return 2;
  }
  if (options->flow) return RunHeadlessFlow(std::cout, options->seed, options->dataDir);
  return Play(*options);
}
