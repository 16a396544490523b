// Burstwood: the game, in a window (or headless, for a quick frame-rate check).
//
//   burstwood                        the game in a window
//   burstwood --headless --frames N  runs the game N frames without a window, prints frames per second
//   burstwood --frames N             closes the window after N frames
//   burstwood --seed S               seeds the game's random generator
//   burstwood --window WxH           the window's size in pixels (default 540x960)
//   burstwood --data-dir DIR         where the player's record lives (default: the user's data folder)
//   burstwood --dev-keys             developer keys: F2 completes the level's goals, F3 loses it
//   burstwood --level N              only the play screen of level N (the board's own window)
//   burstwood --level-file FILE      the same for a level file
//   burstwood --give-booster SLOT,TYPE  with --level or --level-file: booster TYPE (a name such as
//                                    HAMMER, or 0 to 6) in booster slot SLOT (0 or 1) at the start
//   burstwood --generator            the test level generator (A and B insert lines of three)
//
// With BURSTWOOD_UI_TRACE=<file> the screens write one line per step (windows, popups, states,
// button positions) to that file, for the real-window test. Options it does not know are reported
// and skipped, so scripts written for later versions run.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "board/GameplayControl.h"
#include "board/Target.h"
#include "core/GameManager.h"
#include "engine/Input.h"
#include "engine/Log.h"
#include "engine/Paths.h"
#include "engine/Platform.h"
#include "engine/World.h"
#include "ui/GameScene.h"
#include "ui/PlayWindow.h"
#include "ui/UiTrace.h"
#include "tools/GeneratorScreen.h"

namespace {

struct Options {
  bool headless = false;
  int frames = 0;  // 0: until the window is closed (headless: a default run)
  std::uint64_t seed = 1;
  int width = 540, height = 960;
  std::filesystem::path dataDir;
  bool devKeys = false;
  int level = 0;  // > 0: the play screen of this level only
  std::filesystem::path levelFile;  // non-empty: the play screen of this level file only
  std::vector<WindowBooster> boosters;  // given to the slots of the play screen of --level
  bool generator = false;
  bool help = false;
};

bool ParseInt(std::string_view text, long long& out) {
  if (text.empty()) return false;
  char* end = nullptr;
  const std::string s(text);
  out = std::strtoll(s.c_str(), &end, 10);
  return end && *end == '\0';
}

bool ParseSize(std::string_view text, int& w, int& h) {
  const auto x = text.find('x');
  long long a = 0, b = 0;
  if (x == std::string_view::npos || !ParseInt(text.substr(0, x), a) || !ParseInt(text.substr(x + 1), b)) return false;
  if (a < 90 || b < 160 || a > 8192 || b > 8192) return false;
  w = static_cast<int>(a);
  h = static_cast<int>(b);
  return true;
}

Options ParseOptions(int argc, char** argv) {
  Options o;
  for (int i = 1; i < argc; ++i) {
    std::string_view a = argv[i];
    std::string_view value;
    if (auto eq = a.find('='); a.rfind("--", 0) == 0 && eq != std::string_view::npos) {
      value = a.substr(eq + 1);
      a = a.substr(0, eq);
    }
    auto next = [&]() -> std::string_view {
      if (!value.empty()) return value;
      if (i + 1 < argc) return argv[++i];
      return {};
    };
    long long n = 0;
    if (a == "--headless") {
      o.headless = true;
    } else if (a == "--frames") {
      if (ParseInt(next(), n) && n >= 0 && n <= 100000000) o.frames = static_cast<int>(n);
      else eng::LogWarning("--frames wants a whole number of frames; ignored");
    } else if (a == "--seed") {
      if (ParseInt(next(), n) && n >= 0) o.seed = static_cast<std::uint64_t>(n);
      else eng::LogWarning("--seed wants a whole number; ignored");
    } else if (a == "--window") {
      if (!ParseSize(next(), o.width, o.height)) eng::LogWarning("--window wants WIDTHxHEIGHT; ignored");
    } else if (a == "--data-dir") {
      const std::string_view d = next();
      if (d.empty()) eng::LogWarning("--data-dir wants a folder; ignored");
      else o.dataDir = std::filesystem::path(std::string(d));
    } else if (a == "--level") {
      if (ParseInt(next(), n) && n >= 1 && n <= 1999) o.level = static_cast<int>(n);
      else eng::LogWarning("--level wants a level number from 1 to 1999; ignored");
    } else if (a == "--level-file") {
      const std::string_view f = next();
      if (f.empty()) eng::LogWarning("--level-file wants a level file; ignored");
      else o.levelFile = std::filesystem::path(std::string(f));
    } else if (a == "--give-booster") {
      const std::string_view v = next();
      const auto comma = v.find(',');
      long long slot = -1;
      std::optional<BoosterType> type;
      if (comma != std::string_view::npos) {
        type = BoosterTypeFromName(v.substr(comma + 1));
        long long t = -1;
        if (!type && ParseInt(v.substr(comma + 1), t) && t >= 0 && t < kBoosterTypeCount)
          type = static_cast<BoosterType>(t);
      }
      if (comma != std::string_view::npos && ParseInt(v.substr(0, comma), slot) && slot >= 0 &&
          slot < kBoosterSlotCount && type)
        o.boosters.push_back({static_cast<int>(slot), *type});
      else
        eng::LogWarning("--give-booster wants SLOT,TYPE (slot 0 or 1, a booster name or 0 to 6); ignored");
    } else if (a == "--generator") {
      o.generator = true;
    } else if (a == "--dev-keys") {
      o.devKeys = true;
    } else if (a == "--help" || a == "-h") {
      o.help = true;
    } else {
      eng::LogWarning("unknown option ", std::string(a), " skipped");
    }
  }
  return o;
}

// The player's data folder: the platform's own (Android), else $BURSTWOOD_DATA_DIR, else
// $XDG_DATA_HOME/burstwood, else ~/.local/share/burstwood; empty (a temporary folder) when none is known.
std::filesystem::path UserDataDir() {
  if (std::filesystem::path platform = eng::PlatformDataDir(); !platform.empty()) return platform;
  if (const char* d = std::getenv("BURSTWOOD_DATA_DIR"); d && *d) {
    std::error_code ec;
    std::filesystem::path dir = std::filesystem::absolute(d, ec);
    if (!ec) std::filesystem::create_directories(dir, ec);
    if (!ec) return dir;
    std::fprintf(stderr, "burstwood: BURSTWOOD_DATA_DIR cannot be used, using the default folder\n");
  }
  std::filesystem::path base;
  if (const char* x = std::getenv("XDG_DATA_HOME"); x && *x && std::filesystem::path(x).is_absolute()) base = x;
  else if (const char* h = std::getenv("HOME"); h && *h && std::filesystem::path(h).is_absolute())
    base = std::filesystem::path(h) / ".local" / "share";
  if (base.empty()) return {};
  std::error_code ec;
  std::filesystem::create_directories(base / "burstwood", ec);
  if (ec) return {};
  return base / "burstwood";
}

// Developer keys for testing the screens in the window: F2 completes the goals of the running
// level through the board's own goal path, F3 loses it.
class DevKeys : public eng::Behaviour {
 public:
  void Update() override {
    auto& in = world().input();
    GameplayControl* gc = GameplayControl::instance();
    if (!gc || GameManager::state() != GameState::Playing) return;
    if (in.GetKeyDown(eng::Key::F2)) {
      for (Target* t : gc->Targets()) {
        if (t->Amount() <= 0) continue;
        t->realTimeAmount = 0;
        t->SetAmount(0);
      }
    } else if (in.GetKeyDown(eng::Key::F3)) {
      gc->ForceLose();
    }
  }
};

void InstallUiTrace(eng::World& world) {
  const char* path = std::getenv("BURSTWOOD_UI_TRACE");
  if (!path || !*path) return;
  auto out = std::make_shared<std::ofstream>(path, std::ios::out | std::ios::trunc);
  if (!*out) {
    eng::LogWarning("BURSTWOOD_UI_TRACE: cannot write the trace file");
    return;
  }
  eng::World* w = &world;
  SetUiTraceSink([out, w](const std::string& line) {
    char stamp[32];
    std::snprintf(stamp, sizeof stamp, "%.2f ", w->time());
    *out << stamp << line << '\n';
    out->flush();
  });
}

}  // namespace

