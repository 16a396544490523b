/*
 * Loads, repairs and saves the player's record, brings levels in from the level store or the
 * built-in files, and offers a few presentation helpers. The static methods share the RunState of
 * the world current on this thread, so a game must be running before nearly any of them is called.
 * Awake fills the record and catalogue, and Start then opens the home window. A level load goes
 * from cache to download to built-in file; success ends in NotifyCompleted and failure in
 * NotifyFailed. Changes to the record go into the preference store first and reach the disk
 * through SavePrefs, either delayed or at once.
 */
#include "core/GameManager.h"

#include <cstdlib>
#include <memory>
#include <utility>

#include "core/LevelLimits.h"
#include "core/LivesHooks.h"
#include "core/PopupOpener.h"
#include "engine/Components.h"
#include "engine/Log.h"
#include "engine/PrefStore.h"
#include "engine/Resources.h"
#include "engine/Settings.h"
#include "engine/Skeleton.h"
#include "engine/Web.h"
#include "engine/World.h"

namespace {

constexpr const char* kDownloadPath = "/2/files/download";

std::string StoreUrl(const eng::Settings& settings) {
  std::string url = settings.GetOr(GameManager::kLevelStoreUrlSetting, "");
  while (!url.empty() && url.back() == '/') url.pop_back();
  return url + kDownloadPath;
}

eng::WebRequest LevelDownloadRequest(const eng::Settings& settings, int level, double timeoutSeconds) {
  eng::WebRequest request;
  request.method = "GET";
  request.url = StoreUrl(settings);
  request.timeoutSeconds = timeoutSeconds;
  // The level is named in the Dropbox-API-Arg header, not in the address, so the URL is the same
  // for each level.
  request.headers = {
      {"Authorization", "Bearer " + settings.GetOr(GameManager::kLevelStoreTokenSetting, "")},
      {"Content-Type", "text/plain; charset=utf-8"},
      {"Dropbox-API-Arg", WriteDownloadAPIArg(DownloadAPIArg{LevelOnlinePath(level)})},
  };
  return request;
}

// A download the routine waits for; the routine's frame keeps it alive.
struct PendingDownload {
  bool done = false;
  eng::WebResult result;
};

// A routine stopped while waiting (its object went away) takes its request with it.
struct CancelOnStop {
  eng::WebClient& web;
  eng::WebRequestId id;
  std::shared_ptr<PendingDownload> pending;
  ~CancelOnStop() {
    // Once the result has arrived there is nothing left to cancel, so a routine that ends normally
    // passes through here without effect.
    if (!pending->done) web.Cancel(id);
  }
};

// The record of the level's built-in file, or nullopt (logged) when it is missing or malformed.
std::optional<LevelDataModule> ReadBuiltInLevel(eng::World* w, int level) {
  const std::string path = LevelResourcePath(level);
  // Without a world the text counts as missing, so the caller gets the same nullopt as for an
  // absent file.
  std::optional<std::string> text = w ? w->resources().LoadText(path) : std::nullopt;
  if (!text) {
    eng::LogWarning("GameManager: no built-in file for level ", level);
    return std::nullopt;
  }
  return ParsePlayableLevel(*text, path + ".json");
}

}  // namespace

// ---- Life cycle ----

void GameManager::Awake() {
  // The record must be loaded before Start opens the home window, which may then read it.
  LoadData();
  levelDataDict().clear();
}

void GameManager::Start() {
  targetFrameRate() = kTargetFrameRate;
  if (auto& open = openHomeWindow()) open();
  state() = GameState::Home;
}

void GameManager::OnApplicationQuit() {
  // The delayed write is dropped because the record is flushed right here.
  CancelInvoke("SavePrefs");
  SavePrefs();
}

void GameManager::OnApplicationFocus(bool focused) {
  // A phone may end a backgrounded app without telling it: the record must be on disk by then.
  if (!focused && world().prefs().dirty()) {
    CancelInvoke("SavePrefs");
    SavePrefs();
  }
}

