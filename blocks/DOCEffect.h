#pragma once
// The rocket trail of a column skill: the row trail turned upright.
#include "blocks/NGANGEffect.h"

class DOCEffect : public NGANGEffect {
 public:
  DOCEffect() { vertical = true; }
};
