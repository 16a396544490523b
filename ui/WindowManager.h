#pragma once
// Switches between the home, map and play windows behind a full-screen fade, so the player never
// sees two windows or a half-built one.
//
// Authored in the manager's template: "listWindows": [{"gameWindow": "GW_HOME", "template":
// "HomeWindow"}, {"gameWindow": "GW_PLAY", "object": "PlayWindow"}, ...]. A "template" window is
// built (inactive) when the manager is created; an "object" window is an object of the scene found
// by name when first needed (the play screen is built by the board's own code). The manager's
// children "FadeBg" (backdrop) and "FadeBg/Fade" carry the two fade images.
//
// One manager per running game (WindowManager::instance()); the static entry points are inline and
// dispatch through virtual calls so lower libraries can switch windows without a link dependency.
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "engine/GameLocals.h"
#include "engine/GameObject.h"
#include "engine/Log.h"
#include "ui/GameWindow.h"

namespace eng { class Image; }

struct WindowInfo {
  GameWindow gameWindow = GameWindow::GW_HOME;
  eng::GameObject* windowObject = nullptr;
  std::string templateName, objectName;  // where the window comes from (authored)
};

class WindowManager : public eng::Behaviour, public eng::GameInstance<WindowManager> {
 public:
  eng::Image* iFadeBg = nullptr;
  eng::Image* iFade = nullptr;
  std::vector<WindowInfo> listWindows;
  std::map<GameWindow, WindowInfo> windowsDict;
  // The window now shown; empty until the first switch.
  const WindowInfo* openingWindow = nullptr;

  void Configure(const nlohmann::json& fields) override;
  void Awake() override;
  // The back key acts on the last open popup, on every screen.
  void Update() override;

  static void OpenWindow(GameWindow name, float fadeTime) {
    if (WindowManager* m = instance()) m->DoOpenWindow(name, fadeTime);
    else eng::LogWarning("WindowManager: no window manager to open ", GameWindowName(name));
  }
  // The window now shown, if any.
  static bool IsShown(GameWindow w) {
    const WindowManager* m = instance();
    return m && m->openingWindow && m->openingWindow->gameWindow == w;
  }
  // A switch is running (the backdrop is up).
  bool switching() const;

  virtual void DoOpenWindow(GameWindow name, float fadeTime);
  // The editor scene: fades out and hands over to the scene loader installed by the game's entry
  // (without a loader it only logs).
  virtual void OpenEditorScene();
  std::function<void(const std::string&)> loadScene;

  WindowInfo* Find(GameWindow w);

 private:
  void Switch(GameWindow name, float q, float h);
  eng::GameObject* Resolve(WindowInfo& info);
};
