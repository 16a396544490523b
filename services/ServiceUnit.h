#pragma once
// A unit of the service hub: a behaviour on the hub's object, initialised by the hub in the order
// the units sit on that object.
#include "engine/GameObject.h"

class ServiceHub;

class ServiceUnit : public eng::Behaviour {
 public:
  virtual void Init() = 0;

 protected:
  // The hub on the same object (null when the unit lives elsewhere, as in some tests).
  ServiceHub* hub() const;
};
