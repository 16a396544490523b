#pragma once
// A whole game scene, headless, for the screen tests: built as the game builds it, stepped on the
// game clock, and driven through its buttons as a player would.
#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include "board/GameplayControl.h"
#include "board/Target.h"
#include "core/GameManager.h"
#include "engine/World.h"
#include "ui/GameScene.h"
#include "ui/PopupManager.h"
#include "ui/UiButtons.h"
#include "ui/WindowManager.h"
#include "TestSupport.h"

// The game's assets with the levels and the level catalogue of the test game (tests/fixtures/game)
// in place of the shipped ones, so a designer's edit of a shipped level changes no screen test.
struct TestGameAssets {
  test::TempDir dir{"assets"};
  TestGameAssets() {
    namespace fs = std::filesystem;
    const fs::path game = fs::path(BURSTWOOD_FIXTURES_DIR) / "game";
    for (const auto& e : fs::directory_iterator(BURSTWOOD_ASSETS_DIR)) {
      const fs::path name = e.path().filename();
      fs::create_symlink(fs::exists(game / name) ? game / name : e.path(), dir.path / name);
    }
  }
};

struct GameHarness {
  explicit GameHarness(eng::WorldOptions options = {}) : world(WithTestAssets(std::move(options), assets)) {
    world.MakeCurrent();
    scene = BuildGameScene(world);
  }

  // Steps frames until `done` holds; false after `seconds` of game time without it.
  bool StepUntil(const std::function<bool()>& done, double seconds = 20) {
    const double end = world.time() + seconds;
    while (world.time() < end) {
      if (done()) return true;
      world.Step();
    }
    return done();
  }

  bool WindowShown(GameWindow w) const { return WindowManager::IsShown(w); }
  eng::GameObject* Popup(PopupName n) const {
    PopupModule* m = PopupManager::instance() ? PopupManager::instance()->Find(n) : nullptr;
    return m ? m->PopupObj : nullptr;
  }
  bool Click(PopupName n, const std::string& path) { return ClickButton(Popup(n), path); }
  bool PopupReady(PopupName n, const std::string& path) {
    eng::GameObject* p = Popup(n);
    eng::GameObject* b = p ? p->Find(path) : nullptr;
    return PopupManager::IsOpen(n) && b && b->activeInHierarchy();
  }

  // From a fresh start to the map, with the first level's popup ready to play.
  bool ReachLevelPopup() {
    return StepUntil([&] { return WindowShown(GameWindow::GW_SELECT_LEVEL); }) &&
           StepUntil([&] { return PopupReady(PopupName::POPUP_LEVEL, "Board/bPlay"); });
  }

  bool StartLevel() {
    return Click(PopupName::POPUP_LEVEL, "Board/bPlay") &&
           StepUntil([&] { return GameManager::state() == GameState::Playing && WindowShown(GameWindow::GW_PLAY); });
  }

  // Finishes every goal of the running level through the board's own goal path.
  void CompleteGoals() {
    for (Target* t : scene.gameplay->Targets()) {
      if (t->Amount() <= 0) continue;
      t->realTimeAmount = 0;
      t->SetAmount(0);
    }
  }

  static eng::WorldOptions WithTestAssets(eng::WorldOptions o, const TestGameAssets& a) {
    if (o.assetsDir.empty()) o.assetsDir = a.dir.path;
    return o;
  }

  TestGameAssets assets;  // before the world, which reads them
  eng::World world;
  GameScene scene;
};
