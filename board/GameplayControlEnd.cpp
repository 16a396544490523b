// GameplayControl: the end of a level. The win checks and the win sequence (moves bonus, backdrop,
// fireworks, banner, interstitial, win popup); the loss checks and the loss sequence (the continue
// offer once per level, else the lose popup); the pause button.
//
// A level ends once: a win refuses to start while a loss runs or after it, and a loss refuses to
// start once the win is decided or while every goal is already reserved (the last icons are still
// flying to their displays). A loss turns taps off at once, and sets the state it leads to, so no
// later sweep or match check starts it again.
#include <string>

#include "board/BlockBase.h"
#include "board/Cell.h"
#include "board/CellBubble.h"
#include "board/CellItemBase.h"
#include "board/GameLink.h"
#include "board/GameplayControl.h"
#include "board/Target.h"
#include "core/AdsService.h"
#include "core/AnalyticsEvents.h"
#include "core/PopupOpener.h"
#include "engine/Log.h"
#include "engine/Tween.h"
#include "engine/World.h"

namespace {
constexpr int kMovesBonus = 10;  // points per move left
constexpr float kQuietPoll = 0.2f;
constexpr int kWinQuietWaits = 15;
// The loss waits for a quiet board too, but never forever: a block stuck in an effect is released
// by the sweep after 2 s, and the level must still end when nothing releases it.
constexpr int kLoseQuietWaits = 25;
constexpr float kWinPause = 1;
constexpr float kWinFadeTime = 0.5f;
constexpr float kWinSoundDelay = 2;
constexpr float kWinAnimationDelay = 2.7f;
constexpr int kWinCanvasOrder = 1002;
constexpr const char* kWinClip = "win-animation";
constexpr float kWinLabelDelay = 0.3f;  // the banner's text pops in as its ribbon lands
constexpr float kWinLabelPop = 0.35f;

bool EveryGoalReserved(const std::vector<Target*>& targets) {
  for (const Target* t : targets)
    if (t->realTimeAmount > 0) return false;
  return true;
}

// The level has goals and every one is reserved: its last icons are flying and the win follows.
bool WinOnItsWay(const std::vector<Target*>& targets) {
  bool any = false;
  for (const Target* t : targets) {
    if (!t->HasGoal()) continue;
    any = true;
    if (t->realTimeAmount > 0) return false;
  }
  return any;
}

// Opens a popup by name; without the popup in this build the request logs which one it was.
void OpenPopup(PopupName name) { ShowPopup(name, 0); }

void OpenAfterInterstitial(PopupName name) {
  AdsService& ads = AdsService::Current();
  if (ads.haveReadyInterstitial()) ads.ShowReadyInterstitial([name] { OpenPopup(name); });
  else OpenPopup(name);
}
}  // namespace

// ---- Win ----

bool GameplayControl::CheckWinRealtime() {
  const GameState s = gamelink::State();
  if (LoseRunning() || s == GameState::Lose || s == GameState::MoreMove) return false;
  if (!EveryGoalReserved(Targets())) return false;
  gamelink::SetState(GameState::Win);
  return true;
}

bool GameplayControl::CheckWin() {
  const GameState s = gamelink::State();
  // Only a level being played is won. The goals of a level that is being lost may still land
  // icons, and so may a paused one: the watch over the level's end wins it once play resumes.
  if (LoseRunning() || (s != GameState::Playing && s != GameState::Win)) return false;
  for (const Target* t : Targets())
    if (t->Amount() > 0) return false;
  gamelink::SetState(GameState::Win);
  Win();
  return true;
}

void GameplayControl::Win() {
  const GameState s = gamelink::State();
  if (winStarted || LoseRunning() || s == GameState::Lose || s == GameState::MoreMove) return;
  winStarted = true;
  winPopupShown_ = false;
  StopHint();
  listBlockHint.clear();
  haveBlockHint = false;
  winCrt_ = StartCoroutine(WinCrt());
}

