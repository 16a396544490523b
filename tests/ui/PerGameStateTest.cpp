// Everything of one running game lives in its World: games side by side on threads reach only
// their own objects and state, and a new world is a new game.
#include <gtest/gtest.h>

#include <functional>
#include <latch>
#include <string>
#include <thread>
#include <type_traits>
#include <vector>

#include "GameHarness.h"
#include "TestSupport.h"
#include "core/AdsService.h"
#include "core/AnalyticsEvents.h"
#include "core/LivesHooks.h"
#include "core/PopupOpener.h"
#include "core/SoundOutput.h"
#include "engine/PrefStore.h"
#include "services/ServiceHub.h"
#include "services/VideoAds.h"
#include "ui/HeartBar.h"
#include "ui/LevelButton.h"
#include "ui/PlayScreen.h"
#include "ui/PopupWin.h"
#include "ui/SelectLevelControl.h"
#include "ui/SoundManager.h"
#include "ui/TimeCounter.h"
#include "ui/UiTrace.h"

namespace {

// One object the game reaches from anywhere, and the world that owns it.
struct Found {
  const void* object = nullptr;
  const eng::World* owner = nullptr;
};

template <class T>
Found Find(T* object) {
  const eng::Component* c = nullptr;
  if constexpr (std::is_base_of_v<eng::Component, T>) c = object;
  else c = dynamic_cast<const eng::Component*>(object);  // an interface a behaviour implements
  return {object, c ? &c->world() : nullptr};
}

template <class T>
Found InstanceOf() {
  return Find(T::instance());
}

const eng::World* Current() { return eng::World::current(); }

struct Reach {
  const char* name;
  Found (*find)();
};

const Reach kPerGame[] = {
    {"GameManager", &InstanceOf<GameManager>},
    {"GameplayControl", &InstanceOf<GameplayControl>},
    {"SoundManager", &InstanceOf<SoundManager>},
    {"WindowManager", &InstanceOf<WindowManager>},
    {"PopupManager", &InstanceOf<PopupManager>},
    {"SelectLevelControl", &InstanceOf<SelectLevelControl>},
    {"PlayScreen", &InstanceOf<PlayScreen>},
    {"HeartBar", &InstanceOf<HeartBar>},
    {"TimeCounter", &InstanceOf<TimeCounter>},
    {"VideoAds", &InstanceOf<VideoAds>},
    {"service hub", [] { return Find(ServiceHub::Instance()); }},
    {"advertising", [] { return Find(AdsService::Of(Current())); }},
    {"analytics", [] { return Find(AnalyticsEvents::Of(Current())); }},
    {"lives regeneration", [] { return Find(HeartRegeneration::Of(Current())); }},
    {"lives notification", [] { return Find(LivesFullNotification::Of(Current())); }},
    {"sound output", [] { return Find(SoundOutput::Of(Current())); }},
    {"popup opener", [] { return Find(PopupOpener::Of(Current())); }},
};

std::vector<Found> ReachAll() {
  std::vector<Found> found;
  for (const Reach& r : kPerGame) found.push_back(r.find());
  return found;
}

// What one game saw, read on its own thread.
struct Seen {
  bool reachedMap = false, started = false;
  const eng::World* world = nullptr;
  std::vector<Found> before, after;  // every object, as both games start and after they ran together
  int levelMax = 0, currentLevel = 0;
  GameState state = GameState::Home;
  bool levelPopupOpen = false;
};

// A player whose record opens levels up to `levelMax` opens that level's popup on the map; one of
// the two players then plays the level while the other stays on the map, both at the same time.
void Play(int levelMax, bool startLevel, std::latch& bothReady, std::latch& bothDone, Seen& seen) {
  test::TempDir data("pergame");
  {
    eng::PrefStore store(data.path / "prefs.json");
    store.SetString("Data", "{\"levelMax\": " + std::to_string(levelMax) + "}");
    store.Save();
  }
  eng::WorldOptions o;
  o.dataDir = data.path;
  o.seed = static_cast<std::uint64_t>(levelMax);
  GameHarness g(std::move(o));
  seen.world = &g.world;
  // The map, then the popup of the player's highest level.
  seen.reachedMap = g.StepUntil([&] { return g.WindowShown(GameWindow::GW_SELECT_LEVEL); });
  SelectLevelControl* map = SelectLevelControl::instance();
  if (LevelButton* button = map ? map->FindButton(levelMax) : nullptr) button->OnClick();
  seen.reachedMap = seen.reachedMap && g.StepUntil([&] { return g.PopupReady(PopupName::POPUP_LEVEL, "Board/bPlay"); });
  seen.before = ReachAll();
  bothReady.arrive_and_wait();
  seen.started = !startLevel || g.StartLevel();
  g.world.StepSeconds(2);
  seen.after = ReachAll();
  seen.levelMax = GameManager::dataSave().levelMax;
  seen.currentLevel = GameManager::CurrentLevel();
  seen.state = GameManager::state();
  seen.levelPopupOpen = PopupManager::IsOpen(PopupName::POPUP_LEVEL);
  bothDone.arrive_and_wait();  // neither game goes away before both have looked
}

TEST(PerGame, GamesOnTwoThreadsShareNothing) {
  std::latch ready(2), done(2);
  Seen a, b;
  std::thread ta(Play, 4, true, std::ref(ready), std::ref(done), std::ref(a));
  std::thread tb(Play, 9, false, std::ref(ready), std::ref(done), std::ref(b));
  ta.join();
  tb.join();
  ASSERT_TRUE(a.reachedMap && b.reachedMap);
  ASSERT_TRUE(a.started);
  for (std::size_t i = 0; i < std::size(kPerGame); ++i) {
    SCOPED_TRACE(kPerGame[i].name);
    for (const Seen* s : {&a, &b}) {
      EXPECT_NE(s->before[i].object, nullptr);
      EXPECT_EQ(s->before[i].owner, s->world) << "owned by the game that reached it";
      EXPECT_EQ(s->after[i].object, s->before[i].object) << "the other game's frames changed nothing";
    }
    EXPECT_NE(a.before[i].object, b.before[i].object);
  }
  EXPECT_EQ(a.levelMax, 4);
  EXPECT_EQ(b.levelMax, 9);
  EXPECT_EQ(a.currentLevel, 4);
  EXPECT_EQ(b.currentLevel, 9);
  EXPECT_EQ(a.state, GameState::Playing);
  EXPECT_EQ(b.state, GameState::Map);
  EXPECT_FALSE(a.levelPopupOpen);
  EXPECT_TRUE(b.levelPopupOpen);
  EXPECT_EQ(eng::World::current(), nullptr) << "this thread runs no game";
}

// The state belongs to the world, not to the thread: two games on one thread, each made current
// in turn, each reach only their own.
TEST(PerGame, TwoGamesOnOneThreadReachTheirOwn) {
  GameHarness a, b;
  for (GameHarness* g : {&a, &b}) {
    g->world.MakeCurrent();
    ASSERT_TRUE(g->StepUntil([&] { return g->WindowShown(GameWindow::GW_SELECT_LEVEL); }));
  }
  for (GameHarness* g : {&a, &b}) {
    g->world.MakeCurrent();
    for (std::size_t i = 0; i < std::size(kPerGame); ++i) {
      const Found f = kPerGame[i].find();
      EXPECT_NE(f.object, nullptr) << kPerGame[i].name;
      EXPECT_EQ(f.owner, &g->world) << kPerGame[i].name;
    }
  }
}

TEST(PerGame, NothingOfAFinishedGameIsReachedByTheNextOne) {
  {
    GameHarness g;
    ASSERT_TRUE(g.ReachLevelPopup());
    for (const Reach& r : kPerGame) EXPECT_NE(r.find().object, nullptr) << r.name;
  }
  eng::World next;
  for (const Reach& r : kPerGame) EXPECT_EQ(r.find().object, nullptr) << r.name;
}

// A game with its state (GameManager) and nothing else.
struct BareGame {
  eng::World world;
  BareGame() { world.Create("GameManager")->AddComponent<GameManager>(); }
};

TEST(PerGame, AFreshWorldStartsFromAFreshState) {
  struct Case {
    const char* what;
    void (*leave)();  // what the first game leaves behind
    bool (*fresh)();  // the next game knows nothing of it
  };
  const Case cases[] = {
      {"game state", [] { GameManager::state() = GameState::Playing; },
       [] { return GameManager::state() == GameState::Home; }},
      {"save record", [] { GameManager::dataSave().levelMax = 7; },
       [] { return GameManager::dataSave().levelMax == 1; }},
      {"level cache", [] { GameManager::levelDataDict()[3] = LevelDataModule{}; },
       [] { return GameManager::levelDataDict().empty(); }},
      {"current level", [] { GameManager::SetCurrentLevel(4); },
       [] { return GameManager::CurrentLevel() == 1 && GameManager::levelBefore() == 0; }},
      {"new level effect", [] { GameManager::showNewLevelEffect() = true; },
       [] { return !GameManager::showNewLevelEffect(); }},
      {"listeners", [] { GameManager::OnHeartChanged().Add([] {}); GameManager::onLoadLevelFailed().Add([](int) {}); },
       [] { return GameManager::OnHeartChanged().Empty() && GameManager::onLoadLevelFailed().Empty(); }},
      {"download time-out", [] { GameManager::downloadTimeoutSeconds() = 0.5; },
       [] { return GameManager::downloadTimeoutSeconds() == GameManager::kDownloadTimeoutSeconds; }},
      {"screen trace", [] { SetUiTraceSink([](const std::string&) {}); }, [] { return !UiTraceEnabled(); }},
      // A win recorded in the last game must not stop this one's win from giving its life back.
      {"recorded win", [] { PopupWin::RecordWin(2, 1); },
       [] {
         GameManager::dataSave().heartCount = 3;
         PopupWin::RecordWin(2, 1);
         return GameManager::HeartCount() == 4;
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    {
      BareGame first;
      c.leave();
      first.world.Step();
    }
    BareGame next;
    EXPECT_TRUE(c.fresh());
  }
}

}  // namespace
