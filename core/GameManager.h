#pragma once
// The run-wide game state: save record, level catalogue, level cache, current level, game state
// and the level-load callbacks. The members that the game reaches as statics are thread_local, so
// each running game (one per thread) has its own; they are reset when the GameManager object goes
// away, so the next game on the thread starts fresh.
#include <functional>
#include <map>
#include <string>

#include "core/DataSaveModule.h"
#include "core/Enums.h"
#include "core/LevelData.h"
#include "engine/Event.h"
#include "engine/GameObject.h"
#include "engine/Routine.h"

namespace eng {
class Image;
class SkeletonAnimation;
class World;
}  // namespace eng

class GameManager : public eng::Behaviour {
 public:
  static constexpr const char* kSaveKey = "Data";
  static constexpr const char* kSaveBackupKey = "DataBackup";  // an unreadable stored record is kept here
  static constexpr float kSavePrefsDelay = 0.5f;
  static constexpr int kTargetFrameRate = 60;
  // Deployment settings of the level store; without both, only the built-in levels are used.
  static constexpr const char* kLevelStoreUrlSetting = "level_store_url";
  static constexpr const char* kLevelStoreTokenSetting = "level_store_token";
  static constexpr double kDownloadTimeoutSeconds = 10;
  // Time-out of a level download (tests shorten it).
  static thread_local double downloadTimeoutSeconds;

  // ---- Static state, in declaration order ----
  static thread_local GameState state;
  static thread_local eng::Event<> OnHeartChanged;
  static thread_local bool showNewLevelEffect;
  static thread_local DataSaveModule dataSave;
  static thread_local LevelsInfoModule levelsInfo;
  static thread_local GameManager* instance;
  static thread_local std::map<int, LevelDataModule> levelDataDict;
  static thread_local int _currentLevel;
  static thread_local int levelBefore;
  // Invoked with the level number, and only while that level is still CurrentLevel: a load that
  // completes after the player moved on to another level notifies nobody (the record is cached).
  static thread_local eng::Event<int> onLoadLevelOnlineCompleted;
  static thread_local eng::Event<int> onLoadLevelFailed;

  // Set by the level map: whether its group of level buttons is active (then the built-in file is
  // read at once). Unset: false.
  static thread_local std::function<bool()> isLevelButtonGroupActive;
  // Set by the window manager: opens the home window with no fade (first frame of GameManager).
  static thread_local std::function<void()> openHomeWindow;

  // The engine's frame rate target (set to kTargetFrameRate on the first frame; 0 before).
  static thread_local int targetFrameRate;

  eng::GameObject* NoAdsDialog = nullptr;

  ~GameManager() override;
  void Awake() override;  // LoadData, empty level cache, instance
  void Start() override;  // 60 frames per second, home window, state Home
  void OnApplicationQuit() override;               // flushes the record
  void OnApplicationFocus(bool focused) override;  // flushes when the app goes to the background

  // ---- Save record ----
  static void LoadData();
  static void SaveData();
  void SavePrefs();  // flushes the preference store

  // HeartCount property: read gives dataSave.heartCount; write applies the lives rule.
  static int HeartCount();
  static void SetHeartCount(int value);

  // CurrentLevel property: a write copies the old value into levelBefore first.
  static int CurrentLevel();
  static void SetCurrentLevel(int value);

  // ---- Level loading ----
  static void LoadLevelOnline();
  static void LoadLevelOffline();
  // Downloads the file of `level` from the level store (falls back to the built-in file).
  eng::Routine LoadLevelOnlineCrt(int level);
  // Whether both level store settings are present (and the address is allowed).
  static bool HasLevelStore();

  // ---- Presentation helpers ----
  // Native size of the image's sprite in pixels, as the renderer knows it ({0,0}: unknown).
  static thread_local std::function<eng::Vec2(const std::string& sprite)> spriteNativeSize;
  static void SetNativeSize(eng::Image* img, float widthSize, float heightSize);
  static void SetNativeSize(eng::Image* img, eng::Vec2 nativeSize, float widthSize, float heightSize);
  static void ShowNoAds();
  static void ChangeDataAsset(eng::SkeletonAnimation* ani, const std::string& skeleton);

  // Back to the state of a fresh start (the destructor of the instance calls it).
  static void ResetStatics();
  // The world the static operations work in: the instance's, else the current one.
  static eng::World* GameWorld();

 private:
  static bool AddToCache(int level, LevelDataModule record);
  static void NotifyCompleted(int level);
  static void NotifyFailed(int level);
};
