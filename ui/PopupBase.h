#pragma once
// Base of the popup controllers that have a close button of their own (win, level, lose, continue,
// pause, lost life, rewarded booster, settings, exit, tutorial). Close() is what that button does.
#include "engine/GameObject.h"

class PopupBase : public eng::Behaviour {
 public:
  virtual void Close() {}
};
