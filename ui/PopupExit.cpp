#include "ui/PopupExit.h"

#include "core/GameManager.h"
#include "engine/PrefStore.h"
#include "engine/World.h"
#include "ui/PopupManager.h"
#include "ui/SoundManager.h"
#include "ui/UiButtons.h"

void PopupExit::Awake() {
  eng::GameObject* board = gameObject->Find("Board");
  BindButton(board, "bClose", [this] { Close(); });
  BindButton(board, "bExit", [this] { Exit(); });
}

void PopupExit::Close() {
  SoundManager::PlaySound(AudioClipType::S_CLICK);
  PopupManager::HidePopup(PopupName::POPUP_EXIT, kHideTime);
}

void PopupExit::Exit() {
  SoundManager::PlaySound(AudioClipType::S_CLICK);
  // The delayed flush would never come: the record goes to the disk before the game ends.
  GameManager::SaveData();
  if (!world().prefs().Save()) eng::LogWarning("PopupExit: the save record could not be written");
  world().quitRequested = true;
}
