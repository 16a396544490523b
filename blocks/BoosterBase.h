#pragma once
// Base of the seven booster effects. The effect is spawned on the tapped cell of an armed slot,
// plays its own short sequence, applies its effect and ends the use: the slot it was spawned for
// loses one unit, the selection is cleared and gravity restarts.
#include "board/TapLock.h"
#include "engine/GameObject.h"
#include "engine/Ref.h"

class BlockBase;
class BoosterItem;
class Cell;

class BoosterBase : public eng::Behaviour {
 public:
  Cell* cellTarget = nullptr;

  // Starts the sequence on `target` for `slot` (the slot is kept: a selection change during the
  // use cannot charge another slot). The spawn puts the object on the target cell first.
  void Use(Cell* target, BoosterItem* slot);
  // Ends the use, charging the slot. A second call does nothing.
  void OnComplete();
  // Ends the use without charging: the target cell had no block left when the effect came.
  void EndWithoutCharge();
  // The use has begun and not yet ended.
  bool Running() const { return running_; }

  void OnSpawned() override;
  void OnDespawned() override;

 protected:
  // The sequence of the effect, from the spawn on.
  virtual void Play() = 0;
  // The block now standing in the target cell (it may differ from the tapped one), or null.
  BlockBase* TargetBlock() const;
  // Effects that need a block end without charging when none is left: true when one was found.
  bool applied_ = false;
  // Effects that refuse taps while they play hold this lock; the use's end releases it.
  void HoldTaps();

 private:
  void Finish(bool charge, bool despawning);
  eng::Ref<BoosterItem> slot_;
  bool running_ = false;
  TapLock tapLock_;
};