GameManager::RunState& GameManager::run() {
  eng::World* w = eng::World::current();
  if (!w) {
    // Every caller runs inside a game; reaching here is a bug in the caller, not bad input.
    eng::LogError("GameManager: no running game on this thread");
    // The function returns a reference, and without a world there is no RunState it could refer
    // to.
    std::abort();
  }
  return w->locals().Get<RunState>();
}

eng::World* GameManager::GameWorld() { return eng::World::current(); }

// ---- Save record ----

void GameManager::LoadData() {
  eng::World* w = GameWorld();
  if (!w) {
    eng::LogWarning("GameManager.LoadData: no running game");
    return;
  }
  eng::PrefStore& prefs = w->prefs();
  if (prefs.savingDisabled())
    w->platform().ShowAlert("Progress not saved",
                            "Your saved progress could not be read: " + prefs.loadProblem() +
                                ". It is left as it is; this game will not be saved.");
  const std::string text = prefs.GetString(kSaveKey, "");
  // No stored text means no record yet, so the player starts with a fresh one and no backup is
  // made.
  if (text.empty()) {
    dataSave() = DataSaveModule::Fresh();
  } else {
    SaveRecordRead read = ReadDataSave(text);
    dataSave() = std::move(read.record);
    if (read.status != SaveRecordStatus::Ok) {
      // Keep what was stored, so a repair never silently loses the player's progress.
      prefs.SetString(kSaveBackupKey, text);
      std::string why;
      // Joins the problems with "; " between them and none in front: two problems "a" and "b" give
      // "a; b".
      for (const auto& p : read.problems) why += (why.empty() ? "" : "; ") + p;
      eng::LogWarning("GameManager: stored record ", read.status == SaveRecordStatus::Unreadable ? "unreadable" : "repaired",
                      " (", why, "); the stored text is kept under \"", kSaveBackupKey, "\"");
    }
  }

  // Emptied first, so a missing or malformed catalogue leaves an empty one rather than that of an
  // earlier load.
  levelsInfo() = {};
  if (auto info = w->resources().LoadText(kLevelsInfoResourcePath)) {
    if (auto parsed = ParseLevelsInfo(*info, std::string(kLevelsInfoResourcePath) + ".json")) levelsInfo() = std::move(*parsed);
  } else {
    eng::LogWarning("GameManager: no level catalogue at ", kLevelsInfoResourcePath);
  }
  // Must come after the record is read, since the starting level is taken from it. On a fresh run
  // this leaves levelBefore at 0.
  SetCurrentLevel(dataSave().levelMax);
}

void GameManager::SaveData() {
  eng::World* w = GameWorld();
  if (!w) return;
  w->prefs().SetString(kSaveKey, WriteDataSave(dataSave()));
  // The text is already in the preference store here; only the disk write waits, for
  // kSavePrefsDelay. Without a GameManager instance no write is scheduled.
  if (GameManager* gm = instance()) gm->Invoke("SavePrefs", kSavePrefsDelay, [gm] { gm->SavePrefs(); });
}

void GameManager::SaveDataNow() {
  SaveData();
  if (GameManager* gm = instance()) {
    // SaveData has just scheduled a delayed write, so the cancel has to follow it; the direct call
    // then does that work.
    gm->CancelInvoke("SavePrefs");
    gm->SavePrefs();
  }
}

void GameManager::SavePrefs() { world().prefs().Save(); }

int GameManager::HeartCount() { return dataSave().heartCount; }

