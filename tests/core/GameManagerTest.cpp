/*
 * Runs GameManager inside a small game world and checks its save record, heart count, helpers and
 * level loading, from built-in files as well as from a level store reached over HTTP. A Game owns
 * temporary folders and a world that advances only when a test steps it; the results are read
 * through GameManager's static accessors, which answer for the current world. Levels are told
 * apart by their move count, so limitMove shows which source was used. Whatever GameManager should
 * find at start-up has to be on disk before Start runs. Downloads finish in real time, so those
 * tests step frames until an answer has come.
 */
#include <arpa/inet.h>
#include <sys/stat.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "core/GameManager.h"
#include "core/LivesHooks.h"
#include "engine/Components.h"
#include "engine/Log.h"
#include "engine/PrefStore.h"
#include "engine/Settings.h"
#include "engine/Skeleton.h"
#include "engine/World.h"
#include "tools/LevelStoreServer.h"
#include "LevelSketch.h"
#include "TestSupport.h"

namespace fs = std::filesystem;

namespace {

using test::ReadFile;
using test::TempDir;
using test::WriteFile;
using LogCapture = test::VerboseLogCapture;

const fs::path kFixtures = fs::path(BURSTWOOD_FIXTURES_DIR) / "core";

// A level file whose move count tells where it came from.
std::string LevelText(int moves) {
  // The move counts used are distinct on purpose: built-in level n has 100 + n, the store's level
  // 3 has 777, and a file that is rewritten during a test gets yet another number.
  test::LevelSketch sketch;
  sketch.moves = moves;
  return sketch.Text();
}

// One running game with its own assets and data folders.
struct Game {
  // Declared before the world, so the folders are destroyed after it and are still there while it
  // shuts down.
  TempDir assets, data;
  std::unique_ptr<eng::World> world;
  GameManager* gm = nullptr;
  std::vector<int> completed, failed;

  // With start false only the files are laid out, so a test can put a stored record in the data
  // folder before GameManager reads it.
  explicit Game(bool start = true) {
    WriteFile(assets.path / "LevelsInfo" / "LevelsInfoFile.json", R"({"listLevelType":[0,0,1,2,0]})");
    // Levels 1 to 4 exist, with 101 to 104 moves. Tests that need a level without a built-in file
    // use a higher number, such as 9 or 12.
    for (int n = 1; n <= 4; ++n) WriteFile(assets.path / "Levels" / ("Level_" + std::to_string(n) + ".json"), LevelText(100 + n));
    if (start) Start();
  }
  // Makes the world current on the calling thread. Until Start adds a GameManager, the static
  // accessors show the defaults of a new game, not the stored record.
  void NewWorld() {
    eng::WorldOptions o;
    o.assetsDir = assets.path;
    o.dataDir = data.path;
    world = std::make_unique<eng::World>(std::move(o));
    world->MakeCurrent();
  }
  void Start() {
    // Keeps a world made earlier by NewWorld, so a test can look at the state between the two
    // steps.
    if (!world) NewWorld();
    gm = world->Create("GameManager")->AddComponent<GameManager>();
    world->Step();
    // The handlers are added after the first frame, so they do not see events raised during it.
    // They hold this, so a Game has to stay at its address; its unique_ptr member and declared
    // destructor rule out copying and moving.
    GameManager::onLoadLevelOnlineCompleted().Add([this](int n) { completed.push_back(n); });
    GameManager::onLoadLevelFailed().Add([this](int n) { failed.push_back(n); });
  }
  ~Game() {
    gm = nullptr;
    // Members are destroyed in reverse order, so without this reset the two result vectors would
    // go before the world, and a handler called during its shutdown would write into dead vectors.
    world.reset();
  }
  // Runs frames until `done` holds or the real time is up (downloads take real time; the deadline
  // is generous for a slow, loaded machine).
  bool StepUntil(const std::function<bool()>& done, double seconds = 30) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    // The condition is tested before the clock, so a result that arrives with the last frame still
    // counts as success.
    while (!done()) {
      if (std::chrono::steady_clock::now() > until) return false;
      world->Step();
      // Gives the download real time to advance and keeps the loop from spinning at full load.
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
  }
  // Can be called after Start, and again to replace earlier values, because a later load uses the
  // settings as they are then.
  void UseStore(const std::string& url, const std::string& token) {
    world->settings().Set(GameManager::kLevelStoreUrlSetting, url);
    world->settings().Set(GameManager::kLevelStoreTokenSetting, token);
  }
};

struct FakeRegeneration : HeartRegeneration {
  int starts = 0, stops = 0;
  // One life takes 1800 seconds, the unit behind the expected delays in HeartCountWriteRule: two
  // missing lives give 3600.
  int PeriodSeconds() const override { return 1800; }
  void StartNewCount() override { ++starts; }
  void StopCount() override { ++stops; }
};

struct FakeNotification : LivesFullNotification {
  int cancels = 0;
  // Keeps the delay of each Schedule call in order, so a test can check both how many calls came
  // and their values.
  std::vector<double> scheduled;
  void Cancel() override { ++cancels; }
  void Schedule(double seconds) override { scheduled.push_back(seconds); }
};

}  // namespace

