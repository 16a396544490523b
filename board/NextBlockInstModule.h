#pragma once
#include "core/Enums.h"

// A queued request for a special new block; the refill of a spawn cell takes the first one.
struct NextBlockInstModule {
  BlockType type = BlockType::NOONE;
  int ID = 0;
  int level = -1;  // 0 or less keeps the template's level
};
