#include "ui/PopupPause.h"

#include "board/GameplayControl.h"
#include "core/AdsService.h"
#include "ui/PopupLoseHeart.h"
#include "ui/PopupManager.h"
#include "ui/SoundManager.h"
#include "ui/UiButtons.h"
#include "ui/UiLink.h"
#include "ui/WindowManager.h"

void PopupPause::Awake() {
  eng::GameObject* board = gameObject->Find("Board");
  BindButton(board, "bContinue", [this] { Close(); });
  BindButton(board, "bClose", [this] { Close(); });
  BindButton(board, "bReplay", [this] { Replay(); });
  BindButton(board, "bHome", [this] { Home(); });
  if (auto* title = FindComponent<eng::TextRenderer>(board, "Ribbon/Title")) title->text = "Paused";
}

void PopupPause::OnEnable() {
  if (auto* gc = GameplayControl::instance()) tapLock_ = gc->HoldTaps();
  uilink::SetState(GameState::Pause);
}

void PopupPause::OnDisable() { tapLock_.Release(); }

void PopupPause::Close() {
  SoundManager::PlaySound(AudioClipType::S_CLICK);
  Resume();
  PopupManager::HidePopup(PopupName::POPUP_PAUSE, 0.3f);
}

void PopupPause::ResumeFromBackKey() {
  Resume();
  PopupManager::HidePopup(PopupName::POPUP_PAUSE, 0.3f);
}

void PopupPause::Resume() {
  // The board checks again whether the level ended; taps come back unless something else holds them.
  tapLock_.Release();
  if (GameplayControl* gc = GameplayControl::instance()) {
    gc->Resume();
    return;
  }
  uilink::SetState(GameState::Playing);
}

void PopupPause::Replay() { Leave(true); }
void PopupPause::Home() { Leave(false); }

void PopupPause::Leave(bool replay) {
  uilink::SetState(GameState::Lose);
  // The level is over: its blocks go back to the pool now, through the board, so no cell, hint or
  // board routine keeps one (the later screens empty the pool again).
  GameplayControl::ClearPool(world());
  isReplay = replay;
  PopupManager* popups = PopupManager::instance();
  if (!popupLoseHeartControl && popups)
    if (PopupModule* m = popups->Find(PopupName::POPUP_LOSE_HEART))
      popupLoseHeartControl = m->script<PopupLoseHeart>();
  if (popupLoseHeartControl) popupLoseHeartControl->isReplay = replay;
  SoundManager::PlaySound(AudioClipType::S_CLICK);
  PopupManager::HidePopup(PopupName::POPUP_PAUSE, 0.3f);
  // The popup's own object goes inactive with its slide; the manager carries the call.
  eng::Behaviour* owner = popups ? static_cast<eng::Behaviour*>(popups) : this;
  owner->DelayedCall(0.25f, [this] { ShowInterstitial(); });
}

void PopupPause::ShowInterstitial() {
  const bool replay = isReplay;
  auto openLostLife = [replay] {
    if (PopupManager* popups = PopupManager::instance(); popups && popups->Find(PopupName::POPUP_LOSE_HEART)) {
      // The lost-life popup reopens the level popup after the map when the player chose replay.
      if (auto* lost = PopupManager::ShowPopup<PopupLoseHeart>(PopupName::POPUP_LOSE_HEART, 0)) lost->isReplay = replay;
      return;
    }
    // Without the lost-life popup in this build the player still gets back to the map.
    WindowManager::OpenWindow(GameWindow::GW_SELECT_LEVEL, 2);
    if (replay) PopupManager::ShowPopup(PopupName::POPUP_LEVEL, 2);
  };
  if (AdsService::Current().haveReadyInterstitial()) AdsService::Current().ShowReadyInterstitial(openLostLife);
  else openLostLife();
}