eng::Routine GameplayControl::WinCrt() {
  StopCoroutine(setCharacterAnimationCrt);
  SetCharacterAnimation("funny-1", false, 0);
  // The bonus is counted up one step a frame; the moves left stay as they are.
  for (int i = 0; i < MoveCount(); ++i) {
    SetScore(Score() + kMovesBonus);
    co_await eng::NextFrame();
  }
  AnalyticsEvents::Current().LevelComplete(gamelink::CurrentLevel(), MoveCount());
  for (int waits = 0; waits < kWinQuietWaits && HaveBlockMovingOrEffecting(); ++waits)
    co_await eng::WaitForSeconds(kQuietPoll);
  co_await eng::WaitForSeconds(kWinPause);

  StopMusic();
  PlaySound(AudioClipType::S_START_WIN);
  if (GamePlayTopCanvas) GamePlayTopCanvas->sortingOrder = kWinCanvasOrder;
  auto afterFade = [this] {
    // Every block, item and effect of the level goes back; the win routine itself has ended.
    ClearPool();
    for (eng::GameObject* f : listFireworks)
      if (f) {
        f->SetActive(true);
        if (auto* burst = f->GetComponent<eng::ParticleBurst>()) burst->Play();
      }
    DelayedCall(kWinSoundDelay, [this] { PlaySound(AudioClipType::S_WIN); });
    Invoke("ShowWinAnimation", kWinAnimationDelay, [this] { ShowWinAnimation(); });
  };
  if (iWinBackground) {
    iWinBackground->gameObject->SetActive(true);
    iWinBackground->color.a = 0;
    eng::DOFade(iWinBackground, 1, kWinFadeTime)->OnComplete(afterFade);
  } else {
    afterFade();
  }
}

void GameplayControl::ShowWinAnimation() {
  if (!winAnimation || !winAnimation->HasAnimation(kWinClip)) {
    if (winAnimation) eng::LogWarning("GameplayControl: the win banner has no clip ", kWinClip);
    ShowWinPopup();  // no banner to wait for
    return;
  }
  winAnimation->gameObject->SetActive(true);
  winAnimation->enabled = true;
  winAnimation->SetToSetupPose();
  winAnimation->SetAnimation(0, kWinClip, false);
  if (eng::GameObject* label = winAnimation->gameObject->Find("Label")) {
    label->SetActive(true);
    label->localScale = eng::Vec3(0, 0, 1);
    eng::DOScale(label, 1.0f, kWinLabelPop)->SetDelay(kWinLabelDelay)->SetEase(eng::Ease::OutBack);
  }
}

void GameplayControl::ShowWinPopup() {
  // The banner's clip completes once per level; any later completion is not a second win.
  if (!winStarted || gamelink::State() != GameState::Win) return;
  if (winPopupShown_) return;
  winPopupShown_ = true;
  for (eng::GameObject* f : listFireworks)
    if (f) f->SetActive(false);
  if (winAnimation) {
    if (eng::GameObject* label = winAnimation->gameObject->Find("Label")) label->SetActive(false);
    winAnimation->enabled = false;
    winAnimation->gameObject->SetActive(false);
  }
  OpenAfterInterstitial(PopupName::POPUP_WIN);
}

// ---- Loss ----

void GameplayControl::CheckLose() {
  if (EveryGoalReserved(Targets())) return;
  if (bossAttacksInFlight > 0) return;  // the last of them looks again when it lands
  if (gamelink::State() != GameState::Playing) return;
  if (canShowContinuePopupUp) {
    gamelink::SetState(GameState::MoreMove);
    Lose(true);
    canShowContinuePopupUp = false;
  } else {
    gamelink::SetState(GameState::Lose);
    Lose(false);
  }
}

void GameplayControl::ForceLose() {
  if (gamelink::State() != GameState::Playing) return;
  // Every goal reserved: the last icons are on their way and the win follows.
  if (WinOnItsWay(Targets())) return;
  if (canShowContinuePopupUp) {
    gamelink::SetState(GameState::MoreMove);
    Lose(true);
    canShowContinuePopupUp = false;
  } else {
    gamelink::SetState(GameState::Lose);
    Lose(false);
  }
}

