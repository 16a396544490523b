// Burstwood: the game, in a window (or headless, for a quick frame-rate check).
//
//   burstwood                        the game in a window
//   burstwood --level N              only the play screen of level N (the board's own window)
//   burstwood --level-file FILE      the same for a level file
//   burstwood --generator            the test level generator (A and B insert lines of three); it
//                                    takes --seed and --frames
//
// Every option below works with each of the three:
//   --headless --frames N  runs N frames without a window, prints frames per second
//   --frames N             closes the window after N frames
//   --seed S               seeds the game's random generator
//   --window WxH           the window's size in pixels (default 540x960)
//   --data-dir DIR         where the player's record, settings and analytics live (default: the
//                          user's data folder; for a single level, a fresh temporary one, so that
//                          trying a level never touches the player's own)
//   --dev-keys             developer keys: F2 completes the level's goals, F3 loses it, A: bosses attack
//   --give-booster SLOT,TYPE  with --level or --level-file: booster TYPE (a name such as HAMMER, or
//                          0 to 6) in booster slot SLOT (0 or 1) at the start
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
#include <string>
#include <vector>

#include "app/lib/DevKeys.h"
#include "app/lib/GameOptions.h"
#include "core/GameManager.h"
#include "engine/Clock.h"
#include "engine/Log.h"
#include "engine/Paths.h"
#include "engine/Platform.h"
#include "engine/World.h"
#include "ui/GameScene.h"
#include "ui/Harness.h"
#include "ui/UiTrace.h"
#include "tools/GeneratorScreen.h"

namespace {

// The player's data folder: the platform's own (Android), else $BURSTWOOD_DATA_DIR, else
// $XDG_DATA_HOME/burstwood, else ~/.local/share/burstwood; empty (a temporary folder) when none is
// known. `fallBack` false: only the first two.
std::filesystem::path UserDataDir(bool fallBack) {
  if (std::filesystem::path platform = eng::PlatformDataDir(); !platform.empty()) return platform;
  if (const char* d = std::getenv("BURSTWOOD_DATA_DIR"); d && *d) {
    std::error_code ec;
    std::filesystem::path dir = std::filesystem::absolute(d, ec);
    if (!ec) std::filesystem::create_directories(dir, ec);
    if (!ec) return dir;
    std::fprintf(stderr, "burstwood: BURSTWOOD_DATA_DIR cannot be used, using the default folder\n");
  }
  if (!fallBack) return {};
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

// The window, or null when running headless (asked for, or no display).
std::unique_ptr<eng::Platform> MakeWindow(const GameOptions& opt) {
  if (opt.headless) return nullptr;
  auto platform = eng::MakeSdlPlatform("Burstwood", opt.width, opt.height);
  if (!platform) std::fprintf(stderr, "burstwood: no display available, running headless\n");
  return platform;
}

// What every mode does with the world once its screen is built: the trace, the developer keys,
// then the frames.
int Run(eng::World& world, const GameOptions& opt, bool headless) {
  if (opt.devKeys) world.Create("DevKeys")->AddComponent<DevKeys>();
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

int RunGame(const GameOptions& opt) {
  eng::WorldOptions wo;
  wo.seed = opt.seed;
  wo.dataDir = opt.dataDir.empty() ? UserDataDir(true) : opt.dataDir;
  wo.platform = MakeWindow(opt);
  const bool headless = !wo.platform;
  eng::World world(std::move(wo));
  world.MakeCurrent();
  InstallUiTrace(world);
  BuildGameScene(world);
  UiTrace("started");
  return Run(world, opt, headless);
}

// The play screen of one level, with the goal board as in the game.
int RunLevel(const GameOptions& opt) {
  HarnessOptions ho;
  ho.seed = opt.seed;
  ho.dataDir = opt.dataDir.empty() ? UserDataDir(false) : opt.dataDir;
  ho.analytics = !ho.dataDir.empty();
  ho.missionBoard = true;
  ho.platform = MakeWindow(opt);
  const bool headless = !ho.platform;
  Harness h(std::move(ho));
  InstallUiTrace(h.world());
  UiTrace("started");
  const bool fromFile = opt.mode() == GameOptions::Mode::LevelFile;
  const std::string what = fromFile ? "level file " + opt.levelFile.string() : "level " + std::to_string(opt.level);
  if (!(fromFile ? h.LoadLevelFile(opt.levelFile) : h.LoadLevel(opt.level)) || !h.Start()) {
    std::fprintf(stderr, "burstwood: %s could not be loaded\n", what.c_str());
    return 1;
  }
  for (const GameOptions::Booster& b : opt.boosters)
    if (!h.GiveBooster(b.slot, b.type))
      std::fprintf(stderr, "burstwood: booster %s not given to slot %d\n", std::string(BoosterTypeName(b.type)).c_str(),
                   b.slot);
  UiTrace("play level ", GameManager::CurrentLevel());
  return Run(h.world(), opt, headless);
}

// The wall clock goes in the line so a script that started the program can time what came before
// main (loading the libraries).
void LogMainEntered() {
  const double wall = std::chrono::duration<double>(std::chrono::system_clock::now().time_since_epoch()).count();
  char line[128];
  std::snprintf(line, sizeof line, "start: main entered at %.6f, %.1f ms after start", wall, eng::MillisecondsSinceStart());
  eng::Log(line);
}

}  // namespace

int main(int argc, char** argv) {
  LogMainEntered();
  const GameOptions opt = ParseGameOptions(std::vector<std::string>(argv + 1, argv + argc));
  for (const std::string& w : opt.warnings) eng::LogWarning(w);
  if (!opt.help && !opt.headless) {
    // The GL driver is loaded and the art read (or rasterised) while the window and its renderer
    // are being made. The sprite cache is the player's data folder's, also for a single level: it
    // holds no record.
    const std::filesystem::path data = opt.dataDir.empty() ? UserDataDir(true) : opt.dataDir;
    eng::PrepareWindow(data.empty() ? data : data / "cache", opt.generator ? 540 : opt.width,
                          opt.generator ? 960 : opt.height);
  }
  if (opt.help) {
    std::printf(
        "usage: burstwood [--level N | --level-file FILE] [--headless] [--frames N] [--seed S] [--window WxH]\n"
        "                 [--data-dir DIR] [--dev-keys] [--give-booster SLOT,TYPE]... [--generator]\n");
    return 0;
  }
  if (opt.generator)
    return RunGeneratorScreen(eng::MakeSdlPlatform("Burstwood level generator", 540, 960), opt.seed, opt.frames);
  return opt.mode() == GameOptions::Mode::Game ? RunGame(opt) : RunLevel(opt);
}
