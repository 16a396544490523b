/*
 * Wires the two buttons of the board: both play a click and hide the popup, and bYes then goes on
 * to HeartBar, which takes over the offer of the video.
 */
#include "ui/PopupWatchForHeart.h"

#include "ui/HeartBar.h"
#include "ui/PopupManager.h"
#include "ui/SoundManager.h"
#include "ui/UiButtons.h"

void PopupWatchForHeart::Awake() {
  eng::GameObject* board = gameObject->Find("Board");
  BindButton(board, "bYes", [this] { Watch(); });
  BindButton(board, "bNo", [this] { Close(); });
}

void PopupWatchForHeart::Close() {
  SoundManager::PlaySound(AudioClipType::S_CLICK);
  PopupManager::HidePopup(PopupName::POPUP_WATCH_FOR_HEART, kHideTime);
}

void PopupWatchForHeart::Watch() {
  SoundManager::PlaySound(AudioClipType::S_CLICK);
  PopupManager::HidePopup(PopupName::POPUP_WATCH_FOR_HEART, kHideTime);
  HeartBar::WatchVideoForHeart();
}
