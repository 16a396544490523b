/*
 * Plays one level in a window by giving a harness the platform, loading and starting the level,
 * and running its world.
 */
#include "board/PlayWindow.h"

#include <cstdio>

#include "board/Harness.h"
#include "engine/Platform.h"

int PlayLevelInWindow(int level, std::uint64_t seed, int frames) {
  HarnessOptions o;
  o.seed = seed;
  o.missionBoard = true;
  o.platform = eng::MakeSdlPlatform("Burstwood", 720, 1280);
  // Must be tested before the options are moved into the harness, since o is not to be read after
  // that.
  if (!o.platform) {
    std::fprintf(stderr, "burstwood: no display available\n");
    return 1;
  }
  Harness h(std::move(o));
  if (!h.LoadLevel(level) || !h.Start()) {
    std::fprintf(stderr, "burstwood: level %d could not be loaded\n", level);
    return 1;
  }
  h.world().Run(frames);
  return 0;
}
