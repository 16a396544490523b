/*
 * Drives the popup that stands between the map and a level. Each opening requests the level record
 * and keeps Play and the goals hidden until the loaded or failed callback answers; both callbacks
 * do nothing while the popup is inactive. The gift runs as a chain: the video's reward starts the
 * opening animation, its completion event puts a booster into slot 1, and Play is held back
 * meanwhile. Play spends a life only after CanStartLevel agrees, and the clicked flag tells
 * OnDisable whether that booster is kept.
 */
#include "ui/PopupLevel.h"

#include "blocks/BoosterControl.h"
#include "blocks/BoosterItem.h"
#include "board/GameLink.h"
#include "board/GameplayControl.h"
#include "board/LevelSetup.h"
#include "board/Target.h"
#include "core/AdsService.h"
#include "core/AnalyticsEvents.h"
#include "core/LevelData.h"
#include "engine/Platform.h"
#include "engine/World.h"
#include "ui/HeartBar.h"
#include "ui/PopupManager.h"
#include "ui/SoundManager.h"
#include "ui/UiButtons.h"
#include "ui/UiLink.h"
#include "ui/UiTrace.h"
#include "ui/WindowManager.h"

PopupLevel::~PopupLevel() {
  // The subscribed callbacks capture this object, so they have to go before it does. A token of 0
  // means that Awake never subscribed.
  if (loadedToken_) uilink::UnsubscribeLevelLoaded(loadedToken_);
  if (failedToken_) uilink::UnsubscribeLevelFailed(failedToken_);
}

void PopupLevel::Awake() {
  eng::GameObject* board = gameObject->Find("Board");
  tLevel = FindComponent<eng::TextRenderer>(board, "Ribbon/Title");
  bPlay = board ? board->Find("bPlay") : nullptr;
  targetGroup = board ? board->Find("targetGroup") : nullptr;
  targetControl = targetGroup ? targetGroup->GetComponent<TargetControl>() : nullptr;
  boosterObj = board ? board->Find("boosterObj") : nullptr;
  boosterIcon = FindComponent<eng::SpriteRenderer>(boosterObj, "boosterIcon");
  tBoosterAmount = FindComponent<eng::TextRenderer>(boosterObj, "tBoosterAmount");
  giftAnim = FindComponent<eng::SkeletonAnimation>(board, "Gift/giftAnim");
  fingerAnim = FindComponent<eng::SkeletonAnimation>(board, "fingerAnim");
  tLevelNotAvailable = board ? board->Find("tLevelNotAvailable") : nullptr;
  // The authored text is kept here because ShowNotAvailable overwrites the label. Without the
  // copy, a failed load after an unplayable level would still show the unplayable message.
  if (auto* t = tLevelNotAvailable ? tLevelNotAvailable->GetComponent<eng::TextRenderer>() : nullptr)
    notAvailableText_ = t->text;
  BindButton(board, "bPlay", [this] { Play(); });
  BindButton(board, "bClose", [this] { Close(); });
  BindButton(board, "Gift/bGift", [this] { OpenGiftbox(); });
  loadedToken_ = uilink::SubscribeLevelLoaded([this] { OnLoadLevelCompleted(); });
  failedToken_ = uilink::SubscribeLevelFailed([this] { OnLoadLevelFailed(); });
}

void PopupLevel::Start() {
  if (giftAnim) giftToken_ = giftAnim->onComplete.Add([this](eng::TrackEntry& e) { OnGiftAnimComplete(e); });
}

void PopupLevel::OnEnable() {
  // Both flags belong to one opening: a value left from the last level would block Play or let it
  // start without a fresh record.
  clicked = false;
  levelLoaded_ = false;
  if (tLevelNotAvailable) tLevelNotAvailable->SetActive(false);
  if (tLevel) tLevel->text = "Level " + std::to_string(uilink::CurrentLevel());
  if (bPlay) bPlay->SetActive(false);
  if (targetGroup) targetGroup->SetActive(false);
  // Requested only after the flags and objects are reset, so an answer that arrives during the
  // call is not hidden again by the lines above.
  uilink::LoadLevelOnline();
  if (giftAnim) {
    giftAnim->gameObject->parent()->SetActive(true);
    // Not looped: the completion event is what moves the box on to its next animation.
    giftAnim->SetAnimation(0, "gift-normal", false);
  }
  if (boosterObj) boosterObj->SetActive(false);
  SoundManager::PlaySound(AudioClipType::S_GIFT_BOX_APPEAR);
  // The map's gift box filled slot 1 already: the popup shows that booster instead of its box.
  if (BoosterItem* slot = BoosterControl::CurrentSlot(1); slot && slot->Status() == BoosterItemStatus::BOOSTER &&
                                                          slot->Booster()) {
    // The parent also holds bGift, so hiding it removes the button along with the picture.
    if (giftAnim) giftAnim->gameObject->parent()->SetActive(false);
    ShowGiftBooster(*slot->Booster());
  }
  if (fingerAnim) fingerAnim->gameObject->SetActive(false);
  Invoke("ShowFingerAnim", 2, [this] { ShowFingerAnim(); });
}

