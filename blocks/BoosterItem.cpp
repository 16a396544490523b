/*
 * Runs one booster slot as a small state machine. SetStatus switches the visible panel, the canvas
 * order and the dimming, and OnClick picks the next status from the current one: BOOSTER and USE
 * toggle, VIEW_AD asks for a video whose reward arrives in OnViewAdCompleted, and LOCK answers
 * with no more than the click sound. The dim layers are BoosterControl's and shared by the slots.
 * The selected slot is recorded in GameplayControl::boosterItemUsing, which OnClick keeps in step
 * with the status; SetStatus itself does not touch it.
 */
#include "blocks/BoosterItem.h"

#include <string>

#include "blocks/BoosterControl.h"
#include "board/GameplayControl.h"
#include "core/AdsService.h"
#include "core/AnalyticsEvents.h"
#include "core/GameManager.h"
#include "core/PopupOpener.h"
#include "core/RewardedBoosterView.h"
#include "engine/Tween.h"
#include "engine/World.h"

void BoosterItem::Awake() {
  canvas = gameObject->GetComponent<eng::Canvas>();
  if (canvas) baseSortingOrder = canvas->sortingOrder;
  oBooster = gameObject->Find("oBooster");
  oLock = gameObject->Find("oLock");
  oViewAd = gameObject->Find("oViewAd");
  eng::GameObject* icon = gameObject->Find("oBooster/iBoosterIcon");
  iBoosterIcon = icon ? icon->GetComponent<eng::Image>() : nullptr;
  eng::GameObject* amount = gameObject->Find("oBooster/badge/tAmount");
  tAmount = amount ? amount->GetComponent<eng::TextRenderer>() : nullptr;
  if (auto* button = gameObject->GetComponent<eng::Button>()) button->onClick.Add([this] { OnClick(); });
  // Applies the current status again now that the panels are found; a status set earlier could not
  // show, as the pointers were still null.
  SetStatus(_status);
}

void BoosterItem::SetAmount(int amount) {
  _amount = amount;
  if (tAmount) tAmount->text = std::to_string(amount);
}

void BoosterItem::SetBooster(const std::optional<BoosterDatabaseModule>& booster) {
  _booster = booster;
  // An empty value only forgets the booster: icon, amount and status stay as they were.
  if (!booster) return;
  if (iBoosterIcon) {
    iBoosterIcon->sprite = booster->spr;
    // Headless there are no sprite sizes: the authored size stays.
    if (GameManager::spriteNativeSize()) GameManager::SetNativeSize(iBoosterIcon, -1, kIconHeight);
  }
  SetAmount(booster->amount);
}

void BoosterItem::Give(const BoosterDatabaseModule& booster) {
  SetBooster(booster);
  SetStatus(BoosterItemStatus::BOOSTER);
}

void BoosterItem::SetStatus(BoosterItemStatus status) {
  _status = status;
  // Every change first undoes the look of a selection: authored order back, running fades killed,
  // dim layers clear and open to taps. USE then sets them again, so leaving USE needs no code of
  // its own.
  if (canvas) canvas->sortingOrder = baseSortingOrder;
  BoosterControl* control = BoosterControl::instance();
  if (control)
    for (eng::Image* dim : control->dimLayers) {
      eng::DOKill(static_cast<const void*>(dim), false);
      dim->raycastTarget = false;
      dim->color.a = 0;
    }
  auto show = [](eng::GameObject* go, bool on) {
    if (go) go->SetActive(on);
  };
  switch (status) {
    case BoosterItemStatus::VIEW_AD:
      show(oViewAd, true), show(oLock, false), show(oBooster, false);
      break;
    case BoosterItemStatus::BOOSTER:
      show(oViewAd, false), show(oLock, false), show(oBooster, true);
      break;
    // The panels are left alone: OnClick enters USE from BOOSTER, whose panel already shows.
    case BoosterItemStatus::USE:
      if (canvas) canvas->sortingOrder = kSelectedOrder;
      if (control)
        for (eng::Image* dim : control->dimLayers) {
          dim->raycastTarget = true;
          eng::DOFade(dim, kDimAlpha, kDimFadeTime);
        }
      break;
    case BoosterItemStatus::LOCK:
      show(oViewAd, false), show(oLock, true), show(oBooster, false);
      holdsMapGift = false;  // a gift the slot lets go of is lost with it
      break;
  }
}

void BoosterItem::OnClick() {
  GameplayControl* gc = GameplayControl::instance();
  if (!gc || !gc->canClick()) return;
  BoosterControl* control = BoosterControl::instance();
  // A use in progress keeps its slot, and every other, until it ends.
  if (control && control->IsUsing()) return;
  gc->PlaySound(AudioClipType::S_CLICK);
  switch (_status) {
    case BoosterItemStatus::USE:
      SetStatus(BoosterItemStatus::BOOSTER);
      gc->boosterItemUsing = nullptr;
      break;
    case BoosterItemStatus::BOOSTER:
      // A slot with no uses left stays in BOOSTER and cannot be selected.
      if (_amount <= 0) return;
      // The other slot's selection gives way (the dimming keeps the player from reaching it, a
      // test or a script may not).
      if (BoosterItem* other = gc->boosterItemUsing; other && other != this &&
                                                     other->Status() == BoosterItemStatus::USE)
        other->SetStatus(BoosterItemStatus::BOOSTER);
      // Runs after the other slot's reset, because that reset clears the shared dim layers and
      // would wipe the dimming set here.
      SetStatus(BoosterItemStatus::USE);
      gc->boosterItemUsing = this;
      break;
    case BoosterItemStatus::VIEW_AD: {
      // Without a ready video the advertising shows its no-video dialog and answers false.
      AdsService& ads = AdsService::Current();
      if (!ads.haveReadyVideoAds()) return;
      // The video can outlast the slot, so the callback holds a Ref and does nothing once the slot
      // is gone. Until the reward comes the status stays VIEW_AD.
      const eng::Ref<BoosterItem> self(this);
      ads.ShowReadyVideoAds("Game", [self] {
        if (BoosterItem* s = self.Get()) s->OnViewAdCompleted();
      });
      break;
    }
    case BoosterItemStatus::LOCK:
      break;
  }
}

void BoosterItem::OnViewAdCompleted() {
  GameplayControl* gc = GameplayControl::instance();
  BoosterControl* control = BoosterControl::instance();
  if (gc) gc->PlaySound(AudioClipType::S_REWARD_BOOSTER);
  // A missing control counts as an empty draw, and the slot keeps its offer.
  const std::optional<BoosterDatabaseModule> b = control ? control->GetRandomBooster() : std::nullopt;
  if (!b) return;  // an empty catalogue: logged where it was read
  // The popup only displays the reward; the slot is filled below even if no such view comes back.
  if (auto* view = dynamic_cast<RewardedBoosterView*>(ShowPopup(PopupName::POPUP_REWARD_BOOSTER, 0)))
    view->ShowRewardedBooster(b->spr, b->amount);
  Give(*b);
  AnalyticsEvents::Current().GetBooster("InGame", BoosterAnalyticsName(b->type), GameManager::CurrentLevel());
}
