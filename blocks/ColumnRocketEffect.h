#pragma once
// The rocket trail of a column skill: the row trail turned upright.
#include "blocks/RowRocketEffect.h"

// The rocket trail effect of a column skill.
class ColumnRocketEffect : public RowRocketEffect {
 public:
  ColumnRocketEffect() { vertical = true; }
};