int main(int argc, char** argv) {
  const Options opt = ParseOptions(argc, argv);
  if (opt.help) {
    std::printf(
        "usage: burstwood [--headless] [--frames N] [--seed S] [--window WxH] [--data-dir DIR] [--dev-keys] "
        "[--level N] [--level-file FILE] [--give-booster SLOT,TYPE]... [--generator]\n");
    return 0;
  }
  if (opt.generator) return RunGeneratorScreen(opt.seed, opt.frames);
  if (opt.level > 0 && !opt.headless) return PlayLevelInWindow(opt.level, opt.seed, opt.frames, opt.boosters);
  if (!opt.levelFile.empty() && !opt.headless)
    return PlayLevelFileInWindow(opt.levelFile, opt.seed, opt.frames, opt.boosters);
  eng::WorldOptions wo;
  wo.seed = opt.seed;
  wo.dataDir = opt.dataDir.empty() ? UserDataDir() : opt.dataDir;
  bool headless = opt.headless;
  if (!headless) {
    wo.platform = eng::MakeSdlPlatform("Burstwood", opt.width, opt.height);
    if (!wo.platform) {
      std::fprintf(stderr, "burstwood: no display available, running headless\n");
      headless = true;
    }
  }
  eng::World world(std::move(wo));
  world.MakeCurrent();
  InstallUiTrace(world);
  BuildGameScene(world);
  if (opt.devKeys) world.Create("DevKeys")->AddComponent<DevKeys>();
  UiTrace("started");
  if (headless) {
    const int frames = opt.frames > 0 ? opt.frames : 600;
    const auto start = std::chrono::steady_clock::now();
    world.Run(frames);
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    std::printf("%d frames in %.3f s of wall time: %.0f frames per second\n", frames, seconds,
                seconds > 0 ? frames / seconds : 0.0);
    return 0;
  }
  world.Run(opt.frames);
  UiTrace("quit");
  return 0;
}