// ---- Save record and state ----

TEST(GameManager, FreshInstall) {
  Game game;
  EXPECT_EQ(GameManager::instance(), game.gm);
  EXPECT_EQ(GameManager::state(), GameState::Home);
  EXPECT_EQ(GameManager::targetFrameRate(), 60);
  EXPECT_EQ(GameManager::dataSave().levelMax, 1);
  EXPECT_EQ(GameManager::HeartCount(), 5);
  EXPECT_TRUE(GameManager::dataSave().isSoundOn);
  EXPECT_TRUE(GameManager::dataSave().isMusicOn);
  EXPECT_EQ(GameManager::dataSave().listLevelStars.size(), 2000u);
  EXPECT_EQ(GameManager::CurrentLevel(), 1);
  // 0 means that there was no level before; real levels start at 1.
  EXPECT_EQ(GameManager::levelBefore(), 0);
  EXPECT_EQ(GameManager::levelsInfo().TypeOf(2), LevelType::Boss);
  EXPECT_TRUE(GameManager::levelDataDict().empty());
  EXPECT_FALSE(game.world->prefs().HasKey("Data")) << "nothing is stored before the first change";
}

TEST(GameManager, CurrentLevelKeepsTheOneBefore) {
  Game game;
  GameManager::SetCurrentLevel(7);
  EXPECT_EQ(GameManager::levelBefore(), 1);
  // Setting the same level again still moves it into levelBefore: 1 to 7 leaves 1 there, 7 to 7
  // leaves 7.
  GameManager::SetCurrentLevel(7);
  EXPECT_EQ(GameManager::levelBefore(), 7);
  EXPECT_EQ(GameManager::CurrentLevel(), 7);
}

TEST(GameManager, TenStoresFlushOnceHalfASecondAfterTheLast) {
  Game game;
  const fs::path file = game.data.path / "prefs.json";
  for (int k = 0; k < 10; ++k) {
    GameManager::dataSave().rateStar = k;
    GameManager::SaveData();
    // Written to the store at once...
    EXPECT_NE(game.world->prefs().GetString("Data").find("\"rateStar\":" + std::to_string(k)), std::string::npos);
    // Each store restarts the half-second wait. Had the first one fixed the time of the flush, the
    // file could appear soon after this loop of 0.3 s.
    game.world->StepSeconds(0.03);  // ten stores within 0.3 s
  }
  EXPECT_FALSE(fs::exists(file)) << "...but not flushed yet";
  // The loop already stepped 0.03 s after the last store, so this ends 0.45 s after it, just short
  // of the flush. The next 0.1 s reaches 0.55 s, just past it.
  game.world->StepSeconds(0.5 - 0.03 - 0.05);
  EXPECT_FALSE(fs::exists(file));
  EXPECT_TRUE(game.gm->IsInvoking("SavePrefs"));
  game.world->StepSeconds(0.1);
  ASSERT_TRUE(fs::exists(file));
  EXPECT_FALSE(game.world->prefs().dirty());
  EXPECT_FALSE(game.gm->IsInvoking("SavePrefs")) << "one flush, none pending";
  // A second PrefStore on the same path reads the file itself, not the running game's copy in
  // memory.
  eng::PrefStore onDisk(file);
  EXPECT_NE(onDisk.GetString("Data").find("\"rateStar\":9"), std::string::npos);
  // Every flush replaces the file by a new one: the same file later means no second flush.
  struct stat before {};
  ASSERT_EQ(::stat(file.c_str(), &before), 0);
  game.world->StepSeconds(1.5);
  struct stat after {};
  ::stat(file.c_str(), &after);
  EXPECT_EQ(before.st_ino, after.st_ino);
}

