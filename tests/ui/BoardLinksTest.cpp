// The board inside the whole game: its sounds obey the sound switch and reach only its own world's
// managers, and every screen that empties the pool after a level leaves no cell or hint pointing at
// a returned block.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "GameHarness.h"
#include "board/BlockBase.h"
#include "board/Cell.h"
#include "core/PopupOpener.h"
#include "core/SoundOutput.h"
#include "engine/Audio.h"
#include "engine/Platform.h"
#include "engine/Pool.h"
#include "ui/Harness.h"
#include "ui/PopupLose.h"
#include "ui/PopupWin.h"
#include "ui/SoundManager.h"

namespace {

// The silent back end, remembering the volume of each effect.
struct VolumeAudio : eng::Audio {
  std::vector<std::pair<std::string, float>> effects;
  void PlaySound(const std::string& name, float volume) override {
    eng::Audio::PlaySound(name, volume);
    effects.emplace_back(name, volume);
  }
};

struct VolumePlatform : eng::Platform {
  std::unique_ptr<eng::Platform> inner = eng::MakeNullPlatform();
  VolumeAudio* audioOut;
  explicit VolumePlatform(VolumeAudio* a) : audioOut(a) {}
  bool headless() const override { return true; }
  bool PollEvents(eng::Input& i) override { return inner->PollEvents(i); }
  eng::Renderer& renderer() override { return inner->renderer(); }
  eng::Audio& audio() override { return *audioOut; }
  double RealSeconds() const override { return inner->RealSeconds(); }
};

struct SoundGame {
  VolumeAudio audio;
  GameHarness g;
  static eng::WorldOptions Options(VolumeAudio* a) {
    eng::WorldOptions o;
    o.platform = std::make_unique<VolumePlatform>(a);
    return o;
  }
  SoundGame() : g(Options(&audio)) {}
};

// Taps the first group on the board; false when there is none or taps are off.
bool TapAGroup(GameHarness& g) {
  GameplayControl* gc = g.scene.gameplay;
  if (!gc->canClick()) return false;
  for (Cell* c : gc->listAllCells)
    if (c->block && c->GetListBlockMatch()) {
      c->OnMouseDown();
      return true;
    }
  return false;
}

TEST(BoardSound, EffectsAndMusicFollowTheSwitches) {
  for (bool soundOn : {true, false}) {
    SCOPED_TRACE(soundOn ? "sound on" : "sound off");
    SoundGame s;
    GameHarness& g = s.g;
    ASSERT_TRUE(g.ReachLevelPopup());
    ASSERT_NE(SoundManager::instance(), nullptr);
    if (!soundOn) SoundManager::instance()->ChangeSoundStatus();
    ASSERT_TRUE(g.StartLevel());
    // The level's music is started by the manager (it keeps the track it plays).
    const std::string& music = SoundManager::instance()->AS_MUSIC.clip;
    EXPECT_TRUE(music.rfind("M_GAME_", 0) == 0) << "music: " << music;
    ASSERT_TRUE(g.StepUntil([&] { return g.scene.gameplay->canClick(); }, 5));
    s.audio.effects.clear();
    ASSERT_TRUE(TapAGroup(g));
    g.world.StepSeconds(3);
    int boardSounds = 0;
    for (const auto& [name, volume] : s.audio.effects) {
      if (name == "S_BLOCK_NORMAL_BREAK" || name == "S_TARGET" || name == "S_BLOCK_NORMAL_DROP") ++boardSounds;
      if (soundOn) EXPECT_GT(volume, 0) << name;
      else EXPECT_EQ(volume, 0) << name << " plays with sound switched off";
    }
    EXPECT_GT(boardSounds, 0) << "the tap made no board sound at all";
  }
}

// Sounds belong to one running game: a headless board beside a whole game on the same thread plays
// on its own world's audio, and the game's board through the game's manager and its switch.
TEST(BoardSound, EachBoardPlaysThroughItsOwnWorld) {
  SoundGame game;
  game.g.world.Step();  // the manager reads its switches
  SoundManager::instance()->ChangeSoundStatus();  // sound off in the whole game
  VolumeAudio headlessAudio;
  HarnessOptions o;
  o.platform = std::make_unique<VolumePlatform>(&headlessAudio);
  Harness board(std::move(o));
  headlessAudio.effects.clear();
  game.audio.effects.clear();

  PlayBoardSound(board.world(), AudioClipType::S_CLICK);
  ASSERT_EQ(headlessAudio.effects.size(), 1u);
  EXPECT_EQ(headlessAudio.effects[0].first, "S_CLICK");
  EXPECT_GT(headlessAudio.effects[0].second, 0) << "the other game's sound switch reached this board";
  EXPECT_TRUE(game.audio.effects.empty()) << "a headless board's sound went to the other game";

  PlayBoardSound(game.g.world, AudioClipType::S_CLICK);
  ASSERT_EQ(game.audio.effects.size(), 1u);
  EXPECT_EQ(game.audio.effects[0].second, 0) << "the game's board sound did not go through its manager";
  EXPECT_EQ(headlessAudio.effects.size(), 1u);
}

// The scene's managers are the sound output and popup opener of their own world, and leave with it.
TEST(BoardLinks, TheManagersServeTheirWorldAndLeaveWithIt) {
  {
    GameHarness g;
    EXPECT_EQ(SoundOutput::Of(&g.world), static_cast<SoundOutput*>(g.scene.sound));
    EXPECT_EQ(PopupOpener::Of(&g.world), static_cast<PopupOpener*>(g.scene.popups));
    eng::World other;
    EXPECT_EQ(SoundOutput::Of(&other), nullptr);
    EXPECT_EQ(PopupOpener::Of(&other), nullptr);
  }
  eng::World next;  // the next game on this thread
  EXPECT_EQ(SoundOutput::Of(eng::World::current()), nullptr);
  EXPECT_EQ(PopupOpener::Of(eng::World::current()), nullptr);
}

// Every way the game empties the pool after a level.
struct ClearCase {
  const char* name;
  std::function<void(GameHarness&)> leave;
};

class BoardPoolClear : public ::testing::TestWithParam<ClearCase> {};

TEST_P(BoardPoolClear, NoCellOrHintKeepsAReturnedBlock) {
  GameHarness g;
  ASSERT_TRUE(g.ReachLevelPopup());
  ASSERT_TRUE(g.StartLevel());
  GameplayControl* gc = g.scene.gameplay;
  // Idle until the hint shows, so the hint list holds blocks.
  ASSERT_TRUE(g.StepUntil([&] { return gc->haveBlockHint; }, 8));
  ASSERT_FALSE(gc->listBlockHint.empty());
  GetParam().leave(g);
  g.world.Step();
  // The pool destroyed the level's blocks: nothing may still point at one.
  EXPECT_EQ(g.world.pool().SpawnedCount(), 0);
  for (Cell* c : gc->listAllCells) {
    EXPECT_EQ(c->block, nullptr) << "cell " << c->x << "," << c->y << " keeps a destroyed block";
    EXPECT_EQ(c->cellItemBase, nullptr);
    EXPECT_TRUE(c->listBlockMatch.empty());
  }
  EXPECT_TRUE(gc->listBlockHint.empty());
  EXPECT_FALSE(gc->haveBlockHint);
  EXPECT_FALSE(gc->IsInvoking("Hint"));
  // Time goes on: no hint timer, refill or stop of the hint touches a freed block (ASan).
  g.world.StepSeconds(6);
  gc->StopHint();
  EXPECT_TRUE(gc->listBlockHint.empty());
}

INSTANTIATE_TEST_SUITE_P(
    Callers, BoardPoolClear,
    ::testing::Values(
        ClearCase{"LosePopupOpens",
                  [](GameHarness& g) {
                    GameManager::state() = GameState::Lose;
                    PopupManager::ShowPopup(PopupName::POPUP_LOSE, 0);
                    g.StepUntil([&] { return PopupManager::IsOpen(PopupName::POPUP_LOSE); }, 1);
                  }},
        ClearCase{"WinPopupCloses",
                  [](GameHarness& g) {
                    GameManager::state() = GameState::Win;
                    auto* win = PopupManager::ShowPopup<PopupWin>(PopupName::POPUP_WIN, 0);
                    g.StepUntil([&] { return PopupManager::IsOpen(PopupName::POPUP_WIN); }, 1);
                    if (win) win->Close();
                  }},
        ClearCase{"PauseThenHome",
                  [](GameHarness& g) {
                    PopupManager::ShowPopup(PopupName::POPUP_PAUSE, 0);
                    g.StepUntil([&] { return g.PopupReady(PopupName::POPUP_PAUSE, "Board/bHome"); }, 1);
                    g.Click(PopupName::POPUP_PAUSE, "Board/bHome");
                  }},
        ClearCase{"PlayWindowLeftForTheMap",
                  [](GameHarness& g) {
                    GameManager::state() = GameState::Lose;
                    WindowManager::OpenWindow(GameWindow::GW_SELECT_LEVEL, 2);
                    g.StepUntil([&] { return g.WindowShown(GameWindow::GW_SELECT_LEVEL); }, 2);
                  }}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
