#include "ui/HomeControl.h"

#include "engine/Components.h"
#include "engine/World.h"
#include "ui/WindowManager.h"

void HomeControl::Awake() {
  if (auto* fill = gameObject->Find("Loading/Fill")) iLoading = fill->GetComponent<eng::Image>();
  if (iLoading) iLoading->fillAmount = 0;
}

// Started once per creation of the home window: the home window is shown only at start-up.
void HomeControl::Start() { StartCoroutine(LoadingCrt()); }

eng::Routine HomeControl::LoadingCrt() {
  co_await eng::WaitForSeconds(kStartWait);
  float t = kFillTime;
  while (t > 0) {
    co_await eng::NextFrame();
    t -= world().deltaTime();
    if (iLoading) iLoading->fillAmount = t > 0 ? 1 - t : 1;
  }
  WindowManager::OpenWindow(GameWindow::GW_SELECT_LEVEL, 2);
}
