// Window switches behind the fade, the map camera's taps, drags and limits, and the sound
// switches, on the whole game scene run headless.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <set>

#include <unistd.h>

#include "GameHarness.h"
#include "blocks/BoosterControl.h"
#include "blocks/BoosterItem.h"
#include "engine/Audio.h"
#include "engine/Components.h"
#include "engine/Input.h"
#include "engine/Pool.h"
#include "ui/CameraDrag.h"
#include "ui/HomeControl.h"
#include "ui/LevelButton.h"
#include "ui/LoadingControl.h"
#include "ui/MapGiftBox.h"
#include "ui/PopupRewardedBooster.h"
#include "ui/SelectLevelControl.h"
#include "ui/SoundManager.h"

namespace {

int Count(const std::vector<std::string>& v, const std::string& s) {
  return static_cast<int>(std::count(v.begin(), v.end(), s));
}

TEST(WindowSwitch, FadesOutSwitchesAtTheQuarterAndClearsAtTheEnd) {
  GameHarness g;
  g.world.StepFrames(2);
  ASSERT_TRUE(g.WindowShown(GameWindow::GW_HOME));
  auto& played = g.world.audio().soundsPlayed;
  EXPECT_EQ(Count(played, "S_LOADING_OUT"), 0);  // the start-up switch has no fade and no sound
  // A pooled object out before the switch from home stays out: only leaving play clears pools.
  ASSERT_NE(g.world.pool().Spawn("MapPathDot", {0, 0, 0}), nullptr);
  WindowManager* wm = WindowManager::instance();
  wm->DoOpenWindow(GameWindow::GW_SELECT_LEVEL, 2);
  EXPECT_EQ(Count(played, "S_LOADING_OUT"), 1);
  g.world.StepSeconds(0.4);
  EXPECT_TRUE(g.WindowShown(GameWindow::GW_HOME));
  EXPECT_TRUE(wm->switching());
  g.world.StepSeconds(0.2);
  EXPECT_TRUE(g.WindowShown(GameWindow::GW_SELECT_LEVEL));
  EXPECT_FALSE(wm->Find(GameWindow::GW_HOME)->windowObject->activeSelf());
  EXPECT_TRUE(wm->switching());  // the backdrop holds while the new window settles
  g.world.StepSeconds(1.5);
  EXPECT_FALSE(wm->switching());
  EXPECT_EQ(g.world.pool().SpawnedCount(), 1);
  EXPECT_EQ(Count(played, "S_LOADING_OUT"), 1);
}

TEST(WindowSwitch, LeavingPlayForTheMapClearsThePools) {
  GameHarness g;
  ASSERT_TRUE(g.ReachLevelPopup());
  ASSERT_TRUE(g.StartLevel());
  ASSERT_GT(g.world.pool().SpawnedCount(), 0);  // the level's blocks
  WindowManager::OpenWindow(GameWindow::GW_SELECT_LEVEL, 2);
  ASSERT_TRUE(g.StepUntil([&] { return g.WindowShown(GameWindow::GW_SELECT_LEVEL); }, 2));
  EXPECT_EQ(g.world.pool().SpawnedCount(), 0);
  EXPECT_FALSE(g.scene.playWindow->activeSelf());
}

TEST(WindowSwitch, ASecondSwitchDuringTheFirstLeavesTheLastWindowShown) {
  GameHarness g;
  g.world.StepFrames(2);
  WindowManager::OpenWindow(GameWindow::GW_PLAY, 2);
  g.world.StepSeconds(0.2);
  WindowManager::OpenWindow(GameWindow::GW_SELECT_LEVEL, 2);
  g.world.StepSeconds(3);
  EXPECT_TRUE(g.WindowShown(GameWindow::GW_SELECT_LEVEL));
  EXPECT_FALSE(g.scene.playWindow->activeSelf());
  EXPECT_FALSE(WindowManager::instance()->switching());
}

// The map's camera, driven by pointer events as the window would feed them.
class MapCamera : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(g.ReachLevelPopup());
    PopupManager::HidePopup(PopupName::POPUP_LEVEL, 0);
    g.world.StepFrames(3);
    map = SelectLevelControl::instance();
    drag = map->cameraDrag;
  }
  eng::Vec2 ScreenOf(int level) {
    return g.world.camera.WorldToScreen(map->FindButton(level)->gameObject->position().xy());
  }
  void Press(eng::Vec2 at) {
    g.world.input().PointerDown(at);
    g.world.Step();
  }
  void Move(eng::Vec2 to, int frames = 1) {
    for (int i = 0; i < frames; ++i) {
      g.world.input().PointerMove(to);
      g.world.Step();
    }
  }
  void Release(eng::Vec2 at) {
    g.world.input().PointerUp(at);
    g.world.Step();
  }
  GameHarness g;
  SelectLevelControl* map = nullptr;
  CameraDrag* drag = nullptr;
};

