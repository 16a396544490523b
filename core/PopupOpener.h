#pragma once
// How the board opens popups by name (win, lose, continue, pause, tutorial): the popup manager
// implements this and registers it for its world. Without one a request logs and gives nothing.
#include "core/PopupName.h"
#include "engine/GameLocals.h"
#include "engine/Log.h"
#include "engine/World.h"

namespace eng {
class Behaviour;
}

class PopupOpener {
 public:
  virtual ~PopupOpener() = default;

  // Starts the opening (after `delay` seconds) and returns the popup's controller at once; null
  // when the name is not authored.
  virtual eng::Behaviour* DoShowPopup(PopupName name, float delay) = 0;
  // The popup is open and not closing; an opener that keeps no list says no.
  virtual bool IsPopupOpen(PopupName name) const {
    (void)name;
    return false;
  }

  static void Register(const eng::World* w, PopupOpener* p) {
    if (w) w->locals().SetInstance<PopupOpener>(p);
  }
  static void Unregister(const eng::World* w, const PopupOpener* p) {
    if (w) w->locals().ClearInstance<PopupOpener>(p);
  }
  static PopupOpener* Of(const eng::World* w) {
    return w ? w->locals().Instance<PopupOpener>() : nullptr;
  }
};

// Opens a popup of the current world; without a popup manager it logs which one and gives null.
inline eng::Behaviour* ShowPopup(PopupName name, float delay = 0) {
  if (auto* p = PopupOpener::Of(eng::World::current())) return p->DoShowPopup(name, delay);
  eng::LogWarning("PopupManager: no popup manager for ShowPopup ", PopupNameToString(name));
  return nullptr;
}