void PopupLevel::OnDisable() {
  // Ends the finger cycle, whose two steps keep scheduling each other and would otherwise go on
  // behind a closed popup.
  CancelInvoke();
  if (fingerAnim) fingerAnim->gameObject->SetActive(false);
  // A gift booster survives only if the level is started.
  if (!clicked)
    if (BoosterItem* slot = BoosterControl::CurrentSlot(1)) slot->SetStatus(BoosterItemStatus::LOCK);
}

// The idle box alternates between gift-normal and gift-jump, each started when the other
// completes. Once gift-open replaces them the cycle ends: its completion hides the box and hands
// out the booster.
void PopupLevel::OnGiftAnimComplete(eng::TrackEntry& e) {
  if (!giftAnim) return;
  if (e.animationName == "gift-normal") {
    giftAnim->SetAnimation(0, "gift-jump", false);
  } else if (e.animationName == "gift-jump") {
    giftAnim->SetAnimation(0, "gift-normal", false);
  } else if (e.animationName == "gift-open") {
    giftAnim->gameObject->parent()->SetActive(false);
    OnGiftboxOpened();
  }
}

// The hint shows for 0.8 seconds and rests for 3. With the first call 2 seconds after opening, it
// appears at about 2, 5.8 and 9.6 seconds.
void PopupLevel::ShowFingerAnim() {
  if (!fingerAnim) return;
  fingerAnim->gameObject->SetActive(true);
  fingerAnim->SetAnimation(0, "finger-touch", true);
  Invoke("HideFingerAnim", 0.8f, [this] { HideFingerAnim(); });
}

void PopupLevel::HideFingerAnim() {
  if (!fingerAnim) return;
  if (!haveFingerCompleteEvent) {
    haveFingerCompleteEvent = true;
    fingerAnim->onComplete.Add([](eng::TrackEntry&) {});
  }
  fingerAnim->SetAnimation(0, "disappear", false);
  Invoke("ShowFingerAnim", 3, [this] { ShowFingerAnim(); });
}

void PopupLevel::OpenGiftbox() {
  SoundManager::PlaySound(AudioClipType::S_GIFT_BOX_OPEN);
  if (AdsService::Current().haveReadyVideoAds())
    AdsService::Current().ShowReadyVideoAds("PopupLevel", [this] { StartOpenGift(); });
}

void PopupLevel::StartOpenGift() {
  // Holds Play back while the box opens, so that the level does not start before the booster is in
  // its slot; OnGiftboxOpened releases it.
  canClickPlay = false;
  if (giftAnim) giftAnim->SetAnimation(0, "gift-open", false);
}

void PopupLevel::ShowGiftBooster(const BoosterDatabaseModule& b) {
  if (boosterIcon) boosterIcon->sprite = b.spr;
  if (tBoosterAmount) tBoosterAmount->text = "x" + std::to_string(b.amount);
  if (boosterObj) boosterObj->SetActive(true);
}

void PopupLevel::OnGiftboxOpened() {
  BoosterControl* boosters = BoosterControl::instance();
  // Empty when there is no booster control or it has no booster to give. A value therefore also
  // proves that the boosters pointer is set, which the slot access below relies on.
  const std::optional<BoosterDatabaseModule> b = boosters ? boosters->GetRandomBooster() : std::nullopt;
  if (b) {
    ShowGiftBooster(*b);
    if (BoosterItem* slot = boosters->Slot(1)) slot->Give(*b);
  }
  SoundManager::PlaySound(AudioClipType::S_REWARD_BOOSTER);
  // Outside the check on purpose of order: Play is released even when no booster came out of the
  // box.
  canClickPlay = true;
  if (b) AnalyticsEvents::Current().GetBooster("PopupLevel", BoosterAnalyticsName(b->type), uilink::CurrentLevel());
}