// Applies the lives rule around the stored count: below the maximum, regeneration and the "lives
// full" notification are kept going; at the maximum both are stopped. Values outside 0 to
// kMaxHeartCount are not stored and raise no event. The regeneration and notification objects may
// each be absent.
void GameManager::SetHeartCount(int value) {
  eng::World* w = GameWorld();
  HeartRegeneration* regen = HeartRegeneration::Of(w);
  LivesFullNotification* note = LivesFullNotification::Of(w);
  if (value < kMaxHeartCount) {
    // A new count starts only when leaving the full state. With a count already running, spending
    // another life must not restart it, or the player would lose the time already waited.
    if (dataSave().heartCount == kMaxHeartCount && regen) regen->StartNewCount();
    if (note) {
      note->Cancel();
      // One period for each missing life: three lives short with a period of 600 seconds gives
      // 1800 seconds.
      if (regen) note->Schedule(static_cast<double>(regen->PeriodSeconds()) * (kMaxHeartCount - value));
    }
    if (value < 0) return;
  } else {
    if (note) note->Cancel();
    if (regen) regen->StopCount();
    if (value > kMaxHeartCount) return;
  }
  // Compared before the assignment below, which would otherwise make the two values equal. Going
  // from 4 to 3 is a spend and is flushed at once; 3 to 4 takes the delayed write.
  const bool spent = value < dataSave().heartCount;
  dataSave().heartCount = value;
  OnHeartChanged().Invoke();
  if (spent) SaveDataNow();
  else SaveData();
}

int GameManager::CurrentLevel() { return run().currentLevel; }

void GameManager::SetCurrentLevel(int value) {
  // The order matters: after the next line the old level is gone. Writing the same level twice
  // makes levelBefore equal to the current level.
  levelBefore() = run().currentLevel;
  run().currentLevel = value;
}

// ---- Level loading ----

bool GameManager::AddToCache(int level, LevelDataModule record) {
  // The first completed load wins; a later one for the same level changes nothing.
  return levelDataDict().emplace(level, std::move(record)).second;
}

void GameManager::NotifyCompleted(int level) {
  if (level != run().currentLevel) {
    eng::LogDebug("GameManager: level ", level, " loaded after the player moved on to level ", run().currentLevel);
    return;
  }
  onLoadLevelOnlineCompleted().Invoke(level);
}

void GameManager::NotifyFailed(int level) {
  // A late failure is dropped like a late success, so the player is not shown an error for a level
  // already left.
  if (level != run().currentLevel) return;
  onLoadLevelFailed().Invoke(level);
}

bool GameManager::HasLevelStore() {
  eng::World* w = GameWorld();
  if (!w) return false;
  const eng::Settings& s = w->settings();
  auto url = s.Get(kLevelStoreUrlSetting);
  auto token = s.Get(kLevelStoreTokenSetting);
  if (!url || url->empty() || !token || token->empty()) return false;
  // Tests the complete address, built by the same function the request uses, so the check and the
  // download cannot disagree.
  if (!eng::WebClient::IsAllowedUrl(StoreUrl(s))) {
    eng::LogWarning("GameManager: setting ", kLevelStoreUrlSetting, " is not an https address; built-in levels only");
    return false;
  }
  return true;
}

void GameManager::LoadLevelOnline() {
  // The callback is tested before the call because calling an empty std::function throws.
  if (auto& groupActive = isLevelButtonGroupActive(); groupActive && groupActive()) {
    LoadLevelOffline();
    return;
  }
  GameManager* gm = instance();
  if (!gm || !HasLevelStore()) {
    LoadLevelOffline();
    return;
  }
  // The level number is passed by value, so the routine keeps loading this level even if the
  // current one changes while it waits.
  gm->StartCoroutine(gm->LoadLevelOnlineCrt(run().currentLevel));
}

void GameManager::LoadLevelOffline() {
  const int n = run().currentLevel;
  if (levelDataDict().count(n)) {
    NotifyCompleted(n);
    return;
  }
  auto record = ReadBuiltInLevel(GameWorld(), n);
  // A failure is not cached, so a later call reads the file again.
  if (!record) {
    NotifyFailed(n);
    return;
  }
  AddToCache(n, std::move(*record));
  NotifyCompleted(n);
}

