/*
 * Ties each obstacle class to the name by which the engine knows it. The one function makes all
 * its registrations inside a single call_once, so a repeated call finds the flag set and does
 * nothing. It keeps no state but that flag. A new obstacle class in this list needs both its
 * header above and a line in the lambda.
 */
#include "obstacles/ObstacleRegistration.h"

#include <mutex>

#include "engine/Templates.h"
#include "obstacles/Balloon.h"
#include "obstacles/BigFlower.h"
#include "obstacles/Biscuit.h"
#include "obstacles/BlockAnimalBig.h"
#include "obstacles/BlockAnimalSmall.h"
#include "obstacles/BombTime.h"
#include "obstacles/BossBig.h"
#include "obstacles/Box.h"
#include "obstacles/Cage.h"
#include "obstacles/Cake.h"
#include "obstacles/Cake_3.h"
#include "obstacles/CandyBox.h"
#include "obstacles/CandyWithShield.h"
#include "obstacles/Chain.h"
#include "obstacles/ChangeColor.h"
#include "obstacles/Chocolate.h"
#include "obstacles/Cloud.h"
#include "obstacles/Egg.h"
#include "obstacles/EggNest.h"
#include "obstacles/Ghost.h"
#include "obstacles/GhostGreen.h"
#include "obstacles/GhostHouse.h"
#include "obstacles/Hat.h"
#include "obstacles/Hive.h"
#include "obstacles/Ice.h"
#include "obstacles/JellyBird.h"
#include "obstacles/JellyBox.h"
#include "obstacles/Leaf.h"
#include "obstacles/MiniBoss.h"
#include "obstacles/NestBalloon.h"
#include "obstacles/Pumpkin.h"
#include "obstacles/PumpkinHouse.h"
#include "obstacles/WindWheel.h"

// The cell item base and the bubble overlay, which the board reads, are registered with the board.
void RegisterObstacleComponents() {
  static std::once_flag once;
  // Threads that call at the same time wait here until the first has finished, so each returns
  // with the full list registered. If a registration throws, the flag stays unset and the next
  // call runs the whole lambda again.
  std::call_once(once, [] {
    // The name is passed apart from the type, so the compiler does not notice a misspelt one, and
    // renaming a class leaves its name string as it was.
    eng::RegisterComponent<Box>("Box");
    eng::RegisterComponent<Cage>("Cage");
    eng::RegisterComponent<Chain>("Chain");
    eng::RegisterComponent<Chocolate>("Chocolate");
    eng::RegisterComponent<Leaf>("Leaf");
    eng::RegisterComponent<BigFlower>("BigFlower");
    eng::RegisterComponent<Balloon>("Balloon");
    eng::RegisterComponent<Ghost>("Ghost");
    eng::RegisterComponent<GhostGreen>("GhostGreen");
    eng::RegisterComponent<Hat>("Hat");
    eng::RegisterComponent<NestBalloon>("NestBalloon");
    eng::RegisterComponent<GhostHouse>("GhostHouse");
    eng::RegisterComponent<BombTime>("BombTime");
    eng::RegisterComponent<ChangeColor>("ChangeColor");
    eng::RegisterComponent<Biscuit>("Biscuit");
    eng::RegisterComponent<CandyWithShield>("CandyWithShield");
    eng::RegisterComponent<Cloud>("Cloud");
    eng::RegisterComponent<Hive>("Hive");
    eng::RegisterComponent<JellyBox>("JellyBox");
    eng::RegisterComponent<MiniBoss>("MiniBoss");
    eng::RegisterComponent<BossBig>("BossBig");
    eng::RegisterComponent<CandyBox>("CandyBox");
    // Cake_3 and Cake are separate types with separate names; neither line covers the other.
    eng::RegisterComponent<Cake_3>("Cake_3");
    eng::RegisterComponent<Cake>("Cake");
    eng::RegisterComponent<WindWheel>("WindWheel");
    eng::RegisterComponent<PumpkinHouse>("PumpkinHouse");
    eng::RegisterComponent<Pumpkin>("Pumpkin");
    eng::RegisterComponent<Ice>("Ice");
    eng::RegisterComponent<BlockAnimalSmall>("BlockAnimalSmall");
    eng::RegisterComponent<BlockAnimalBig>("BlockAnimalBig");
    eng::RegisterComponent<Egg>("Egg");
    eng::RegisterComponent<EggNest>("EggNest");
    eng::RegisterComponent<JellyBird>("JellyBird");
  });
}