TEST(GameManager, RecordSurvivesARestart) {
  Game game;
  GameManager::dataSave().levelMax = 6;
  GameManager::dataSave().listLevelStars[5] = 3;
  GameManager::SaveData();
  // Longer than the half-second wait, so the record is on disk before the world goes.
  game.world->StepSeconds(0.6);
  game.world.reset();  // the state goes with the game
  EXPECT_EQ(GameManager::instance(), nullptr);
  game.NewWorld();
  EXPECT_EQ(GameManager::dataSave().levelMax, 1) << "a new game starts fresh until it reads the record";

  game.Start();
  EXPECT_EQ(GameManager::dataSave().levelMax, 6);
  EXPECT_EQ(GameManager::dataSave().listLevelStars[5], 3);
  // The current level starts at levelMax. This does not count as a change of level, so levelBefore
  // stays 0.
  EXPECT_EQ(GameManager::CurrentLevel(), 6);
  EXPECT_EQ(GameManager::levelBefore(), 0);
}

TEST(GameManager, QuitFlushesTheRecord) {
  Game game;
  GameManager::dataSave().levelMax = 4;
  GameManager::SaveData();
  // No frame is stepped after SaveData, so the delayed flush cannot have run: the file can only
  // come from the quit, which also has to drop the pending flush.
  game.world->NotifyQuit();
  EXPECT_TRUE(fs::exists(game.data.path / "prefs.json"));
  EXPECT_FALSE(game.world->prefs().dirty());
  EXPECT_FALSE(game.gm->IsInvoking("SavePrefs"));
}

TEST(GameManager, CorruptRecordIsKeptAsideAndDoesNotCrash) {
  struct Case {
    const char* stored;
    int levelMax;
    int heartCount;
    int star2;
  };
  // The first two texts cannot be parsed and give a fresh record. The other two are read with
  // repairs: 17 hearts become 5, -2 become 0, and level 40 is kept although isSoundOn has the
  // wrong type.
  const Case cases[] = {
      {"{\"levelMax\": 9, \"listLevelSt", 1, 5, 0},
      {"\x01\x02\x03", 1, 5, 0},
      {R"({"levelMax": 0, "heartCount": 17, "listLevelStars": [0, 1, 3]})", 1, 5, 3},
      {R"({"levelMax": 40, "heartCount": -2, "isSoundOn": "yes"})", 40, 0, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.stored);
    // Not started yet: the damaged record must be in the file before GameManager reads it.
    Game game(false);
    {
      eng::PrefStore store(game.data.path / "prefs.json");
      store.SetString("Data", c.stored);
      ASSERT_TRUE(store.Save());
    }
    LogCapture log;
    game.Start();
    EXPECT_EQ(GameManager::dataSave().levelMax, c.levelMax);
    EXPECT_EQ(GameManager::HeartCount(), c.heartCount);
    EXPECT_EQ(GameManager::dataSave().listLevelStars.size(), 2000u);
    EXPECT_EQ(GameManager::dataSave().listLevelStars[2], c.star2);
    // The backup is the stored text itself, character for character, and it is made for a repaired
    // record as well as for an unreadable one.
    EXPECT_EQ(game.world->prefs().GetString(GameManager::kSaveBackupKey), c.stored);
    EXPECT_TRUE(log.Contains(GameManager::kSaveBackupKey));
    // The backup reaches the disk with the next store.
    GameManager::SaveData();
    game.world->StepSeconds(0.6);
    EXPECT_EQ(eng::PrefStore(game.data.path / "prefs.json").GetString(GameManager::kSaveBackupKey), c.stored);
  }
}

