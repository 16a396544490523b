#pragma once
// The run-wide game state: save record, level catalogue, level cache, current level, game state
// and the level-load callbacks. The game reaches them as GameManager::state() and so on; they live
// in the running game's World (one RunState each), so every game, also side by side on threads,
// has its own, and a fresh world starts from a fresh state.
#include <functional>
#include <map>
#include <string>

#include "core/DataSaveModule.h"
#include "core/Enums.h"
#include "core/LevelData.h"
#include "engine/Event.h"
#include "engine/GameLocals.h"
#include "engine/GameObject.h"
#include "engine/Routine.h"

namespace eng {
class Image;
class SkeletonAnimation;
class World;
}  // namespace eng

class GameManager : public eng::Behaviour, public eng::GameInstance<GameManager> {
 public:
  static constexpr const char* kSaveKey = "Data";
  static constexpr const char* kSaveBackupKey = "DataBackup";  // an unreadable stored record is kept here
  static constexpr float kSavePrefsDelay = 0.5f;
  static constexpr int kTargetFrameRate = 60;
  // Deployment settings of the level store; without both, only the built-in levels are used.
  static constexpr const char* kLevelStoreUrlSetting = "level_store_url";
  static constexpr const char* kLevelStoreTokenSetting = "level_store_token";
  static constexpr double kDownloadTimeoutSeconds = 10;

  // The state of one running game, in declaration order. Owned by its World.
  struct RunState {
    GameState state = GameState::Home;
    eng::Event<> OnHeartChanged;
    bool showNewLevelEffect = false;
    DataSaveModule dataSave = DataSaveModule::Fresh();
    LevelsInfoModule levelsInfo;
    std::map<int, LevelDataModule> levelDataDict;
    int currentLevel = 0;
    int levelBefore = 0;
    // The level of the previous level start in this run (0: none yet). A start of the same level
    // again is a retry; levelBefore cannot tell, as the map writes CurrentLevel on its own.
    int lastStartedLevel = 0;
    eng::Event<int> onLoadLevelOnlineCompleted;
    eng::Event<int> onLoadLevelFailed;
    std::function<bool()> isLevelButtonGroupActive;
    std::function<void()> openHomeWindow;
    int targetFrameRate = 0;
    double downloadTimeoutSeconds = kDownloadTimeoutSeconds;
    std::function<eng::Vec2(const std::string& sprite)> spriteNativeSize;
  };
  // The state of the game running on this thread (World::current()); there must be one.
  static RunState& run();

  // ---- Static state ----
  static GameState& state() { return run().state; }
  static eng::Event<>& OnHeartChanged() { return run().OnHeartChanged; }
  static bool& showNewLevelEffect() { return run().showNewLevelEffect; }
  static DataSaveModule& dataSave() { return run().dataSave; }
  static LevelsInfoModule& levelsInfo() { return run().levelsInfo; }
  static std::map<int, LevelDataModule>& levelDataDict() { return run().levelDataDict; }
  static int& levelBefore() { return run().levelBefore; }
  static int& lastStartedLevel() { return run().lastStartedLevel; }
  // Invoked with the level number, and only while that level is still CurrentLevel: a load that
  // completes after the player moved on to another level notifies nobody (the record is cached).
  static eng::Event<int>& onLoadLevelOnlineCompleted() { return run().onLoadLevelOnlineCompleted; }
  static eng::Event<int>& onLoadLevelFailed() { return run().onLoadLevelFailed; }

  // Set by the level map: whether its group of level buttons is active (then the built-in file is
  // read at once). Unset: false.
  static std::function<bool()>& isLevelButtonGroupActive() { return run().isLevelButtonGroupActive; }
  // Set by the window manager: opens the home window with no fade (first frame of GameManager).
  static std::function<void()>& openHomeWindow() { return run().openHomeWindow; }

  // The engine's frame rate target (set to kTargetFrameRate on the first frame; 0 before).
  static int& targetFrameRate() { return run().targetFrameRate; }
  // Time-out of a level download (tests shorten it).
  static double& downloadTimeoutSeconds() { return run().downloadTimeoutSeconds; }

  // The no-video dialog when one is authored on the game state; otherwise ShowNoAds opens the
  // popup POPUP_NO_ADS through the world's popup opener.
  eng::GameObject* NoAdsDialog = nullptr;

  void Awake() override;  // LoadData, empty level cache
  void Start() override;  // 60 frames per second, home window, state Home
  void OnApplicationQuit() override;               // flushes the record
  void OnApplicationFocus(bool focused) override;  // flushes when the app goes to the background

  // ---- Save record ----
  static void LoadData();
  static void SaveData();
  // SaveData, then the preference store written at once rather than after kSavePrefsDelay.
  static void SaveDataNow();
  void SavePrefs();  // flushes the preference store

  // HeartCount property: read gives dataSave.heartCount; write applies the lives rule. A life
  // spent is flushed at once, so killing the game right after Play cannot give it back.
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
  static std::function<eng::Vec2(const std::string& sprite)>& spriteNativeSize() { return run().spriteNativeSize; }
  static void SetNativeSize(eng::Image* img, float widthSize, float heightSize);
  static void SetNativeSize(eng::Image* img, eng::Vec2 nativeSize, float widthSize, float heightSize);
  static void ShowNoAds();
  static void ChangeDataAsset(eng::SkeletonAnimation* ani, const std::string& skeleton);

  // The world the static operations work in: the current one.
  static eng::World* GameWorld();

 private:
  static bool AddToCache(int level, LevelDataModule record);
  static void NotifyCompleted(int level);
  static void NotifyFailed(int level);
};
