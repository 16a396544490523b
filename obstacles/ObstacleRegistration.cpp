#include "obstacles/ObstacleRegistration.h"

// No kind of its own is built yet: the cell item base and the bubble that the board reads are part
// of the board model and registered with it. Each obstacle kind adds its line here.
void RegisterObstacleComponents() {}
