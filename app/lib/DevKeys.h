#pragma once
// Developer keys for trying the screens in the window (`burstwood --dev-keys`): F2 completes the
// goals of the running level through the board's own goal path, F3 loses it, A makes every big
// boss on the board attack.
#include "engine/GameObject.h"

class DevKeys : public eng::Behaviour {
 public:
  void Update() override;
};
