/*
 * Wires the close button of the notice to Close, which plays the click and slides the popup out.
 */
#include "ui/PopupNoAds.h"

#include "ui/PopupManager.h"
#include "ui/SoundManager.h"
#include "ui/UiButtons.h"

void PopupNoAds::Awake() { BindButton(gameObject->Find("Board"), "bClose", [this] { Close(); }); }

void PopupNoAds::Close() {
  SoundManager::PlaySound(AudioClipType::S_CLICK);
  PopupManager::HidePopup(PopupName::POPUP_NO_ADS, kHideTime);
}