TEST_F(MapCamera, AShortPressOnAnOpenLevelIsATap) {
  const eng::Vec2 at = ScreenOf(1);
  Press(at);
  Move(at + eng::Vec2(6, 8), 2);  // a finger never stays quite still
  Release(at + eng::Vec2(6, 8));
  ASSERT_TRUE(g.StepUntil([&] { return PopupManager::IsOpen(PopupName::POPUP_LEVEL); }, 1));
  EXPECT_EQ(GameManager::CurrentLevel(), 1);
}

TEST_F(MapCamera, ASwipeLongerThanTwentyPixelsNeverOpensALevel) {
  const eng::Vec2 at = ScreenOf(1);
  const eng::Vec2 start = at + eng::Vec2(0, -120);  // beside the button, so the drag moves the map
  Press(start);
  Move(start + eng::Vec2(0, 60), 3);
  Move(at, 3);
  Release(at);  // ends on the button
  g.world.StepSeconds(1);
  EXPECT_FALSE(PopupManager::IsOpen(PopupName::POPUP_LEVEL));
}

TEST_F(MapCamera, ScrollingStaysBetweenItsLimitsAndIsPulledBackAboveTheSoftLimit) {
  GameManager::dataSave().levelMax = 120;  // the soft limit far up: the hard one bounds the drag
  map->InitLevelButtonGroup();
  const float lo = drag->Lo(), hi = drag->Hi();
  ASSERT_LT(lo, hi);
  // Dragging the map down (finger moving down) scrolls up; far more than the map is long.
  eng::Vec2 p{60, 1100};  // the left edge: no level button under the finger
  Press(p);
  for (int i = 0; i < 200; ++i) {
    p.y = 1100 - static_cast<float>(i % 20) * 50;
    if (i % 20 == 0) {
      Release(p);
      Press(p);
    }
    Move(p);
    ASSERT_GE(g.world.camera.position.y, lo - 1e-3f);
    ASSERT_LE(g.world.camera.position.y, hi + 1e-3f);
  }
  Release(p);
  g.world.StepSeconds(2);
  EXPECT_GE(g.world.camera.position.y, lo - 1e-3f);
  EXPECT_LE(g.world.camera.position.y, hi + 1e-3f);
  EXPECT_GT(g.world.camera.position.y, 30.0f);  // it did scroll up

  // With little progress the soft limit sits low: above it the camera is pulled back down.
  GameManager::dataSave().levelMax = 1;
  map->InitLevelButtonGroup();
  drag->target.y = drag->Soft() + 20;
  g.world.StepSeconds(3);
  EXPECT_LE(g.world.camera.position.y, drag->Soft() + 0.5f);
  // And dragging down never goes below the bottom limit.
  p = {60, 200};
  Press(p);
  for (int i = 0; i < 60; ++i) {
    p.y = std::min(1270.0f, p.y + 30);
    Move(p);
  }
  Release(p);
  g.world.StepSeconds(2);
  EXPECT_GE(g.world.camera.position.y, lo - 1e-3f);
}

