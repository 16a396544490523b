#include "ui/PopupWin.h"

#include <algorithm>

#include "board/GameplayControl.h"
#include "engine/GameLocals.h"
#include "engine/Tween.h"
#include "engine/World.h"
#include "ui/PopupManager.h"
#include "ui/SoundManager.h"
#include "ui/UiButtons.h"
#include "ui/UiLink.h"
#include "ui/UiTrace.h"
#include "ui/WindowManager.h"

namespace {
// The level whose win is recorded but whose popup has not opened yet: a second call for the same
// win (the popup after the board) must neither clear the new-level effect nor return a 2nd life.
struct RecordedWin {
  int level = 0;
};
}  // namespace

void PopupWin::RecordWin(int level, int stars) {
  if (!uilink::HasGame()) return;
  int& recordedWinLevel = eng::World::current()->locals().Get<RecordedWin>().level;
  if (recordedWinLevel != level) {
    recordedWinLevel = level;
    uilink::SetShowNewLevelEffect(false);
    if (uilink::LevelMax() < level + 1) {
      uilink::SetLevelMax(level + 1);
      uilink::SetShowNewLevelEffect(true);
    }
    // The life spent on Play comes back (with a full stock this only resets the regeneration).
    uilink::SetHeartCount(uilink::HeartCount() + 1);
  }
  uilink::SetLevelStars(level, std::max(uilink::LevelStars(level), stars));
  uilink::SaveData();
}

void PopupWin::ForgetRecordedWin() {
  if (eng::World* w = eng::World::current())
    if (RecordedWin* win = w->locals().Find<RecordedWin>()) win->level = 0;
}

void PopupWin::Awake() {
  listStars.clear();
  for (int i = 0; i < 3; ++i)
    if (auto* s = gameObject->Find("Board/Stars/Star" + std::to_string(i))) listStars.push_back(s);
  eng::GameObject* board = gameObject->Find("Board");
  BindButton(board, "bContinue", [this] { Continue(); });
  title_ = FindComponent<eng::TextRenderer>(board, "Ribbon/Title");
}

void PopupWin::OnEnable() {
  const int level = uilink::CurrentLevel();
  const int stars = GameplayControl::instance() ? GameplayControl::instance()->Star : 0;
  RecordWin(level, stars);
  ForgetRecordedWin();  // this win is done; the next one records afresh
  if (title_) title_->text = "Level " + std::to_string(level);
  for (auto* s : listStars) s->SetActive(false);
  UiTrace("win level ", level, " stars ", stars, " levelMax ", uilink::LevelMax());
  StartCoroutine(StarCrt(stars));
}

eng::Routine PopupWin::StarCrt(int stars) {
  co_await eng::WaitForSeconds(kStarWait);
  static constexpr AudioClipType kStarSounds[] = {AudioClipType::S_STAR_1, AudioClipType::S_STAR_2,
                                                  AudioClipType::S_STAR_3};
  for (int i = 0; i < static_cast<int>(listStars.size()) && i < 3; ++i) {
    if (i >= stars) continue;
    eng::GameObject* s = listStars[i];
    s->SetActive(true);
    s->localScale = eng::Vec3(1.6f, 1.6f, 1);
    eng::DOScale(s, 1.0f, 0.25f)->SetEase(eng::Ease::OutBack);
    SoundManager::PlaySound(kStarSounds[i]);
    co_await eng::WaitForSeconds(kStarStep);
  }
}

void PopupWin::Continue() {
  Close();
  WindowManager::OpenWindow(GameWindow::GW_SELECT_LEVEL, 2);
}

void PopupWin::Close() {
  SoundManager::PlaySound(AudioClipType::S_CLICK);
  GameplayControl::ClearPool(world());
  PopupManager::HidePopup(PopupName::POPUP_WIN, 0.3f);
}
