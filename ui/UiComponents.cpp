/*
 * Ties the C++ type of each screen component to the string that templates use for it, and runs
 * that step together with the board, block and obstacle registrations. The combined function
 * guards all four groups with one once-flag. The screen function has no guard of its own, so a
 * direct call repeats its registrations.
 */
#include "ui/UiComponents.h"

#include <mutex>

#include "blocks/BlockRegistration.h"
#include "board/Registration.h"
#include "engine/Pool.h"
#include "engine/Templates.h"
#include "obstacles/ObstacleRegistration.h"
#include "ui/CameraDrag.h"
#include "ui/HomeControl.h"
#include "ui/LevelButton.h"
#include "ui/LoadingControl.h"
#include "ui/MapDecorations.h"
#include "ui/MapGiftBox.h"
#include "ui/PlayScreen.h"
#include "ui/PopupLevel.h"
#include "ui/PopupLose.h"
#include "ui/PopupManager.h"
#include "ui/PopupPause.h"
#include "ui/PopupRewardedBooster.h"
#include "ui/PopupTutorial.h"
#include "ui/PopupWin.h"
#include "ui/SelectLevelControl.h"
#include "ui/SoundManager.h"
#include "ui/WindowManager.h"
// Lives, continue offer, settings, rating and exit.
#include "ui/HeartBar.h"
#include "ui/PopupContinue.h"
#include "ui/PopupExit.h"
#include "ui/PopupLoseHeart.h"
#include "ui/PopupMoreHeart.h"
#include "ui/PopupNoAds.h"
#include "ui/PopupRate.h"
#include "ui/PopupSetting.h"
#include "ui/PopupWatchForHeart.h"
#include "ui/TimeCounter.h"

// The string is the key handed to the engine, so renaming a class leaves its key alone, while
// changing a string also means changing the templates that use it.
void RegisterUiComponents() {
  eng::RegisterComponent<WindowManager>("WindowManager");
  eng::RegisterComponent<PopupManager>("PopupManager");
  eng::RegisterComponent<SoundManager>("SoundManager");
  eng::RegisterComponent<HomeControl>("HomeControl");
  eng::RegisterComponent<LoadingControl>("LoadingControl");
  eng::RegisterComponent<PopupLevel>("PopupLevel");
  eng::RegisterComponent<PopupWin>("PopupWin");
  eng::RegisterComponent<PopupLose>("PopupLose");
  eng::RegisterComponent<PopupPause>("PopupPause");
  eng::RegisterComponent<PopupRewardedBooster>("PopupRewardedBooster");
  eng::RegisterComponent<PopupTutorial>("PopupTutorial");
  eng::RegisterComponent<SelectLevelControl>("SelectLevelControl");
  eng::RegisterComponent<CameraDrag>("CameraDrag");
  eng::RegisterComponent<LevelButton>("LevelButton");
  eng::RegisterComponent<MapGiftBox>("MapGiftBox");
  eng::RegisterComponent<DashBoard>("DashBoard");
  eng::RegisterComponent<Mine>("Mine");
  eng::RegisterComponent<Car>("Car");
  eng::RegisterComponent<Butterfly>("Butterfly");
  eng::RegisterComponent<PlayScreen>("PlayScreen");
  eng::RegisterComponent<TimeCounter>("TimeCounter");
  eng::RegisterComponent<HeartBar>("HeartBar");
  eng::RegisterComponent<PopupContinue>("PopupContinue");
  eng::RegisterComponent<PopupMoreHeart>("PopupMoreHeart");
  eng::RegisterComponent<PopupLoseHeart>("PopupLoseHeart");
  eng::RegisterComponent<PopupSetting>("PopupSetting");
  eng::RegisterComponent<PopupExit>("PopupExit");
  eng::RegisterComponent<PopupRate>("PopupRate");
  eng::RegisterComponent<PopupWatchForHeart>("PopupWatchForHeart");
  eng::RegisterComponent<PopupNoAds>("PopupNoAds");
}

void RegisterGameComponents() {
  // One flag for the whole process, not one per world, so a world built later finds the work done.
  static std::once_flag once;
  // A second thread waits here until the first has finished. If a registration throws, the flag
  // stays unset and the next call starts again with the board's group. Nothing called inside may
  // call this function again: it would wait on itself.
  std::call_once(once, [] {
    RegisterBoardComponents();
    RegisterBlockComponents();
    RegisterObstacleComponents();
    RegisterUiComponents();
  });
}
