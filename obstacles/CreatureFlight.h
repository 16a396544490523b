#pragma once
// Shared steps of the creature blocks: the flying icon that carries a creature off the board, the
// board's count of things in the air, and the creature skins' authored lists.
#include <string>

#include "board/BlockBase.h"
#include "board/Target.h"
#include "engine/Ref.h"
#include "engine/World.h"

namespace creatures {

// A flying icon at the block, showing the catalogue's animation for (kind, id) when there is one
// (the block's OnSetTargetEffectAnimation styles it), else a sprite: the catalogue's icon, or the
// block's own. Null when no icon template exists.
TargetEffect* SpawnIcon(BlockBase& block, BlockType kind, int id);

// Sends the block off the board as an icon flying away (no goal takes it). A missing icon
// template leaves only the block's return to the pool to the caller.
void FlyOff(BlockBase& block, BlockType kind, int id);

// A creature's own flight to its goal display: counted with the board's things in the air, so
// the board is not quiet before the goal drops; the unit is delivered once, on landing or, like a
// goal icon's, when the creature is returned to the pool on the way.
class GoalFlight {
 public:
  void Begin(Target* goal);
  void Land();   // Amount - 1 and the win check, once
  // Returned to the pool on the way: delivered silently while the level runs.
  void Drop(const eng::World& world);
  bool active() const { return !goal_.empty(); }
  Target* goal() const { return goal_.Get(); }

 private:
  void End();
  eng::Ref<Target> goal_;
  std::uint32_t generation_ = 0;
};

}  // namespace creatures
