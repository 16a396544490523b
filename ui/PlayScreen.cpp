#include "ui/PlayScreen.h"

#include "board/GameplayControl.h"
#include "engine/Components.h"
#include "engine/World.h"
#include "ui/PopupManager.h"
#include "ui/PopupWin.h"
#include "ui/SoundManager.h"
#include "ui/UiButtons.h"
#include "ui/UiLink.h"
#include "ui/UiTrace.h"

namespace {
const char* StateName(GameState s) {
  switch (s) {
    case GameState::Home: return "Home";
    case GameState::Map: return "Map";
    case GameState::Playing: return "Playing";
    case GameState::Win: return "Win";
    case GameState::Lose: return "Lose";
    case GameState::Pause: return "Pause";
    case GameState::ShowingMission: return "ShowingMission";
    case GameState::Tutorial: return "Tutorial";
    case GameState::MoreMove: return "MoreMove";
  }
  return "?";
}
}  // namespace

void PlayScreen::Awake() {
  bottomBar = gameObject->Find("BottomBar");
  bannerSpace = gameObject->Find("BannerSpace");
  pauseButton = gameObject->Find("PauseButton");
  BindButton(gameObject, "PauseButton", [this] { OnPauseButton(); });
}

void PlayScreen::OnEnable() {
  // Shown behind the window fade: only now does the camera turn to the board.
  if (GameplayControl* gc = GameplayControl::instance()) gc->ShowPlayCamera();
}

void PlayScreen::Update() {
  const GameState s = uilink::State();
  if (s == lastState_) return;
  lastState_ = s;
  UiTrace("state ", StateName(s));
  if (s == GameState::ShowingMission) PopupWin::ForgetRecordedWin();
  // The win is stored the moment the board decides it, so a slow or failed advertisement before
  // the popup never loses a won level. The popup stores the final stars again.
  if (s == GameState::Win) {
    GameplayControl* gc = GameplayControl::instance();
    PopupWin::RecordWin(uilink::CurrentLevel(), gc ? gc->Star : 0);
  }
}

void PlayScreen::OnPauseButton() {
  // The board decides: it opens the pause only while taps are allowed.
  if (PopupManager::AnyOpen()) return;
  if (GameplayControl* gc = GameplayControl::instance()) gc->Pause();
}
