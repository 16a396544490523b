#pragma once
// What the producers that hand a block to the board share: the choice of a still board, and the
// landing of the handed-out block in its destination cell.
//
// A hand-out holds a lock on taps from its start to the landing. The flight belongs to the new
// block (its tweens carry the lock), so a producer that leaves the board right after launching
// it does not cut it short, and a block returned to the pool mid-flight gives taps back.
#include "board/BlockRef.h"
#include "board/TapLock.h"

class BlockBase;
class Cell;
class GameplayControl;

namespace handout {

// Some cell can still be moved into or some block still falls.
bool BoardStillSettling(const GameplayControl& gc);

// The new block is launched: it and the destination's block are busy until the landing.
void Launch(BlockBase& newBlock, Cell& destination);

// The new block takes the destination cell: a block still standing there is cleared without
// score, goal or refill. A cell that no longer holds blocks (an item took it during the flight)
// sends the new block to another still block's cell, or off the board when there is none.
void Land(BlockBase& newBlock, Cell& destination);

}  // namespace handout