void GameplayControl::Lose(bool showContinue) {
  const GameState s = gamelink::State();
  if (winStarted || s == GameState::Win || LoseRunning()) return;
  // Called directly by the match check after the last shuffle: a level whose goals are all
  // reserved is being won.
  if (WinOnItsWay(Targets())) return;
  ++loseCalls;
  gamelink::SetState(showContinue ? GameState::MoreMove : GameState::Lose);
  StopHint();
  // The blocks of a lost level go back to the pool with the level: no hint may keep them.
  listBlockHint.clear();
  haveBlockHint = false;
  if (character) character->SetAnimation(0, "sad", true);
  loseCrt_ = StartCoroutine(LoseCrt(showContinue));
}

eng::Routine GameplayControl::LoseCrt(bool showContinue) {
  for (int waits = 0; HaveBlockMovingOrEffecting(); ++waits) {
    if (waits >= kLoseQuietWaits) {
      eng::LogWarning("GameplayControl: the board is still busy, the level ends anyway");
      break;
    }
    co_await eng::WaitForSeconds(kQuietPoll);
  }
  if (showContinue) {
    OpenPopup(PopupName::POPUP_CONTINUE);
    co_return;
  }
  AnalyticsEvents::Current().Level_Fail(gamelink::CurrentLevel(),
                         MoveCount() > 0 ? LevelFailType::No_More_Match : LevelFailType::Out_Of_Move);
  OpenAfterInterstitial(PopupName::POPUP_LOSE);
}

void GameplayControl::OnCountdownExpired() {
  // Outside play (a level being lost or won, a paused one) a countdown decides nothing.
  if (gamelink::State() != GameState::Playing) return;
  if (!CountdownDecisionPending()) countdownCrt_ = StartCoroutine(CountdownSettleCrt(HoldTaps()));
}

bool GameplayControl::CountdownDecisionPending() const {
  return gameObject && world().IsRoutineRunning(countdownCrt_);
}

eng::Routine GameplayControl::CountdownSettleCrt(TapLock taps) {
  do {
    co_await eng::NextFrame();
  } while (gamelink::State() == GameState::Playing && !BoardSettled());
  // Out of moves at the same settle: the loss on moves offers the continue, whose reward also
  // gives the run-out countdowns their time.
  if (gamelink::State() != GameState::Playing) co_return;
  for (Cell* c : listAllCells)
    if (c->block && c->block->LosesLevelAtRest()) {
      ForceLose();
      co_return;
    }
  // The block that ran out was cleared by the move itself: play goes on.
  taps.Release();
}

bool GameplayControl::LoseRunning() const { return gameObject && world().IsRoutineRunning(loseCrt_); }

// ---- Pause ----

void GameplayControl::Pause() {
  PlaySound(AudioClipType::S_CLICK);
  // Taps off means the board is busy (a sweep, a shuffle, the goal board) or the level is ending:
  // no pause then.
  if (canClick()) OpenPopup(PopupName::POPUP_PAUSE);
}

bool GameplayControl::canClick() const {
  return !tapLocks_.AnyHeld() && gamelink::State() == GameState::Playing && !winStarted && !LoseRunning();
}

void GameplayControl::Resume() {
  // A win decided during the pause (its last icons were reserved) keeps its state.
  if (gamelink::State() != GameState::Pause) return;
  gamelink::SetState(GameState::Playing);
  StopCoroutine(resumeChecksCrt_);
  resumeChecksCrt_ = StartCoroutine(ResumeChecksCrt());
}

eng::Routine GameplayControl::ResumeChecksCrt() {
  // The settle that ran during the pause refused to end the level; the one still to come (if the
  // board is busy) runs its own checks, and these then find the level decided.
  for (int waits = 0; waits < kLoseQuietWaits && !IsBoardQuiet(); ++waits) co_await eng::WaitForSeconds(kQuietPoll);
  // Goals met during the pause are won by the watch over the level's end; moves run out are not.
  if (gamelink::State() != GameState::Playing || winStarted || LoseRunning()) co_return;
  if (MoveCount() <= 0) {
    if (!CheckWinRealtime()) CheckLose();
    co_return;
  }
  // A match check cut short by the pause never shuffled a board without a move.
  CheckHaveMatch();
}
