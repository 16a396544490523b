/*
 * Plays the gift scene: OnEnable restores the starting look, the hand animation invites a tap, and
 * Open sends the heart to the bar and then adds the life. Awake records the authored opacities
 * because the flight fades everything but the heart to 0, and OnEnable writes them back. The flag
 * opened_ is set by the first tap and cleared at the next showing.
 */
#include "ui/PopupMoreHeart.h"

#include "core/AnalyticsEvents.h"
#include "core/GameManager.h"
#include "engine/Skeleton.h"
#include "engine/Tween.h"
#include "engine/World.h"
#include "ui/HeartBar.h"
#include "ui/PopupManager.h"
#include "ui/SoundManager.h"
#include "ui/UiButtons.h"

void PopupMoreHeart::Awake() {
  eng::GameObject* board = gameObject->Find("Board");
  handAnim = FindComponent<eng::SkeletonAnimation>(board, "handAnim");
  iLayer = gameObject->GetComponent<eng::Image>();
  iLight = FindComponent<eng::Image>(board, "iLight");
  iGiftBox = board ? board->Find("iGiftBox") : nullptr;
  openObj = board ? board->Find("openObj") : nullptr;
  iHeart = FindComponent<eng::Image>(board, "openObj/iHeart");
  BindButton(board, "iGiftBox", [this] { Open(); });
  if (!board) return;
  std::vector<eng::Image*> images;
  board->GetComponentsInChildren(images, true);
  // The heart is left out so that FadeAllButTheHeart cannot touch it. The dimming layer sits on
  // the root, outside the board, and is faded separately.
  for (eng::Image* img : images)
    if (img != iHeart) images_.emplace_back(img, img->color.a);
  std::vector<eng::TextRenderer*> texts;
  board->GetComponentsInChildren(texts, true);
  for (eng::TextRenderer* t : texts) texts_.emplace_back(t, t->color.a);
}

void PopupMoreHeart::Start() {
  if (handAnim) handAnim->onComplete.Add([this](eng::TrackEntry& e) { OnHandComplete(e); });
}

void PopupMoreHeart::OnEnable() {
  opened_ = false;
  // A fade still running from the last showing is killed first, or it would go on overwriting the
  // restored alpha.
  for (auto& [img, alpha] : images_) {
    eng::DOKill(static_cast<const void*>(img));
    img->color.a = alpha;
  }
  for (auto& [t, alpha] : texts_) {
    eng::DOKill(static_cast<const void*>(t));
    t->color.a = alpha;
  }
  if (handAnim) handAnim->gameObject->SetActive(true);
  if (iLight) iLight->enabled = true;
  if (iGiftBox) iGiftBox->SetActive(true);
  if (openObj) openObj->SetActive(false);
  // The last flight left the heart at its target, scaled to 0.6 and transparent.
  if (iHeart) {
    iHeart->color.a = 1;
    iHeart->gameObject->localPosition = eng::Vec3(0, 0, 0);
  }
  if (iHeart) iHeart->gameObject->localScale = eng::Vec3(1, 1, 1);
  animCount = 2;
  if (handAnim) handAnim->SetAnimation(0, "finger-touch", false);
}

// With animCount at 2, the first finished touch leaves 1 and plays again; the second leaves 0, so
// the hand rests in its pose for kHandRest and the count returns to 2. The name check ignores
// completions of the looping pose.
void PopupMoreHeart::OnHandComplete(eng::TrackEntry& entry) {
  if (entry.animationName != "finger-touch" || !handAnim) return;
  --animCount;
  if (animCount > 0) {
    handAnim->SetAnimation(0, "finger-touch", false);
    return;
  }
  handAnim->SetAnimation(0, "pose", true);
  animCount = 2;
  Invoke("HandAgain", kHandRest, [this] {
    if (handAnim) handAnim->SetAnimation(0, "finger-touch", false);
  });
}

eng::GameObject* PopupMoreHeart::FlightTarget() const {
  if (iHeartInBar) return iHeartInBar;
  HeartBar* bar = HeartBar::instance();
  return bar ? bar->gameObject->Find("iHeart") : nullptr;
}

void PopupMoreHeart::Open() {
  if (opened_) return;  // one life per video
  opened_ = true;
  if (iGiftBox) iGiftBox->SetActive(false);
  if (openObj) openObj->SetActive(true);
  SoundManager::PlaySound(AudioClipType::S_REWARD_BOOSTER);

  auto finish = [] {
    AnalyticsEvents::Current().MoreHeart(GameManager::CurrentLevel());
    SoundManager::PlaySound(AudioClipType::S_TARGET_COMPLETE);
    PopupManager::HidePopup(PopupName::POPUP_MORE_HEART, 0);
    GameManager::SetHeartCount(GameManager::HeartCount() + 1);
  };
  // With no heart to fly, the life still comes after the same 2 + 2 = 4 s.
  if (!iHeart) {
    DelayedCall(kFlyDelay + kFlyTime, finish);
    return;
  }
  eng::GameObject* heart = iHeart->gameObject;
  eng::GameObject* target = FlightTarget();
  // The target is read once, at the tap. Without one the heart moves to where it already is, so
  // the sequence still runs to its end and adds the life.
  const eng::Vec3 to = target ? target->position() : heart->position();
  // Counted from the tap: the flight and the fades start at 2 s, the heart arrives at 4 s, fades
  // for 0.5 s, and finish runs at about 4.5 s.
  eng::DOMove(heart, to, kFlyTime)
      ->SetEase(eng::Ease::InOutBack)
      ->SetDelay(kFlyDelay)
      ->OnStart([this, heart] {
        SoundManager::PlaySound(AudioClipType::S_SHUFFLE_BOARD);
        if (iLayer) eng::DOFade(iLayer, 0, kFadeTime);
        FadeAllButTheHeart();
        eng::DOScale(heart, eng::Vec3(0.6f, 0.6f, 1), 1.0f);
      })
      ->OnComplete([this, finish] { eng::DOFade(iHeart, 0, 0.5f)->OnComplete(finish); });
}

void PopupMoreHeart::FadeAllButTheHeart() {
  // Only the heart flies to the bar: the ribbon, glow and texts must not stay over the map.
  for (auto& [img, alpha] : images_) eng::DOFade(img, 0, kFadeTime);
  for (auto& [t, alpha] : texts_) eng::DOFade(t, 0, kFadeTime);
  if (handAnim) handAnim->gameObject->SetActive(false);
}
