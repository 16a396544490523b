#pragma once
// A unit of the service hub: a behaviour on the hub's object, initialised by the hub in the order
// the units were authored.
#include "engine/GameObject.h"

class OrloGame;

class BaseOrloUnit : public eng::Behaviour {
 public:
  virtual void Init() = 0;

 protected:
  // The hub on the same object (null when the unit lives elsewhere, as in some tests).
  OrloGame* hub() const;
};