TEST(MapGround, OverhangsTheViewSoNoEdgeOfItShowsInAnyWindow) {
  // A tile edge on the screen's edge is soft once the art is scaled to a window: the camera's
  // background would show through as a light line.
  GameHarness g;
  ASSERT_TRUE(g.ReachLevelPopup());
  const float viewHalfWidth = g.world.camera.orthographicSize * eng::kLogicalWidth / eng::kLogicalHeight;
  std::vector<eng::SpriteRenderer*> sprites;
  SelectLevelControl::instance()->gameObject->GetComponentsInChildren(sprites, true);
  std::vector<float> ys;
  float height = 0;
  for (eng::SpriteRenderer* r : sprites) {
    if (r->sprite != "ui_map_tile") continue;
    const float x = r->gameObject->position().x - SelectLevelControl::instance()->MapX();
    EXPECT_LE(x - r->size.x / 2, -viewHalfWidth - 0.1f);
    EXPECT_GE(x + r->size.x / 2, viewHalfWidth + 0.1f);
    ys.push_back(r->gameObject->position().y);
    height = r->size.y;
  }
  ASSERT_GE(ys.size(), 2u);
  std::sort(ys.begin(), ys.end());
  for (std::size_t i = 1; i < ys.size(); ++i) EXPECT_GT(height, ys[i] - ys[i - 1]) << "tiles overlap, no line between them";
}

TEST(SoundSwitches, AreStoredShownOnEveryButtonAndRestoredAfterARestart) {
  // One folder per test process: the debug and sanitizer builds may run this test at once.
  const std::filesystem::path dir =
      std::filesystem::temp_directory_path() / ("burstwood-ui-sound-test-" + std::to_string(::getpid()));
  std::filesystem::remove_all(dir);
  {
    eng::WorldOptions o;
    o.dataDir = dir;
    GameHarness g(std::move(o));
    g.world.StepFrames(2);
    SoundManager* sm = SoundManager::instance();
    ASSERT_NE(sm, nullptr);
    EXPECT_FLOAT_EQ(sm->AS_SOUND.volume, 1);
    EXPECT_FLOAT_EQ(g.world.audio().musicVolume, 0.3f);
    eng::Image a, b, m;
    SoundManager::AddSoundButton(&a);
    SoundManager::AddSoundButton(&b);
    SoundManager::AddMusicButton(&m);
    EXPECT_EQ(a.sprite, sm->sprButtonOn);
    sm->ChangeSoundStatus();
    EXPECT_FALSE(GameManager::dataSave().isSoundOn);
    EXPECT_FLOAT_EQ(sm->AS_SOUND.volume, 0);
    EXPECT_EQ(a.sprite, sm->sprButtonOff);
    EXPECT_EQ(b.sprite, sm->sprButtonOff);  // every button shows the change
    EXPECT_EQ(m.sprite, sm->sprButtonOn);   // music is still on
    sm->ChangeMusicStatus();
    EXPECT_FLOAT_EQ(g.world.audio().musicVolume, 0);  // at once, mid-track
    // A track started past the manager (at full volume) is held at the switch's volume.
    g.world.audio().PlayMusic("M_GAME_1", true, 1);
    g.world.Step();
    EXPECT_FLOAT_EQ(g.world.audio().musicVolume, 0);
    sm->ChangeMusicStatus();
    EXPECT_FLOAT_EQ(g.world.audio().musicVolume, 0.3f);
    sm->ChangeMusicStatus();
    SoundManager::RemoveButton(&a);
    SoundManager::RemoveButton(&b);
    SoundManager::RemoveButton(&m);
    g.world.StepSeconds(1);  // the record's flush
  }
  {
    eng::WorldOptions o;
    o.dataDir = dir;
    GameHarness g(std::move(o));
    g.world.StepFrames(2);
    EXPECT_FALSE(GameManager::dataSave().isSoundOn);
    EXPECT_FALSE(GameManager::dataSave().isMusicOn);
    EXPECT_FLOAT_EQ(SoundManager::instance()->AS_SOUND.volume, 0);
    EXPECT_FLOAT_EQ(g.world.audio().musicVolume, 0);
  }
  std::filesystem::remove_all(dir);
}

