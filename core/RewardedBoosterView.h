#pragma once
// The popup that shows a booster just won (the reward of a slot's video, the map's gift box). The
// booster slots open it by name through PopupOpener and hand it the booster through this.
#include <string>

class RewardedBoosterView {
 public:
  virtual ~RewardedBoosterView() = default;
  // The booster's icon sprite and the number of uses it brings.
  virtual void ShowRewardedBooster(const std::string& sprite, int amount) = 0;
};