eng::Routine GameManager::LoadLevelOnlineCrt(int level) {
  if (levelDataDict().count(level)) {
    NotifyCompleted(level);
    co_return;
  }
  eng::World& w = world();
  // Shared between this frame and the callback, so the callback has valid memory to write to even
  // if the frame is destroyed first.
  auto pending = std::make_shared<PendingDownload>();
  eng::WebClient& web = w.web();
  const eng::WebRequestId id =
      web.Send(LevelDownloadRequest(w.settings(), level, downloadTimeoutSeconds()), [pending](const eng::WebResult& r) {
        pending->result = r;
        pending->done = true;
      });
  // Lives until the routine's frame ends, so it covers the whole wait below.
  const CancelOnStop cancelOnStop{web, id, pending};

  // The frame keeps `pending` alive; the test holds only a plain pointer (nothing to destroy).
  PendingDownload* waiting = pending.get();
  co_await eng::WaitUntil([waiting] { return waiting->done; });

  std::optional<LevelDataModule> record = ReadDownloadedLevel(pending->result, level);
  // A failed or unusable download falls back to the built-in file; the load fails only when both
  // give no record.
  if (!record) record = ReadBuiltInLevel(&w, level);
  if (!record) {
    NotifyFailed(level);
    co_return;
  }
  // Another load of the same level may have finished during the wait. Its record then stays, and
  // listeners are still notified.
  AddToCache(level, std::move(*record));
  NotifyCompleted(level);
}

// ---- Presentation helpers ----

void GameManager::SetNativeSize(eng::Image* img, float widthSize, float heightSize) {
  if (!img) {
    eng::LogWarning("GameManager.SetNativeSize: no image");
    return;
  }
  const auto& nativeSize = spriteNativeSize();
  eng::Vec2 native = nativeSize ? nativeSize(img->sprite) : eng::Vec2{0, 0};
  SetNativeSize(img, native, widthSize, heightSize);
}

void GameManager::SetNativeSize(eng::Image* img, eng::Vec2 native, float widthSize, float heightSize) {
  if (!img) return;
  // Both sides must be positive, which also keeps the ratio below from dividing by zero.
  const bool known = native.x > 0 && native.y > 0;
  if (known) img->size = native;
  // A size of -1 or less means "not given"; 0 counts as given.
  const bool w = widthSize > -1, h = heightSize > -1;
  if (w && h) {
    img->size = {widthSize, heightSize};
    return;
  }
  if (!w && !h) return;
  if (!known) {
    eng::LogWarning("GameManager.SetNativeSize: size of sprite \"", img->sprite, "\" unknown");
    return;
  }
  // Keeps the sprite's proportions when one side is given. A 200 by 100 sprite has ratio 2: width
  // 50 gives 50 by 25, height 50 gives 100 by 50.
  const float r = native.x / native.y;
  img->size = w ? eng::Vec2{widthSize, widthSize / r} : eng::Vec2{heightSize * r, heightSize};
}

void GameManager::ShowNoAds() {
  GameManager* gm = instance();
  if (gm && gm->NoAdsDialog) {
    // An authored dialog takes precedence over the popup. Both branches check for an open one
    // first, so repeated calls do not open it twice.
    if (!gm->NoAdsDialog->activeSelf()) gm->NoAdsDialog->SetActive(true);
    return;
  }
  // The game's dialog is the no-video popup of its popup manager.
  if (PopupOpener* popups = PopupOpener::Of(GameWorld())) {
    if (!popups->IsPopupOpen(PopupName::POPUP_NO_ADS)) popups->DoShowPopup(PopupName::POPUP_NO_ADS, 0);
    return;
  }
  eng::LogWarning("GameManager.ShowNoAds: no dialog");
}

void GameManager::ChangeDataAsset(eng::SkeletonAnimation* ani, const std::string& skeleton) {
  if (!ani) {
    eng::LogWarning("GameManager.ChangeDataAsset: no animation");
    return;
  }
  ani->SetSkeletonData(skeleton);
}