TEST(SoundDatabase, NamesAClipForEveryIdentifierAndEveryClipExists) {
  GameHarness g;
  SoundManager* sm = SoundManager::instance();
  ASSERT_NE(sm, nullptr);
  for (int i = 0; i < kAudioClipTypeCount; ++i) {
    const auto type = static_cast<AudioClipType>(i);
    const std::string* clip = sm->GetMusicClip(type);
    ASSERT_NE(clip, nullptr) << AudioClipTypeName(type);
    const auto dir = g.world.assetsDir() / "sounds";
    EXPECT_TRUE(std::filesystem::exists(dir / (*clip + ".ogg")) || std::filesystem::exists(dir / (*clip + ".wav")))
        << *clip;
  }
}

TEST(SoundManagerPlay, AMissingClipIsLoggedAndSkipped) {
  GameHarness g;
  g.world.StepFrames(2);
  SoundManager* sm = SoundManager::instance();
  sm->AudioDic.erase(AudioClipType::S_BUBBLE);
  const auto before = g.world.audio().soundsPlayed.size();
  {
    test::LogCapture log;
    SoundManager::PlaySound(AudioClipType::S_BUBBLE);
    ASSERT_EQ(log.lines.size(), 1u);
    EXPECT_NE(log.lines[0].find("S_BUBBLE"), std::string::npos);
  }
  EXPECT_EQ(g.world.audio().soundsPlayed.size(), before);
  // A delayed effect plays when its time comes.
  SoundManager::PlaySound(AudioClipType::S_WIN, -1, 2);
  g.world.StepSeconds(1.9);
  EXPECT_EQ(Count(g.world.audio().soundsPlayed, "S_WIN"), 0);
  g.world.StepSeconds(0.2);
  EXPECT_EQ(Count(g.world.audio().soundsPlayed, "S_WIN"), 1);
}

TEST(HomeScreen, TheLoadingBarFillsInOneSecondAfterHalfASecondThenTheMapFollows) {
  GameHarness g;
  g.world.StepFrames(2);
  eng::Image* bar = WindowManager::instance()->Find(GameWindow::GW_HOME)->windowObject->GetComponent<HomeControl>()->iLoading;
  ASSERT_NE(bar, nullptr);
  g.world.StepSeconds(0.4);
  EXPECT_FLOAT_EQ(bar->fillAmount, 0);
  g.world.StepSeconds(0.6);  // 1.0 s in: half full
  EXPECT_NEAR(bar->fillAmount, 0.5f, 0.05f);
  EXPECT_FALSE(WindowManager::instance()->switching());
  g.world.StepSeconds(0.6);
  EXPECT_FLOAT_EQ(bar->fillAmount, 1);
  EXPECT_TRUE(WindowManager::instance()->switching());  // the map fades in
}

TEST(LoadingPicture, PicksAmongItsPicturesAndAlwaysShowsASingleOne) {
  eng::World world;
  world.MakeCurrent();
  auto* go = world.Create("Loading");
  go->AddComponent<eng::Image>();
  auto lc = std::make_unique<LoadingControl>();
  lc->Configure({{"listSpr", {"a", "b", "c"}}});
  LoadingControl* loading = lc.get();
  go->AddComponent(std::move(lc));
  std::set<std::string> seen;
  for (int i = 0; i < 30; ++i) {
    go->SetActive(false);
    go->SetActive(true);
    seen.insert(loading->iLoading->sprite);
  }
  EXPECT_GT(seen.size(), 1u);
  for (const auto& s : seen) EXPECT_TRUE(s == "a" || s == "b" || s == "c") << s;
  loading->listSpr = {"only"};
  for (int i = 0; i < 5; ++i) {
    go->SetActive(false);
    go->SetActive(true);
    EXPECT_EQ(loading->iLoading->sprite, "only");
  }
}

