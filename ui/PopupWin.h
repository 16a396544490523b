#pragma once
// The win popup: records the level's progress and stars, gives the life back, and leads to the map.
#include <vector>

#include "engine/Components.h"
#include "ui/PopupBase.h"

class PopupWin : public PopupBase {
 public:
  static constexpr float kStarWait = 0.5f, kStarStep = 0.15f;
  std::vector<eng::GameObject*> listStars;  // the three stars, in order

  void Awake() override;
  void OnEnable() override;

  void Continue();
  void Close() override;

  // The progress of a won level: raises levelMax for the highest open level, keeps the best stars,
  // returns the life, stores the record. Safe to call more than once per win (the board calls it
  // when the win is decided, the popup again when it opens).
  static void RecordWin(int level, int stars);
  // A new level starts: a later win of the same level number records afresh.
  static void ForgetRecordedWin();

 private:
  eng::Routine StarCrt(int stars);
  eng::TextRenderer* title_ = nullptr;
};
