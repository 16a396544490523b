#include "ui/MapGiftBox.h"

#include "blocks/BoosterControl.h"
#include "blocks/BoosterItem.h"
#include "board/GameplayControl.h"
#include "engine/World.h"
#include "ui/PopupManager.h"
#include "ui/PopupRewardedBooster.h"
#include "ui/UiLink.h"

void MapGiftBox::Awake() {
  ani = gameObject->GetComponentInChildren<eng::SkeletonAnimation>(true);
  if (ani)
    token_ = ani->onComplete.Add([this](eng::TrackEntry& e) {
      if (e.animationName == "gift-open") OnOpened();
    });
}

void MapGiftBox::OnDestroy() {
  if (ani && token_) ani->onComplete.Remove(token_);
}

void MapGiftBox::Start() { InitAnimation(); }

void MapGiftBox::OnEnable() {
  isOpening = false;
  InitAnimation();
}

void MapGiftBox::InitAnimation() {
  if (!ani) return;
  const bool inviting = uilink::LevelMax() > kInviteLevel - 1 && !uilink::MapGiftBoxOpened();
  ani->SetAnimation(0, inviting ? "gift-jump" : "gift-normal", true);
}

void MapGiftBox::OnClick() {
  if (uilink::LevelMax() < kOpenLevel || uilink::MapGiftBoxOpened() || PopupManager::AnyOpen() || !canClick ||
      isOpening || GiftWaiting())
    return;
  isOpening = true;
  if (ani) ani->SetAnimation(0, "gift-open", false);
  else OnOpened();
}

bool MapGiftBox::GiftWaiting() {
  const BoosterItem* slot = BoosterControl::CurrentSlot(1);
  return slot && slot->holdsMapGift;
}

void MapGiftBox::OnOpened() {
  // The box counts as opened once its booster goes into a level the player starts (the booster
  // slots record it then): a level popup closed without playing locks slot 1 again, and the
  // one-time gift is not lost with it.
  BoosterControl* boosters = BoosterControl::instance();
  const std::optional<BoosterDatabaseModule> b = boosters ? boosters->GetRandomBooster() : std::nullopt;
  BoosterItem* slot = boosters ? boosters->Slot(1) : nullptr;
  if (b && slot) {
    slot->Give(*b);
    slot->holdsMapGift = true;
  }
  auto* popup = PopupManager::ShowPopup<PopupRewardedBooster>(PopupName::POPUP_REWARD_BOOSTER, 0);
  if (popup && b) popup->SetBooster(b->spr, b->amount);
  InitAnimation();
}