// A record the game cannot read is not a broken one: the player is told, plays on from a fresh
// record, and the file keeps whatever progress it holds.
TEST(GameManager, AnUnreadableRecordIsToldAndNeverSavedOver) {
  Game game(false);
  const fs::path file = game.data.path / "prefs.json";
  // A directory under the record's name exists but cannot be read or replaced as a file, whatever
  // rights the test runs with.
  fs::create_directory(file);  // something that exists but is no record
  LogCapture log;
  game.Start();
  EXPECT_TRUE(log.Contains("Progress not saved")) << "the player is told";
  EXPECT_EQ(GameManager::dataSave().levelMax, 1);
  GameManager::dataSave().levelMax = 7;
  GameManager::SaveData();
  game.world->StepSeconds(0.6);
  EXPECT_TRUE(fs::is_directory(file));
  // Nor may the unreadable entry be moved aside under another name.
  EXPECT_FALSE(fs::exists(game.data.path / "prefs.json.bad"));
}

TEST(GameManager, HeartCountWriteRule) {
  struct Case {
    int stored;
    int written;
    int expectStored;
    int starts, stops;
    std::vector<double> scheduled;
    int changed;  // OnHeartChanged calls
  };
  // The count starts anew only on leaving a full stock of 5, and stops when 5 or more is written.
  // The delay is (5 - written) * 1800 and uses the written value even when it is refused: -1 gives
  // six periods although 3 stays stored. Writing 0 over 0 still stores and raises the event, since
  // equal values are not filtered out.
  const Case cases[] = {
      {5, 4, 4, 1, 0, {1800}, 1},           // a life spent from a full stock starts the regeneration
      {4, 3, 3, 0, 0, {3600}, 1},           // rescheduled after two periods
      {5, 6, 5, 0, 1, {}, 0},               // a life returned on a full stock changes nothing
      {3, -1, 3, 0, 0, {1800 * 6.0}, 0},    // below 0 is not stored
      {4, 5, 5, 0, 1, {}, 1},               // full again: regeneration stopped
      {0, 0, 0, 0, 0, {1800 * 5.0}, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.stored) + " -> " + std::to_string(c.written));
    Game game;
    FakeRegeneration regen;
    FakeNotification note;
    HeartRegeneration::Register(game.world.get(), &regen);
    LivesFullNotification::Register(game.world.get(), &note);
    // Set directly in the record, past SetHeartCount, so preparing the case triggers no hook,
    // event or store.
    GameManager::dataSave().heartCount = c.stored;
    int changed = 0;
    GameManager::OnHeartChanged().Add([&] { ++changed; });
    GameManager::SetHeartCount(c.written);
    EXPECT_EQ(GameManager::HeartCount(), c.expectStored);
    EXPECT_EQ(regen.starts, c.starts);
    EXPECT_EQ(regen.stops, c.stops);
    EXPECT_EQ(note.scheduled, c.scheduled);
    // The old notification is cancelled once for each write, also when the written value is
    // refused or nothing new is scheduled.
    EXPECT_EQ(note.cancels, 1);
    EXPECT_EQ(changed, c.changed);
    // A fresh game has no Data key, so finding one shows that this write saved the record.
    EXPECT_EQ(game.world->prefs().HasKey("Data"), c.changed > 0) << "stored exactly when the count was stored";
    // The fakes are locals declared after game and are destroyed before it, so the world must not
    // keep their addresses.
    HeartRegeneration::Unregister(game.world.get(), &regen);
    LivesFullNotification::Unregister(game.world.get(), &note);
  }
}

TEST(GameManager, HeartCountWithoutLivesCounterStillKeepsBounds) {
  Game game;
  // No regeneration and no notification is registered here, so SetHeartCount has to work without
  // either. 9 leaves a full 5, and -3 leaves the 2 written before it.
  GameManager::SetHeartCount(9);
  EXPECT_EQ(GameManager::HeartCount(), 5);
  GameManager::SetHeartCount(2);
  EXPECT_EQ(GameManager::HeartCount(), 2);
  GameManager::SetHeartCount(-3);
  EXPECT_EQ(GameManager::HeartCount(), 2);
}

