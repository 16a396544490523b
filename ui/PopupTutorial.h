#pragma once
// The tutorial popup: cycles the hint's clips of the current level's tutorial until the player
// closes it; closing starts the level being played.
#include "board/Tutorial.h"
#include "engine/Skeleton.h"
#include "board/TapLock.h"
#include "ui/PopupBase.h"

class PopupTutorial : public PopupBase {
 public:
  static constexpr float kHideTime = 0.3f;
  int aniCount = 1;
  int aniCountMax = 1;
  eng::SkeletonAnimation* ani = nullptr;
  eng::TextRenderer* tText = nullptr;

  void Awake() override;
  void OnDisable() override;  // hidden: its lock on taps goes with it
  void OnEnable() override;  // shown
  void Close() override;
  // Shows the tutorial of `entry` (what OnEnable does for the current level's entry).
  void Play(const TutorialModule& entry);

 private:
  void OnClipComplete(eng::TrackEntry& entry);
  eng::Event<eng::TrackEntry&>::Token completeToken_ = 0;
  eng::SkeletonAnimation* subscribed_ = nullptr;
  bool closing_ = false;
  TapLock tapLock_;  // held while shown
};
