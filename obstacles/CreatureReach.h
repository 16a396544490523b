#pragma once
// Whether an animal placed in a cell can ever be rescued: it must be able to fall to a bottom cell
// (one that is not a teleport entrance), and must not start on one, where no landing comes.
#include <string>

class Cell;

namespace creatures {

// Empty when an animal in `from` can be rescued; otherwise why not.
std::string RescueProblem(const Cell* from);

}  // namespace creatures
