#pragma once
// The extra-life popup after a rewarded video: the player taps the gift, the heart flies into the
// heart bar and the life is added.
#include <utility>
#include <vector>

#include "engine/Components.h"
#include "engine/GameObject.h"

namespace eng {
class SkeletonAnimation;
struct TrackEntry;
}  // namespace eng

class PopupMoreHeart : public eng::Behaviour {
 public:
  static constexpr float kFlyDelay = 2.0f;
  static constexpr float kFlyTime = 2.0f;
  static constexpr float kHandRest = 1.0f;
  static constexpr float kFadeTime = 0.5f;  // the dim layer and all but the heart, as the flight starts

  eng::SkeletonAnimation* handAnim = nullptr;
  eng::Image* iLayer = nullptr;
  eng::Image* iLight = nullptr;
  eng::GameObject* iGiftBox = nullptr;
  eng::GameObject* openObj = nullptr;
  eng::Image* iHeart = nullptr;
  eng::GameObject* iHeartInBar = nullptr;  // the heart of the heart bar: where the heart flies
  int animCount = 2;

  void Awake() override;
  void Start() override;
  void OnEnable() override;

  void Open();
  bool opened() const { return opened_; }

 private:
  void OnHandComplete(eng::TrackEntry& entry);
  eng::GameObject* FlightTarget() const;
  void FadeAllButTheHeart();
  // Everything the popup shows besides the heart, with its authored opacity.
  std::vector<std::pair<eng::Image*, float>> images_;
  std::vector<std::pair<eng::TextRenderer*, float>> texts_;
  bool opened_ = false;
};