TEST(GameManager, SetNativeSize) {
  Game game;
  auto* img = game.world->Create("img")->AddComponent<eng::Image>();
  struct Case {
    float w, h;
    eng::Vec2 expect;
  };
  // -1 asks for that side to be worked out from the native shape, here 300 by 150: height 100
  // gives width 100 * 300 / 150 = 200. Two given sides are used as they are, even if that distorts
  // the picture, and -1 twice gives the native size.
  const Case cases[] = {{-1, 100, {200, 100}}, {600, -1, {600, 300}}, {50, 60, {50, 60}}, {-1, -1, {300, 150}}};
  for (const auto& c : cases) {
    // Reset each time, so the result of the previous case cannot pass for this one.
    img->size = {1, 1};
    GameManager::SetNativeSize(img, eng::Vec2{300, 150}, c.w, c.h);
    EXPECT_FLOAT_EQ(img->size.x, c.expect.x);
    EXPECT_FLOAT_EQ(img->size.y, c.expect.y);
  }
  // The overload without a native size asks this hook for it, so the hook has to be set before the
  // call.
  GameManager::spriteNativeSize() = [](const std::string&) { return eng::Vec2{300, 150}; };
  GameManager::SetNativeSize(img, -1, 100);
  EXPECT_FLOAT_EQ(img->size.x, 200);
}

TEST(GameManager, ShowNoAdsActivatesTheDialogOnce) {
  Game game;
  GameManager::ShowNoAds();  // no dialog: nothing happens
  auto* dialog = game.world->Create("NoAdsDialog");
  dialog->SetActive(false);
  game.gm->NoAdsDialog = dialog;
  GameManager::ShowNoAds();
  EXPECT_TRUE(dialog->activeSelf());
  // A second call must leave the open dialog open, not toggle it.
  GameManager::ShowNoAds();
  EXPECT_TRUE(dialog->activeSelf());
}

TEST(GameManager, ChangeDataAssetReplacesWhatTheAnimationShows) {
  Game game;
  auto* ani = game.world->Create("icon")->AddComponent<eng::SkeletonAnimation>();
  // A clip has to be playing first, otherwise the empty track after the change would prove
  // nothing.
  ani->SetAnimation(0, "idle", true);
  ASSERT_NE(ani->GetCurrent(0), nullptr);
  GameManager::ChangeDataAsset(ani, "target_icon");
  EXPECT_EQ(ani->dataName, "target_icon");
  EXPECT_EQ(ani->GetCurrent(0), nullptr) << "the old clips are gone with the old data";
  GameManager::ChangeDataAsset(nullptr, "x");  // logs, does nothing
}

// ---- Built-in levels ----

TEST(GameManagerLevels, BuiltInLevelIsReadOnce) {
  Game game;
  GameManager::SetCurrentLevel(2);
  GameManager::LoadLevelOnline();  // no level store set up: built-in file, nothing sent
  ASSERT_EQ(game.completed, (std::vector<int>{2}));
  ASSERT_TRUE(GameManager::levelDataDict().count(2));
  EXPECT_EQ(GameManager::levelDataDict()[2].limitMove, 102);
  // Changing the file after the first load separates the cache from the source: a second read
  // would give 55 moves.
  WriteFile(game.assets.path / "Levels" / "Level_2.json", LevelText(55));
  GameManager::LoadLevelOffline();
  // A level served from the cache raises the completion event again, so callers can wait for it in
  // either case.
  EXPECT_EQ(game.completed, (std::vector<int>{2, 2}));
  EXPECT_EQ(GameManager::levelDataDict()[2].limitMove, 102) << "the cache is used, not the file";
}

TEST(GameManagerLevels, MissingOrBrokenBuiltInFileFails) {
  Game game;
  WriteFile(game.assets.path / "Levels" / "Level_3.json", ReadFile(kFixtures / "bad_levels" / "stars_two.json"));
  // Level 3 has a file that is refused, level 9 has no file; both must end in the failure event
  // and leave no cache entry.
  for (int n : {3, 9}) {
    SCOPED_TRACE(n);
    GameManager::SetCurrentLevel(n);
    LogCapture log;
    GameManager::LoadLevelOffline();
    EXPECT_EQ(game.failed.back(), n);
    EXPECT_FALSE(GameManager::levelDataDict().count(n)) << "nothing half-parsed is cached";
    EXPECT_FALSE(log.lines.empty());
  }
  EXPECT_TRUE(game.completed.empty());
  // A later attempt reads the source again.
  WriteFile(game.assets.path / "Levels" / "Level_3.json", LevelText(33));
  GameManager::SetCurrentLevel(3);
  GameManager::LoadLevelOffline();
  // A failure is not remembered, so the same level loads once its file is good.
  EXPECT_EQ(game.completed, (std::vector<int>{3}));
}

