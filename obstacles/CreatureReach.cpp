#include "obstacles/CreatureReach.h"

#include <set>

#include "board/Cell.h"
#include "board/CellItemBase.h"

namespace creatures {

namespace {
bool IsRescueCell(const Cell* c) { return c->isLastCell && c->TeleportInID() < 0; }
}  // namespace

std::string RescueProblem(const Cell* from) {
  if (!from) return {};
  if (IsRescueCell(from)) {
    // A chain that breaks over it rescues it where it stands.
    if (from->cellItemBase && from->cellItemBase->CellType() == CellType::CHAIN) return {};
    return "stands on the bottom cell of its column from the start, where no landing rescues it";
  }
  std::set<const Cell*> seen{from};
  // Along the fall links (holes, tunnels and teleports included), a teleport loop ends it.
  for (const Cell* c = from->cellDown; c && seen.insert(c).second; c = c->cellDown)
    if (IsRescueCell(c)) return {};
  return "can never fall to a bottom cell that rescues it";
}

}  // namespace creatures
