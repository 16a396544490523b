#include "ui/PopupContinue.h"

#include "board/BlockBase.h"
#include "board/Cell.h"
#include "board/GameplayControl.h"
#include "core/AdsService.h"
#include "core/AnalyticsEvents.h"
#include "core/GameManager.h"
#include "engine/Log.h"
#include "engine/World.h"
#include "obstacles/BombTime.h"
#include "ui/PopupManager.h"
#include "ui/SoundManager.h"
#include "ui/UiButtons.h"

void PopupContinue::SetCountDown(int value) {
  countDown = value;
  if (tCountDown) tCountDown->text = std::to_string(value);
}

void PopupContinue::Awake() {
  eng::GameObject* board = gameObject->Find("Board");
  iCountdownAmount = FindComponent<eng::Image>(board, "iCountdownAmount");
  tCountDown = FindComponent<eng::TextRenderer>(board, "tCountDown");
  BindButton(board, "bMoreMove", [this] { MoreMove(); });
  BindButton(board, "bClose", [this] { Close(); });
}

void PopupContinue::OnEnable() {
  GameManager::state() = GameState::MoreMove;
  offer_ = std::make_shared<bool>(true);
  SetCountDown(kCountDownStart);
  if (iCountdownAmount) iCountdownAmount->fillAmount = 1;
  StopCoroutine(countDownCrt_);
  countDownCrt_ = StartCoroutine(CountDownCrt());
}

void PopupContinue::OnDisable() {
  StopCoroutine(countDownCrt_);
  EndOffer();
}

void PopupContinue::EndOffer() { offer_.reset(); }

eng::Routine PopupContinue::CountDownCrt() {
  co_await eng::WaitForSeconds(kFirstStepDelay);
  for (;;) {
    if (countDown <= 0) {
      Close();
      co_return;
    }
    SetCountDown(countDown - 1);
    SoundManager::PlaySound(AudioClipType::S_COUNT_DOWN);
    float t = kStepSeconds;
    while (t > 0) {
      co_await eng::NextFrame();
      t -= world().deltaTime();
      if (iCountdownAmount) iCountdownAmount->fillAmount = t > 0 ? t : 0;
    }
    co_await eng::WaitForSeconds(kStepPause);
  }
}

void PopupContinue::MoreMove() {
  if (!offer_) return;
  // The countdown goes on while the video is fetched; whichever ends first decides.
  if (AdsService::Current().haveReadyVideoAds())
    AdsService::Current().ShowReadyVideoAds("PopupContinue", [this, offer = std::weak_ptr<bool>(offer_)] {
      if (offer.expired()) {
        eng::LogWarning("PopupContinue: a reward after the offer had closed was refused");
        return;
      }
      OnAddMoreMove();
    });
}

void PopupContinue::OnAddMoreMove() {
  if (!offer_) return;
  EndOffer();
  StopCoroutine(countDownCrt_);
  if (GameplayControl* gc = GameplayControl::instance()) {
    // Out of moves: 8 more. Either way every run-out bomb gets 8 more moves too; a bomb left at 0
    // would never go off again. Bombs with time left and the moves of a bomb loss stay as they are.
    if (gc->MoveCount() <= 0) gc->SetMoveCount(kExtraMoves);
    BombTime::AddTimeToExpired(*gc, kExtraBombMoves);
  } else {
    eng::LogWarning("PopupContinue: no board to give the moves to");
  }
  PopupManager::HidePopup(PopupName::POPUP_CONTINUE, kHideTime);
  GameManager::state() = GameState::Playing;
  if (GameplayControl* gc = GameplayControl::instance()) gc->SetCharacterAnimation("idling", false, 0);
  AnalyticsEvents::Current().MoreMove(GameManager::CurrentLevel());
}

void PopupContinue::Close() {
  if (!offer_) return;  // already closed (the button and the countdown's end)
  EndOffer();
  StopCoroutine(countDownCrt_);
  GameManager::state() = GameState::Lose;
  PopupManager::HidePopup(PopupName::POPUP_CONTINUE, kHideTime);
  if (AdsService::Current().haveReadyInterstitial()) {
    // Not owned by the popup, which is going away.
    world().DelayedCall(nullptr, kInterstitialDelay, [] {
      AdsService::Current().ShowReadyInterstitial([] { PopupManager::ShowPopup(PopupName::POPUP_LOSE, 0); });
    });
  } else {
    PopupManager::ShowPopup(PopupName::POPUP_LOSE, 0);
  }
}