void PopupLevel::OnLoadLevelCompleted() {
  if (!gameObject->activeInHierarchy()) return;  // another screen asked for a level
  // A record without readable targets takes the same path as a failed load.
  auto targets = uilink::CurrentLevelTargets();
  if (!targets) {
    OnLoadLevelFailed();
    return;
  }
  // The board would refuse it (kinds without a piece): say so, and spend no life on it.
  if (GameplayControl* gc = GameplayControl::instance())
    if (const std::string kinds = gamelink::CurrentLevelKindsWithoutTemplate(gc->prefabDatabase); !kinds.empty()) {
      // Play stays hidden from OnEnable, and this flag makes CanStartLevel refuse as well.
      levelLoaded_ = false;
      ShowNotAvailable(kNotPlayableText);
      UiTrace("level popup ", uilink::CurrentLevel(), " cannot be played: ", kinds);
      return;
    }
  levelLoaded_ = true;
  if (bPlay) bPlay->SetActive(true);
  canClickPlay = true;
  if (targetControl) {
    eng::GameObject* row = targetControl->container ? targetControl->container : targetGroup;
    // The shift starts again from 0, or the offsets of earlier levels would add up. With four goal
    // slots and two goals, two slots are hidden and the row ends at x = 2 * 60 = 120.
    row->localPosition = eng::Vec3(0, row->localPosition.y, 0);
    for (Target* t : targetControl->listTargets) t->Clear();
    for (std::size_t k = 0; k < targetControl->listTargets.size(); ++k) {
      Target* t = targetControl->listTargets[k];
      // A slot is hidden when the level has no goal at its index, when the goal string does not
      // parse, or when the amount is 0. Goals beyond the number of slots are not shown.
      std::optional<LevelGoal> decoded = k < targets->size() ? ParseGoalString((*targets)[k]) : std::nullopt;
      if (decoded && decoded->amount != 0) {
        const LevelGoalSetup goal = MakeGoalSetup(*decoded);
        t->InitTargets(goal.isBlockData, goal.cellType, goal.blockType, goal.id, goal.amount);
        t->gameObject->SetActive(true);
      } else {
        t->gameObject->SetActive(false);
        row->localPosition.x += kGoalShift;
      }
    }
  }
  if (targetGroup) targetGroup->SetActive(true);
  UiTrace("level popup ", uilink::CurrentLevel(), " ready");
}

void PopupLevel::OnLoadLevelFailed() {
  if (!gameObject->activeInHierarchy()) return;
  levelLoaded_ = false;
  ShowNotAvailable(notAvailableText_);
  UiTrace("level popup ", uilink::CurrentLevel(), " not available");
}

void PopupLevel::ShowNotAvailable(const std::string& why) {
  if (!tLevelNotAvailable) return;
  if (auto* t = tLevelNotAvailable->GetComponent<eng::TextRenderer>()) t->text = why;
  tLevelNotAvailable->SetActive(true);
}

bool PopupLevel::CanStartLevel() const {
  // The board is part of the test because Play uses the instance without checking it again.
  return levelLoaded_ && uilink::State() == GameState::Map && GameplayControl::instance() != nullptr;
}

void PopupLevel::Play() {
  // Read once, so the check and the spending work from the same number: 3 hearts become 2.
  const int hearts = uilink::HeartCount();
  if (hearts > 0 && !clicked && canClickPlay) {
    // The life is spent only for a level that can really start.
    if (!CanStartLevel()) {
      eng::LogWarning("PopupLevel: level ", uilink::CurrentLevel(), " cannot start now; no life spent");
      return;
    }
    // Set before Close, since OnDisable locks slot 1 while this is false and the gift booster
    // would be lost. It also keeps a second tap from spending another life.
    clicked = true;
    uilink::SetHeartCount(hearts - 1);
    GameplayControl::instance()->StartNewGame();
    UiTrace("play level ", uilink::CurrentLevel());
    Close();
    WindowManager::OpenWindow(GameWindow::GW_PLAY, 2);
  } else if (hearts > 0) {
    // A second tap, or the gift is opening.
  } else {
    // No life left: the same question as on the map, and the video only on yes.
    PopupManager::HidePopup(PopupName::POPUP_LEVEL, 0.3f);
    HeartBar::MoreHeart();
  }
}

void PopupLevel::Close() {
  SoundManager::PlaySound(AudioClipType::S_CLICK);
  PopupManager::HidePopup(PopupName::POPUP_LEVEL, 0.3f);
}

void PopupLevel::OnClickAdsButton() {
  world().platform().ShowAlert("Prompt", "Sorry, We need ads to feed our team.We are all free .");
}
