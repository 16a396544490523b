/*
 * Both entry points differ only in the loader they hand to one shared helper. The helper opens an
 * SDL window, loads and starts the level, fills the booster slots and runs the world. Status 1
 * means that there was no display or no playable level; a refused booster is only reported and the
 * run goes on.
 */
#include "ui/PlayWindow.h"

#include <cstdio>
#include <functional>
#include <string>

#include "engine/Platform.h"
#include "ui/Harness.h"

namespace {
int PlayInWindow(const std::function<bool(Harness&)>& load, const std::string& what, std::uint64_t seed, int frames,
                 const std::vector<WindowBooster>& boosters) {
  HarnessOptions o;
  o.seed = seed;
  o.missionBoard = true;
  o.platform = eng::MakeSdlPlatform("Burstwood", 720, 1280);
  if (!o.platform) {
    std::fprintf(stderr, "burstwood: no display available\n");
    return 1;
  }
  // The platform is checked before this line because the move hands the options over to the
  // harness.
  Harness h(std::move(o));
  if (!load(h) || !h.Start()) {
    std::fprintf(stderr, "burstwood: %s could not be loaded\n", what.c_str());
    return 1;
  }
  for (const WindowBooster& b : boosters)
    if (!h.GiveBooster(b.slot, b.type))
      std::fprintf(stderr, "burstwood: booster %s not given to slot %d\n", std::string(BoosterTypeName(b.type)).c_str(),
                   b.slot);
  h.world().Run(frames);
  return 0;
}
}  // namespace

int PlayLevelInWindow(int level, std::uint64_t seed, int frames, const std::vector<WindowBooster>& boosters) {
  return PlayInWindow([level](Harness& h) { return h.LoadLevel(level); }, "level " + std::to_string(level), seed,
                      frames, boosters);
}

int PlayLevelFileInWindow(const std::filesystem::path& file, std::uint64_t seed, int frames,
                          const std::vector<WindowBooster>& boosters) {
  // Capturing the path by reference is enough, as the helper calls the loader before it returns.
  return PlayInWindow([&file](Harness& h) { return h.LoadLevelFile(file); }, "level file " + file.string(), seed,
                      frames, boosters);
}
