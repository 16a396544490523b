/*
 * Ties each booster component class to the name it is registered under, in one place and one time
 * per process.
 */
#include "blocks/BoosterRegistration.h"

#include <mutex>

#include "blocks/BoosterControl.h"
#include "blocks/BoosterHammer.h"
#include "blocks/BoosterItem.h"
#include "blocks/BoosterPinwheel.h"
#include "blocks/BoosterRockets.h"
#include "blocks/BoosterStar.h"
#include "engine/Templates.h"

void RegisterBoosterComponents() {
  // The flag is shared by all callers: the first one registers, those arriving meanwhile wait for
  // it to finish, and later ones return at once.
  static std::once_flag once;
  std::call_once(once, [] {
    eng::RegisterComponent<BoosterControl>("BoosterControl");
    eng::RegisterComponent<BoosterItem>("BoosterItem");
    eng::RegisterComponent<BoosterRocketRow>("BoosterRocketRow");
    eng::RegisterComponent<BoosterRocketColumn>("BoosterRocketColumn");
    eng::RegisterComponent<BoosterRocketCross>("BoosterRocketCross");
    eng::RegisterComponent<BoosterBomb>("BoosterBomb");
    eng::RegisterComponent<BoosterHammer>("BoosterHammer");
    eng::RegisterComponent<BoosterPinwheel>("BoosterPinwheel");
    eng::RegisterComponent<BoosterStar>("BoosterStar");
  });
}