TEST(GameManagerLevels, LevelButtonGroupShownReadsTheBuiltInFile) {
  Game game;
  TempDir store;
  LevelStoreServer server({store.path, "tok"});
  ASSERT_TRUE(server.Start());
  // The store is running and fully set up, so zero requests show that the hook below kept the load
  // local.
  game.UseStore(server.url(), "tok");
  GameManager::isLevelButtonGroupActive() = [] { return true; };
  GameManager::LoadLevelOnline();
  EXPECT_EQ(game.completed, (std::vector<int>{1}));
  EXPECT_EQ(server.requestCount(), 0);
}

// ---- The level store ----

struct StoreGame : Game {
  TempDir storeDir;
  std::unique_ptr<LevelStoreServer> server;
  // The token is what the game sends. The server expects a fixed one, so passing a different value
  // makes it refuse the request.
  StoreGame(const std::string& token = "secret-token-1234") {
    // Level 3 exists in both places: 777 moves means the store's file, 103 the built-in one.
    WriteFile(storeDir.path / "Level_3.json", LevelText(777));
    server = std::make_unique<LevelStoreServer>(LevelStoreServer::Options{storeDir.path, "secret-token-1234"});
    // EXPECT, because the ASSERT macros return from the function and cannot be used in a
    // constructor.
    EXPECT_TRUE(server->Start());
    UseStore(server->url(), token);
    GameManager::SetCurrentLevel(3);
    // Far above a local answer even on a loaded machine; the time-out case sets its own.
    GameManager::downloadTimeoutSeconds() = 5;
  }
  bool Load() {
    // Counted before the load starts, because a cached or built-in level can complete inside
    // LoadLevelOnline itself, before any frame is stepped.
    const std::size_t before = completed.size() + failed.size();
    GameManager::LoadLevelOnline();
    return StepUntil([&] { return completed.size() + failed.size() > before; });
  }
};

TEST(GameManagerStore, DownloadsTheOnlineFileOncePerRun) {
  StoreGame game;
  ASSERT_TRUE(game.Load());
  EXPECT_EQ(game.completed, (std::vector<int>{3}));
  EXPECT_EQ(GameManager::levelDataDict()[3].limitMove, 777);
  auto seen = game.server->requests();
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_EQ(seen[0].method, "GET");
  EXPECT_EQ(seen[0].path, "/2/files/download");
  EXPECT_TRUE(seen[0].authorized);
  // The file is named in this header argument, while the request path is the same for each level.
  EXPECT_EQ(seen[0].apiArg, R"({"path":"/Level_3.json"})");
  EXPECT_EQ(seen[0].contentType, "text/plain; charset=utf-8");

  // A changed online file is not seen again in the same run.
  WriteFile(game.storeDir.path / "Level_3.json", LevelText(888));
  ASSERT_TRUE(game.Load());
  EXPECT_EQ(GameManager::levelDataDict()[3].limitMove, 777);
  // Still one request: the second load completed from the cache.
  EXPECT_EQ(game.server->requestCount(), 1);
}

