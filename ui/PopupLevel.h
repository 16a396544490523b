#pragma once
// The level popup: the level's number and goals, a gift box that gives a booster for a rewarded
// video, and Play, which spends a life and starts the level.
#include <string>

#include "engine/Components.h"
#include "engine/Event.h"
#include "engine/Skeleton.h"
#include "ui/PopupBase.h"

class TargetControl;
struct BoosterDatabaseModule;

class PopupLevel : public PopupBase {
 public:
  static constexpr float kGoalShift = 60;  // a hidden goal moves the goal row this far right
  static constexpr const char* kNotPlayableText = "This level cannot be played in this version";

  eng::SkeletonAnimation* fingerAnim = nullptr;
  eng::TextRenderer* tLevel = nullptr;
  eng::GameObject* bPlay = nullptr;
  eng::GameObject* targetGroup = nullptr;
  TargetControl* targetControl = nullptr;
  eng::GameObject* boosterObj = nullptr;
  eng::SpriteRenderer* boosterIcon = nullptr;
  eng::TextRenderer* tBoosterAmount = nullptr;
  eng::SkeletonAnimation* giftAnim = nullptr;
  eng::GameObject* tLevelNotAvailable = nullptr;
  bool canClickPlay = true;
  bool haveFingerCompleteEvent = false;
  bool clicked = false;

  ~PopupLevel() override;
  void Awake() override;
  void Start() override;
  void OnEnable() override;
  void OnDisable() override;

  // Buttons.
  void Play();
  void Close() override;
  void OpenGiftbox();
  void OnClickAdsButton();

  // Level record callbacks (also called by tests).
  void OnLoadLevelCompleted();
  void OnLoadLevelFailed();
  void OnGiftboxOpened();
  void StartOpenGift();

  // Whether the current level can start now: its record is loaded and the game is on the map.
  bool CanStartLevel() const;

 private:
  void OnGiftAnimComplete(eng::TrackEntry& entry);
  void ShowFingerAnim();
  void HideFingerAnim();
  void ShowGiftBooster(const BoosterDatabaseModule& booster);  // the won booster in place of the box
  void ShowNotAvailable(const std::string& why);
  std::string notAvailableText_;  // as authored: the level's file cannot be found
  bool levelLoaded_ = false;
  eng::Event<>::Token loadedToken_ = 0, failedToken_ = 0;
  eng::Event<eng::TrackEntry&>::Token giftToken_ = 0;
};
