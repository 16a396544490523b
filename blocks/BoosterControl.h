#pragma once
// The booster holder of the play screen: the booster catalogue, the random draw from it, the two
// slots with their dimming, and the armed tap that spawns a booster's effect on a cell.
#include <optional>
#include <vector>

#include "blocks/BoosterDatabase.h"
#include "engine/Components.h"
#include "engine/GameLocals.h"
#include "engine/GameObject.h"
#include "engine/Ref.h"

class BoosterBase;
class BoosterItem;
class Cell;
class GameplayControl;

class BoosterControl : public eng::Behaviour, public eng::GameInstance<BoosterControl> {
 public:
  BoosterDatabase boosterDatabase;
  // The dimming over the rest of the screen while a slot is selected. It leaves the board clear,
  // so the cell to use the booster on stays visible and takes the tap.
  std::vector<eng::Image*> dimLayers;

  // Shuffles the catalogue's list in place (the run's generator) and gives its first entry;
  // nullopt when the catalogue is empty.
  std::optional<BoosterDatabaseModule> GetRandomBooster();
  // Slot `index` of the play screen; null outside the two.
  BoosterItem* Slot(int index) const;
  // The same in the current game; null when it has no booster holder.
  static BoosterItem* CurrentSlot(int index) {
    const BoosterControl* b = instance();
    return b ? b->Slot(index) : nullptr;
  }
  // A use started by the armed tap has not ended yet: the slots and the board's taps wait for it.
  bool IsUsing() const;
  // The tap on a cell with a block while a slot is armed (the board hands it over).
  void OnArmedTap(Cell* cell);
  // A level starts: slot 0 offers a video; a selection left over is dropped; the map's gift
  // waiting in slot 1 now counts as opened.
  void OnNewGame();
  // The use of `effect` has ended (charged or not).
  void OnUseEnded(const BoosterBase* effect);

  void Awake() override;
  void Start() override;
  void OnDestroy() override;
  // Hands the slots to the board and takes over its armed tap and level start (also on Start).
  void Connect();

 private:
  eng::Ref<BoosterBase> using_;
  GameplayControl* connected_ = nullptr;
};

// Adds the booster slots, their dimming and the holder to a play screen; `parent` is the play
// window (the slots hide with it).
BoosterControl* AddBoostersToPlayScene(eng::World& world, eng::GameObject* parent, GameplayControl* control);