TEST(GameManagerStore, RefusalsAndFailuresFallBackToTheBuiltInFile) {
  struct Case {
    const char* what;
    LevelStoreServer::Mode mode;
    const char* token;
  };
  // However the store fails, the player must get the built-in level: each case ends in a
  // completion with 103 moves, not in a failure event.
  const Case cases[] = {
      {"wrong token", LevelStoreServer::Mode::Normal, "wrong-token"},
      {"401", LevelStoreServer::Mode::Unauthorized, "secret-token-1234"},
      {"409", LevelStoreServer::Mode::Conflict, "secret-token-1234"},
      {"500", LevelStoreServer::Mode::ServerError, "secret-token-1234"},
      {"time-out", LevelStoreServer::Mode::Slow, "secret-token-1234"},
      {"broken body", LevelStoreServer::Mode::BrokenBody, "secret-token-1234"},
      {"store down", LevelStoreServer::Mode::Normal, "secret-token-1234"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    StoreGame game(c.token);
    if (std::string(c.what) == "store down") game.server->Stop();
    game.server->SetMode(c.mode);
    // The answer takes 3 s, so a limit of 0.5 s is sure to run out first.
    if (c.mode == LevelStoreServer::Mode::Slow) GameManager::downloadTimeoutSeconds() = 0.5;
    game.server->SetSlowSeconds(3);
    LogCapture log;
    ASSERT_TRUE(game.Load());
    EXPECT_EQ(game.completed, (std::vector<int>{3}));
    EXPECT_EQ(GameManager::levelDataDict()[3].limitMove, 103) << "the built-in file";
    // The count is checked only where the store can answer in time. There it must be exactly one,
    // so a refused download is not tried again.
    const bool reached = c.mode != LevelStoreServer::Mode::Slow && std::string(c.what) != "store down";
    if (reached) {
      EXPECT_EQ(game.server->requestCount(), 1);
    }
    // Looks for the start of the server's token, so a log line that prints only that first part
    // fails too.
    for (const auto& line : log.lines) EXPECT_EQ(line.find("secret-token"), std::string::npos) << line;
  }
}

TEST(GameManagerStore, MissingEverywhereFails) {
  StoreGame game;
  GameManager::SetCurrentLevel(12);  // neither online nor built in
  ASSERT_TRUE(game.Load());
  // One failure event, raised after both the store and the built-in file came up empty.
  EXPECT_EQ(game.failed, (std::vector<int>{12}));
  EXPECT_FALSE(GameManager::levelDataDict().count(12));
}

TEST(GameManagerStore, ACompletionBelongsToTheLevelItWasStartedFor) {
  StoreGame game;
  game.server->SetMode(LevelStoreServer::Mode::Slow);
  // Slow enough for the player to move on, yet well within the 5 s limit, so level 3's download
  // does succeed.
  game.server->SetSlowSeconds(0.2);
  GameManager::downloadTimeoutSeconds() = 5;
  GameManager::LoadLevelOnline();  // level 3, slow
  GameManager::SetCurrentLevel(4);  // the player moved on before it arrived
  GameManager::LoadLevelOnline();  // level 4: not online (409), so built in
  // Waits for both cache entries, not for two events, because level 3 must not raise one.
  ASSERT_TRUE(game.StepUntil([] { return GameManager::levelDataDict().count(3) && GameManager::levelDataDict().count(4); }));
  EXPECT_EQ(game.completed, (std::vector<int>{4})) << "level 3's late completion must not pass for level 4's";
  // The late level is still cached, so the download is not wasted if the player goes back to it.
  EXPECT_EQ(GameManager::levelDataDict()[3].limitMove, 777);
  EXPECT_EQ(GameManager::levelDataDict()[4].limitMove, 104);
}

TEST(GameManagerStore, WithoutSettingsNothingIsSent) {
  struct Case {
    const char* url;
    const char* token;
  };
  // The first two cases each lack one setting. The third has both, but plain http to another host
  // is not used, while HeadersAreSentInOrder shows it working for this machine.
  const Case cases[] = {{"", "tok"}, {"URL", ""}, {"http://example.com", "tok"}};
  for (const auto& c : cases) {
    StoreGame game;
    const std::string url = std::string(c.url) == "URL" ? game.server->url() : c.url;
    game.UseStore(url, c.token);
    SCOPED_TRACE(url + " / " + c.token);
    GameManager::LoadLevelOnline();
    // Checked without stepping a frame: the built-in file is read inside the call.
    EXPECT_EQ(game.completed, (std::vector<int>{3}));
    EXPECT_EQ(GameManager::levelDataDict()[3].limitMove, 103);
    EXPECT_EQ(game.server->requestCount(), 0);
  }
}

TEST(GameManagerStore, GameGoingAwayMidDownloadIsSafe) {
  StoreGame game;
  game.server->SetMode(LevelStoreServer::Mode::Slow);
  game.server->SetSlowSeconds(0.3);
  GameManager::downloadTimeoutSeconds() = 5;
  GameManager::LoadLevelOnline();
  game.world->StepFrames(3);
  // The world goes after three frames, while the answer is still due 0.3 s after the request.
  // Whatever ends the download later must not reach the destroyed game.
  game.world.reset();
  EXPECT_TRUE(game.completed.empty());
  EXPECT_EQ(GameManager::instance(), nullptr);
}

// The request carries its three headers in this order (an ordinary server forgets the order).
TEST(GameManagerStore, HeadersAreSentInOrder) {
  Game game;
  int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  // Zeroed, so the port is 0 and the system picks a free one on bind; getsockname then reports
  // which. A fixed port could clash with another test run.
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
  ::listen(fd, 1);
  socklen_t len = sizeof addr;
  ::getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len);
  const int port = ntohs(addr.sin_port);
  std::string raw;
  const std::string body = LevelText(321);
  // Answers a single request on its own thread, because accept and recv block while the main
  // thread has to go on stepping frames.
  std::thread serve([&] {
    int c = ::accept(fd, nullptr, nullptr);
    char buf[4096];
    // One recv may bring only part of the request, so reading goes on until the blank line that
    // ends the headers.
    while (raw.find("\r\n\r\n") == std::string::npos) {
      ssize_t n = ::recv(c, buf, sizeof buf, 0);
      if (n <= 0) break;
      raw.append(buf, static_cast<std::size_t>(n));
    }
    const std::string reply = "HTTP/1.1 200 OK\r\nContent-Length: " + std::to_string(body.size()) +
                              "\r\nConnection: close\r\n\r\n" + body;
    ::send(c, reply.data(), reply.size(), MSG_NOSIGNAL);
    ::close(c);
  });
  // The address ends in a slash on purpose: the request line checked below must still have a
  // single one before the path.
  game.UseStore("http://127.0.0.1:" + std::to_string(port) + "/", "tok-42");
  GameManager::SetCurrentLevel(2);
  GameManager::LoadLevelOnline();
  const bool done = game.StepUntil([&] { return !game.completed.empty(); });
  // Joined before raw is read, since the thread writes to it, and before any ASSERT, since
  // returning with a joinable std::thread ends the program.
  serve.join();
  ::close(fd);
  ASSERT_TRUE(done);
  EXPECT_EQ(GameManager::levelDataDict()[2].limitMove, 321);
  EXPECT_EQ(raw.rfind("GET /2/files/download HTTP/1.1\r\n", 0), 0u) << raw;
  // Each pattern includes the line breaks on both sides, so it matches a whole header line and not
  // part of a longer one. The positions found then give the order.
  const auto a = raw.find("\r\nAuthorization: Bearer tok-42\r\n");
  const auto b = raw.find("\r\nContent-Type: text/plain; charset=utf-8\r\n");
  const auto c = raw.find("\r\nDropbox-API-Arg: {\"path\":\"/Level_2.json\"}\r\n");
  ASSERT_NE(a, std::string::npos) << raw;
  ASSERT_NE(b, std::string::npos) << raw;
  ASSERT_NE(c, std::string::npos) << raw;
  EXPECT_LT(a, b);
  EXPECT_LT(b, c);
}

