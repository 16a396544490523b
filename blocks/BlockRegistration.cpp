/*
 * Registers the normal block and candy under a once flag, so repeated calls skip them, then calls
 * the special and booster registrations every time.
 */
#include "blocks/BlockRegistration.h"

#include <mutex>

#include "blocks/BlockCandy.h"
#include "blocks/BlockNormal.h"
#include "blocks/BoosterRegistration.h"
#include "blocks/SpecialRegistration.h"
#include "engine/Pool.h"
#include "engine/Templates.h"

void RegisterBlockComponents() {
  static std::once_flag once;
  std::call_once(once, [] {
    eng::RegisterComponent<BlockNormal>("BlockNormal");
    eng::RegisterComponent<BlockCandy>("BlockCandy");
  });
  RegisterSpecialComponents();
  RegisterBoosterComponents();
}
