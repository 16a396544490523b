/*
 * Wires the settings buttons: two switches pass their taps to SoundManager, and the others close
 * the popup or lead on to the exit or rating popup. The switch images are registered with
 * SoundManager in Awake and removed in the destructor.
 */
#include "ui/PopupSetting.h"

#include "ui/PopupManager.h"
#include "ui/SoundManager.h"
#include "ui/UiButtons.h"

PopupSetting::~PopupSetting() {
  // SoundManager was given raw pointers to these images, so they are taken back before the popup
  // is gone.
  if (soundButton_) SoundManager::RemoveButton(soundButton_);
  if (musicButton_) SoundManager::RemoveButton(musicButton_);
}

void PopupSetting::Awake() {
  eng::GameObject* board = gameObject->Find("Board");
  BindButton(board, "bClose", [this] { Close(); });
  BindButton(board, "bExit", [this] { Exit(); });
  BindButton(board, "bRate", [this] { Rate(); });
  BindButton(board, "bSound", [] {
    if (SoundManager* sm = SoundManager::instance()) sm->ChangeSoundStatus();
  });
  BindButton(board, "bMusic", [] {
    if (SoundManager* sm = SoundManager::instance()) sm->ChangeMusicStatus();
  });
  // Every switch of the game shows the same state.
  soundButton_ = FindComponent<eng::Image>(board, "bSound");
  musicButton_ = FindComponent<eng::Image>(board, "bMusic");
  if (soundButton_) SoundManager::AddSoundButton(soundButton_);
  if (musicButton_) SoundManager::AddMusicButton(musicButton_);
}

void PopupSetting::Close() {
  SoundManager::PlaySound(AudioClipType::S_CLICK);
  PopupManager::HidePopup(PopupName::POPUP_SETTING, kHideTime);
}

void PopupSetting::Exit() {
  SoundManager::PlaySound(AudioClipType::S_CLICK);
  PopupManager::HidePopup(PopupName::POPUP_SETTING, kHideTime);
  // The hide time doubles as the opening delay, so the exit popup waits for about as long as this
  // one slides out.
  PopupManager::ShowPopup(PopupName::POPUP_EXIT, kHideTime);
}

void PopupSetting::Rate() {
  SoundManager::PlaySound(AudioClipType::S_CLICK);
  PopupManager::HidePopup(PopupName::POPUP_SETTING, kHideTime);
  PopupManager::ShowPopup(PopupName::POPUP_RATE, kHideTime);
}