TEST(MapGift, OpensFromLevelEightAndCountsOnlyOnceItsBoosterIsPlayed) {
  GameHarness g;
  ASSERT_TRUE(g.StepUntil([&] { return g.WindowShown(GameWindow::GW_SELECT_LEVEL); }, 4));
  g.world.StepSeconds(2.5);  // the first level's popup opens by itself: close it
  PopupManager::HidePopup(PopupName::POPUP_LEVEL, 0);
  g.world.StepFrames(3);
  MapGiftBox* gift = SelectLevelControl::instance()->mapGiftBox;
  ASSERT_NE(gift, nullptr);
  BoosterItem* slot = BoosterControl::CurrentSlot(1);
  ASSERT_NE(slot, nullptr);
  EXPECT_EQ(slot->Status(), BoosterItemStatus::LOCK) << "the map locks slot 1";
  struct Case {
    int levelMax;
    bool opens;
  };
  for (const Case& c : {Case{6, false}, Case{7, false}, Case{8, true}}) {
    GameManager::dataSave().levelMax = c.levelMax;
    gift->InitAnimation();
    EXPECT_EQ(gift->ani->GetCurrent(0)->animationName, c.levelMax >= 7 ? "gift-jump" : "gift-normal");
    gift->OnClick();
    g.world.StepSeconds(1.5);
    EXPECT_EQ(PopupManager::IsOpen(PopupName::POPUP_REWARD_BOOSTER), c.opens) << "levelMax " << c.levelMax;
    EXPECT_EQ(slot->Status(), c.opens ? BoosterItemStatus::BOOSTER : BoosterItemStatus::LOCK) << "levelMax " << c.levelMax;
    EXPECT_FALSE(GameManager::dataSave().mapGiftBoxOpened) << "not spent before a level starts with it";
  }
  ASSERT_TRUE(slot->Booster());
  auto* popup = dynamic_cast<PopupRewardedBooster*>(PopupManager::instance()->Find(PopupName::POPUP_REWARD_BOOSTER)
                                                        ->PopupObj->GetComponent<PopupBase>());
  ASSERT_NE(popup, nullptr);
  EXPECT_EQ(popup->boosterSprite(), slot->Booster()->spr) << "the popup shows the booster slot 1 holds";
  EXPECT_EQ(slot->Amount(), slot->Booster()->amount);
  PopupManager::HidePopup(PopupName::POPUP_REWARD_BOOSTER, 0);
  g.world.StepFrames(3);
  gift->isOpening = false;

  // While its booster waits in slot 1 the box stays shut.
  gift->OnClick();
  g.world.StepSeconds(1.5);
  EXPECT_FALSE(PopupManager::IsOpen(PopupName::POPUP_REWARD_BOOSTER));

  // The level popup shows the waiting booster; closed without playing, the gift is lost with the
  // slot, and the box can be opened again.
  GameManager::SetCurrentLevel(1);
  PopupManager::ShowPopup(PopupName::POPUP_LEVEL, 0);
  ASSERT_TRUE(g.StepUntil([&] { return g.PopupReady(PopupName::POPUP_LEVEL, "Board/bPlay"); }));
  EXPECT_TRUE(g.Popup(PopupName::POPUP_LEVEL)->Find("Board/boosterObj")->activeInHierarchy());
  PopupManager::HidePopup(PopupName::POPUP_LEVEL, 0);
  g.world.StepFrames(3);
  EXPECT_EQ(slot->Status(), BoosterItemStatus::LOCK);
  EXPECT_FALSE(GameManager::dataSave().mapGiftBoxOpened);
  gift->OnClick();
  g.world.StepSeconds(1.5);
  ASSERT_TRUE(PopupManager::IsOpen(PopupName::POPUP_REWARD_BOOSTER)) << "the one-time gift was not spent";
  PopupManager::HidePopup(PopupName::POPUP_REWARD_BOOSTER, 0);
  g.world.StepFrames(3);

  // Played, it is spent for good: stored, never opened again, and the box stops inviting.
  PopupManager::ShowPopup(PopupName::POPUP_LEVEL, 0);
  ASSERT_TRUE(g.StepUntil([&] { return g.PopupReady(PopupName::POPUP_LEVEL, "Board/bPlay"); }));
  ASSERT_TRUE(g.StartLevel());
  EXPECT_TRUE(GameManager::dataSave().mapGiftBoxOpened);
  EXPECT_EQ(slot->Status(), BoosterItemStatus::BOOSTER) << "the gift waits in slot 1 during the level";
  gift->isOpening = false;
  gift->OnClick();
  EXPECT_FALSE(gift->isOpening);
  gift->InitAnimation();
  EXPECT_EQ(gift->ani->GetCurrent(0)->animationName, "gift-normal");
}

}  // namespace
