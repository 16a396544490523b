#pragma once
// The game scene "scn_game", built in the start-up order of the game: the game state (which reads
// the save record and the level catalogue), the service hub, the sound manager, the play screen
// with its board (the 9 by 9 grid is built once), the window manager with the home and map
// windows, and the popup manager. On the first frame the game state opens the home window; the
// home loading bar then opens the map. The same scene runs in the window and headless.
namespace eng {
class World;
class GameObject;
}
class GameManager;
class GameplayControl;
class PopupManager;
class SoundManager;
class WindowManager;
class ServiceHub;

struct GameScene {
  eng::GameObject* root = nullptr;
  GameManager* gameManager = nullptr;
  ServiceHub* services = nullptr;
  SoundManager* sound = nullptr;
  GameplayControl* gameplay = nullptr;
  eng::GameObject* playWindow = nullptr;  // the play screen's canvas (the GW_PLAY window)
  WindowManager* windows = nullptr;
  PopupManager* popups = nullptr;
};

GameScene BuildGameScene(eng::World& world);
