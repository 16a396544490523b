/*
 * Plays the loss of one heart after a level was left, then leads to the map. The hearts are only
 * drawn from the stock, never changed here. The next button stays hidden at first so the player
 * sees the scene, and isReplay adds the level popup after the map.
 */
#include "ui/PopupLoseHeart.h"

#include "core/GameManager.h"
#include "engine/Pool.h"
#include "engine/World.h"
#include "ui/PopupManager.h"
#include "ui/SoundManager.h"
#include "ui/UiButtons.h"
#include "ui/WindowManager.h"

void PopupLoseHeart::Awake() {
  eng::GameObject* board = gameObject->Find("Board");
  // Images are named from 1 but stored from index 0; a missing one is skipped.
  for (int i = 1; i <= kMaxHeartCount; ++i)
    if (auto* img = FindComponent<eng::Image>(board, "Hearts/heart" + std::to_string(i))) listHearts.push_back(img);
  buttonNext = board ? board->Find("buttonNext") : nullptr;
  BindButton(board, "buttonNext", [this] { Close(); });
}

void PopupLoseHeart::ShowHearts(int count) {
  heartCount = count;
  for (int i = 0; i < static_cast<int>(listHearts.size()); ++i) listHearts[i]->sprite = i < count ? sprHeart : sprHeartBroken;
}

void PopupLoseHeart::OnEnable() {
  if (buttonNext) buttonNext->SetActive(false);
  // With 2 hearts left, 3 are drawn whole first; the redraw at 1.2 seconds passes 2, so the image
  // at index 2 breaks.
  ShowHearts(GameManager::HeartCount() + 1);  // the stock before the level started
  Invoke("BreakHeart", kBreakDelay, [this] {
    ShowHearts(GameManager::HeartCount());
    SoundManager::PlaySound(AudioClipType::S_LOST_HEART);
  });
  Invoke("ShowNext", kNextDelay, [this] {
    if (buttonNext) buttonNext->SetActive(true);
  });
}

void PopupLoseHeart::Close() {
  SoundManager::PlaySound(AudioClipType::S_CLICK);
  world().pool().ClearAll();
  PopupManager::HidePopup(PopupName::POPUP_LOSE_HEART, kHideTime);
  WindowManager::OpenWindow(GameWindow::GW_SELECT_LEVEL, 2);
  if (isReplay) PopupManager::ShowPopup(PopupName::POPUP_LEVEL, 2);
}
