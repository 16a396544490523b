#pragma once
// The map's gift box: one random booster, once per player, from level 8 on.
#include "engine/GameObject.h"
#include "engine/Event.h"
#include "engine/Skeleton.h"
#include "ui/MapDecorations.h"

class MapGiftBox : public MapIdleMotion {
 public:
  static constexpr int kInviteLevel = 7;  // jumps from here
  static constexpr int kOpenLevel = 8;    // opens from here

  eng::SkeletonAnimation* ani = nullptr;
  bool isOpening = false;
  bool canClick = true;

  void Awake() override;
  void Start() override;
  void OnEnable() override;
  void OnDestroy() override;

  void OnClick();
  void InitAnimation();
  void OnOpened();  // "gift-open" completed
  // The box's booster waits in slot 1 for a level to start: the box stays shut meanwhile.
  static bool GiftWaiting();

 protected:
  // Its bounce holds behind a dimming popup; its opening does not (the reward popup follows it).
  bool ShouldHold() const override { return !isOpening && MapIdleMotion::ShouldHold(); }

 private:
  eng::Event<eng::TrackEntry&>::Token token_ = 0;
};
