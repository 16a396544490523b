/*
 * Shows the loss and leads back to the map. Opening resets the heart to whole and schedules its
 * break; the life itself is not touched here, only its picture. The gameplay pool is cleared both
 * when the popup opens and when it goes. Replay is Close plus a delayed level popup.
 */
#include "ui/PopupLose.h"

#include "board/GameplayControl.h"
#include "engine/World.h"
#include "ui/PopupManager.h"
#include "ui/SoundManager.h"
#include "ui/UiButtons.h"
#include "ui/UiLink.h"
#include "ui/UiTrace.h"
#include "ui/WindowManager.h"

void PopupLose::Awake() {
  eng::GameObject* board = gameObject->Find("Board");
  heartBreakEffect = board ? board->Find("heartBreakEffect") : nullptr;
  iHeart = FindComponent<eng::SpriteRenderer>(board, "Heart");
  BindButton(board, "bReplay", [this] { Replay(); });
  BindButton(board, "bClose", [this] { Close(); });
  if (auto* title = FindComponent<eng::TextRenderer>(board, "Ribbon/Title")) title->text = "Level failed";
}

void PopupLose::OnEnable() {
  if (heartBreakEffect) heartBreakEffect->SetActive(false);
  SoundManager::PlaySound(AudioClipType::S_LOSE);
  GameplayControl::ClearPool(world());
  // The sprite is still the broken one from an earlier loss, so it is made whole before each new
  // break.
  if (iHeart) iHeart->sprite = sprHeart;
  UiTrace("lose level ", uilink::CurrentLevel());
  Invoke("BreakHeart", kBreakDelay, [this] {
    if (heartBreakEffect) {
      heartBreakEffect->SetActive(true);
      if (auto* burst = heartBreakEffect->GetComponent<eng::ParticleBurst>()) burst->Play();
    }
    if (iHeart) iHeart->sprite = sprHeartBroken;
  });
}

void PopupLose::OnDisable() { GameplayControl::ClearPool(world()); }

void PopupLose::Close() {
  SoundManager::PlaySound(AudioClipType::S_CLICK);
  PopupManager::HidePopup(PopupName::POPUP_LOSE, 0.3f);
  WindowManager::OpenWindow(GameWindow::GW_SELECT_LEVEL, 2);
}

void PopupLose::Replay() {
  // Replay goes through the map too, because PopupLevel starts a level only in the Map state.
  Close();
  // After the map has faded in, so the same level can be started again.
  PopupManager::ShowPopup(PopupName::POPUP_LEVEL, 2);
}
