#pragma once
// The rocket trail of a column skill: the row trail turned upright.
#include "blocks/RowRocketEffect.h"

class ColumnRocketEffect : public RowRocketEffect {
 public:
  ColumnRocketEffect() { vertical = true; }
};
