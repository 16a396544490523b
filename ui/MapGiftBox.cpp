#include "ui/MapGiftBox.h"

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
      isOpening)
    return;
  isOpening = true;
  if (ani) ani->SetAnimation(0, "gift-open", false);
  else OnOpened();
}

void MapGiftBox::OnOpened() {
  uilink::SetMapGiftBoxOpened(true);
  // The booster itself (slot 1 and the catalogue's random pick) comes with the boosters.
  PopupManager::ShowPopup<PopupRewardedBooster>(PopupName::POPUP_REWARD_BOOSTER, 0);
  uilink::SaveData();
  InitAnimation();
}
