#pragma once
// The lives display: the count, the time to the next life (or "Full"), and the button that buys a
// life with a rewarded video.
#include <cstdint>
#include <string>

#include "engine/Components.h"
#include "engine/GameLocals.h"
#include "engine/GameObject.h"
#include "ui/CountDownModule.h"

class TimeCounter;

// One bar per running game: HeartBar::instance() (null when none is shown).
class HeartBar : public eng::Behaviour, public eng::GameInstance<HeartBar> {
 public:
  eng::TextRenderer* tHeartAmount = nullptr;
  eng::TextRenderer* tTimeCount = nullptr;
  CountDownModule* heartTimeCounter = nullptr;

  ~HeartBar() override;
  void Awake() override;
  void Start() override;
  void OnEnable() override;

  // A rewarded video for one life when the stock is not full; with no life left the player is
  // asked first (POPUP_WATCH_FOR_HEART), and the video plays only on yes.
  static void MoreHeart();
  // The video for a life, or the no-video popup when none is ready.
  static void WatchVideoForHeart();
  void OnClickMoreHeart();
  static void OnAddMoreHeart();
  // "mm:ss" with at least two digits each: 1799 -> "29:59", 6000 -> "100:00".
  static std::string SecsToTimeText(int secs);

  void OnHeartChanged();
  void OnHeartCounter();
  void OnHeartCounterComplete();

 private:
  void Unsubscribe();
  TimeCounter* counter_ = nullptr;
  std::uint64_t heartToken_ = 0, counterToken_ = 0, completeToken_ = 0;
  bool subscribed_ = false;
};