// Each running game has its own GameManager state, also side by side on two threads.
TEST(GameManager, GamesOnTwoThreadsDoNotShareState) {
  auto play = [](int levelMax, int level, int* seenMax, int* seenMoves) {
    Game game(false);
    {
      eng::PrefStore store(game.data.path / "prefs.json");
      store.SetString("Data", "{\"levelMax\": " + std::to_string(levelMax) + "}");
      store.Save();
    }
    // Replaces the built-in file, so each thread expects its own number: level 2 gives 20 moves,
    // level 3 gives 30.
    WriteFile(game.assets.path / "Levels" / ("Level_" + std::to_string(level) + ".json"), LevelText(level * 10));
    game.Start();
    // Many rounds make the two threads overlap, so state shared between them would have a chance
    // to show up as the other's level or record.
    for (int k = 0; k < 200; ++k) {
      GameManager::SetCurrentLevel(level);
      GameManager::LoadLevelOffline();
      game.world->Step();
    }
    *seenMax = GameManager::dataSave().levelMax;
    *seenMoves = GameManager::levelDataDict().size() == 1 ? GameManager::levelDataDict().begin()->second.limitMove : -1;
  };
  int maxA = 0, maxB = 0, movesA = 0, movesB = 0;
  std::thread a(play, 5, 2, &maxA, &movesA);
  std::thread b(play, 9, 3, &maxB, &movesB);
  a.join();
  b.join();
  // The threads only hand back numbers; they are compared here, after both joins have made the
  // writes visible. A cache holding any level but the thread's own would have given -1 moves.
  EXPECT_EQ(maxA, 5);
  EXPECT_EQ(maxB, 9);
  EXPECT_EQ(movesA, 20);
  EXPECT_EQ(movesB, 30);
  EXPECT_EQ(GameManager::instance(), nullptr) << "this thread has no game";
}
