/*
 * Presents a booster that was won: SetBooster fills the icon and the text, while showing the popup
 * takes a hold on board taps that Close or OnDisable gives back. The booster may be set before or
 * after the popup appears, since both paths end in ShowIcon.
 */
#include "ui/PopupRewardedBooster.h"

#include "board/GameplayControl.h"
#include "ui/MapGiftBox.h"
#include "ui/PopupManager.h"
#include "ui/SelectLevelControl.h"
#include "ui/SoundManager.h"
#include "ui/UiButtons.h"
#include "ui/UiLink.h"

void PopupRewardedBooster::Awake() {
  eng::GameObject* board = gameObject->Find("Board");
  iBoosterIcon = FindComponent<eng::SpriteRenderer>(board, "iBoosterIcon");
  tName = FindComponent<eng::TextRenderer>(board, "tName");
  BindButton(board, "bClaim", [this] { Close(); });
  if (auto* title = FindComponent<eng::TextRenderer>(board, "Ribbon/Title")) title->text = "Gift";
}

void PopupRewardedBooster::OnEnable() {
  if (auto* gc = GameplayControl::instance()) tapLock_ = gc->HoldTaps();
  ShowIcon();
}

void PopupRewardedBooster::OnDisable() { tapLock_.Release(); }

void PopupRewardedBooster::ShowIcon() {
  // An icon without a sprite would draw as a plain square: hidden until a booster is given.
  if (iBoosterIcon) iBoosterIcon->enabled = !iBoosterIcon->sprite.empty();
}

void PopupRewardedBooster::SetBooster(const std::string& sprite, int amount) {
  sprite_ = sprite;
  if (iBoosterIcon) iBoosterIcon->sprite = sprite;
  ShowIcon();
  if (tName) tName->text = "A free booster! x" + std::to_string(amount);
}

void PopupRewardedBooster::Close() {
  SoundManager::PlaySound(AudioClipType::S_CLICK);
  // Released here so taps return at once, not only when OnDisable runs after the slide.
  tapLock_.Release();
  PopupManager::HidePopup(PopupName::POPUP_REWARD_BOOSTER, 0.3f);
  // Clears the gift box's opening flag; on a screen without the map there is no box to reset.
  if (auto* map = SelectLevelControl::instance(); map && map->mapGiftBox) map->mapGiftBox->isOpening = false;
}
