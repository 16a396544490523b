/*
 * Opens a window with the level generator on a board, a title and two lines of key help, and runs
 * it. The caller hands over the window, which moves into the world's options and then into the
 * world. The result is 1 without a window and 0 once the run ends.
 */
#include "tools/GeneratorScreen.h"

#include <cstdio>
#include <utility>

#include "engine/Components.h"
#include "engine/Platform.h"
#include "engine/World.h"
#include "tools/TestLevelGenerator.h"

namespace {
constexpr float kCameraSize = 7.5f;  // half the view's height: the grid, the title and the key help
}

int RunGeneratorScreen(std::unique_ptr<eng::Platform> window, std::uint64_t seed, int frames) {
  // Comes before the world is built and TestLevelGenerator is added to an object.
  RegisterToolComponents();
  eng::WorldOptions o;
  o.seed = seed;
  o.platform = std::move(window);
  // Tests o.platform, as window is empty after the move.
  if (!o.platform) {
    std::fprintf(stderr, "burstwood: no display available for the level generator\n");
    return 1;
  }
  eng::World world(std::move(o));
  world.MakeCurrent();
  world.camera.orthographicSize = kCameraSize;
  world.camera.background = eng::Color{0.80f, 0.89f, 0.93f, 1};

  eng::GameObject* root = world.Create("TestLevelGenerator");
  eng::GameObject* board = world.Create("Board", root);
  board->SetPosition(eng::Vec3(0, 0.5f, 0));
  auto* generator = root->AddComponent<TestLevelGenerator>();
  // The generator gets its board before the first frame runs.
  generator->board = board;

  auto text = [&](const char* name, const char* line, float y, float size) {
    eng::GameObject* go = world.Create(name, root);
    go->SetPosition(eng::Vec3(0, y, 0));
    auto* t = go->AddComponent<eng::TextRenderer>();
    t->text = line;
    t->fontSize = size;
    t->color = eng::Color{0.20f, 0.27f, 0.40f, 1};
    t->sortingLayerName = "UI";
  };
  text("Title", "Test level generator", 5.6f, 0.6f);
  text("KeyA", "A: a row of three (sometimes a column)", -4.6f, 0.36f);
  text("KeyB", "B: a column of three", -5.3f, 0.36f);
  world.Run(frames);
  return 0;
}
