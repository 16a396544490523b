/*
 * Holds the board's taps while a level's hint is on show. Each showing looks up the entry of the
 * current level and hands it to Play, which sets the text and starts the first clip; from then on
 * the skeleton's completion event drives the cycle. Close gives the taps back and moves a level
 * that was waiting on its tutorial into play.
 */
#include "ui/PopupTutorial.h"

#include "board/GameLink.h"
#include "board/GameplayControl.h"
#include "core/GameManager.h"
#include "engine/Components.h"
#include "engine/Log.h"
#include "engine/Resources.h"
#include "engine/World.h"
#include "ui/PopupManager.h"

void PopupTutorial::Awake() {
  if (auto* a = gameObject->FindDeep("Anim")) ani = a->GetComponent<eng::SkeletonAnimation>();
  if (auto* t = gameObject->FindDeep("Text")) tText = t->GetComponent<eng::TextRenderer>();
  if (auto* b = gameObject->FindDeep("bClose"))
    if (auto* button = b->GetComponent<eng::Button>()) button->onClick.Add([this] { Close(); });
}

void PopupTutorial::OnDisable() { tapLock_.Release(); }

void PopupTutorial::OnEnable() {
  closing_ = false;
  if (auto* gc = GameplayControl::instance()) tapLock_ = gc->HoldTaps();
  const TutorialDatabase db = TutorialDatabase::Load(world().resources());
  const TutorialModule* entry = db.Find(gamelink::CurrentLevel());
  if (!entry) return;
  Play(*entry);
}

void PopupTutorial::Play(const TutorialModule& entry) {
  if (tText) tText->text = entry.text;
  aniCountMax = entry.animCount;
  aniCount = 1;
  if (!ani) {
    eng::LogWarning("PopupTutorial: no animation to show");
    return;
  }
  GameManager::ChangeDataAsset(ani, entry.animData);
  // Play can run again on the same skeleton, so the earlier handler goes first; with two handlers,
  // one finished clip would advance aniCount twice.
  if (subscribed_) subscribed_->onComplete.Remove(completeToken_);
  completeToken_ = ani->onComplete.Add([this](eng::TrackEntry& e) { OnClipComplete(e); });
  subscribed_ = ani;
  ani->ClearTracks();
  ani->SetToSetupPose();
  // One clip loops by itself; several play once each and are chained on completion.
  if (aniCountMax > 1) ani->SetAnimation(0, TutorialClip(1, aniCountMax), false);
  else ani->SetAnimation(0, TutorialClip(1, 1), true);
}

void PopupTutorial::OnClipComplete(eng::TrackEntry&) {
  if (!ani || aniCountMax <= 1) return;  // the single clip loops
  // With three clips the count runs 1, 2, 3, 1 and so on.
  if (aniCount < aniCountMax) ++aniCount;
  else aniCount = 1;
  ani->SetAnimation(0, TutorialClip(aniCount, aniCountMax), false);
}

void PopupTutorial::Close() {
  // Hiding takes kHideTime, so a second close can arrive meanwhile; it is ignored until OnEnable
  // clears the flag at the next showing.
  if (closing_) return;
  closing_ = true;
  PlayBoardSound(world(), AudioClipType::S_CLICK);
  PopupManager::HidePopup(PopupName::POPUP_TUTORIAL, kHideTime);
  tapLock_.Release();
  // Only a level still waiting on its tutorial starts being played here.
  if (gamelink::State() != GameState::Tutorial) return;
  gamelink::SetState(GameState::Playing);
}
