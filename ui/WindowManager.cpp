/*
 * Builds the window table from authored data and swaps the shown window while a backdrop covers
 * the screen. Configure must run before Awake, which turns the list into the lookup table and
 * finds the fade images. An open request then fades in, Switch exchanges the windows at full
 * cover, and the fade out ends by deactivating the backdrop. That active flag is also what
 * switching() reports, so no separate state is kept.
 */
#include "ui/WindowManager.h"

#include <nlohmann/json.hpp>

#include "board/GameplayControl.h"
#include "core/AdsService.h"
#include "engine/Components.h"
#include "engine/Input.h"
#include "engine/Templates.h"
#include "engine/Tween.h"
#include "engine/World.h"
#include "ui/PopupManager.h"
#include "ui/SoundManager.h"
#include "ui/UiLink.h"
#include "ui/UiTrace.h"

void WindowManager::Configure(const nlohmann::json& f) {
  auto it = f.find("listWindows");
  if (it == f.end()) return;
  if (!it->is_array()) {
    eng::LogWarning("WindowManager: listWindows is not a list");
    return;
  }
  // Cleared only once the new value is known to be a list; a wrong type leaves the earlier entries
  // in place.
  listWindows.clear();
  for (const auto& e : *it) {
    if (!e.is_object() || !e.contains("gameWindow") || !e["gameWindow"].is_string()) {
      eng::LogWarning("WindowManager: window entry without gameWindow skipped");
      continue;
    }
    auto w = GameWindowFromName(e["gameWindow"].get<std::string>());
    if (!w) {
      eng::LogWarning("WindowManager: unknown window ", e["gameWindow"].get<std::string>());
      continue;
    }
    WindowInfo info;
    info.gameWindow = *w;
    if (e.contains("template") && e["template"].is_string()) info.templateName = e["template"];
    if (e.contains("object") && e["object"].is_string()) info.objectName = e["object"];
    listWindows.push_back(std::move(info));
  }
}

void WindowManager::Awake() {
  // This points into windowsDict, so it is reset before the table is cleared below.
  openingWindow = nullptr;
  uilink::SetOpenHomeWindow([] { OpenWindow(GameWindow::GW_HOME, 0); });
  if (auto* bg = gameObject->Find("FadeBg")) {
    iFadeBg = bg->GetComponent<eng::Image>();
    if (auto* fade = bg->Find("Fade")) iFade = fade->GetComponent<eng::Image>();
    bg->SetActive(false);
  }
  windowsDict.clear();
  for (auto& info : listWindows) {
    // Tested before the template is built, so a duplicate entry leaves no extra window object
    // behind.
    if (windowsDict.count(info.gameWindow)) continue;  // the first entry of a window wins
    if (!info.templateName.empty()) {
      // Windows sit beside the manager, below it in drawing order.
      eng::GameObject* parent = gameObject->parent() ? gameObject->parent() : world().root();
      info.windowObject = world().templates().Instantiate(info.templateName, parent);
      if (!info.windowObject)
        eng::LogWarning("WindowManager: no template ", info.templateName);
      else
        info.windowObject->SetActive(false);
    }
    // The table holds a copy, and objects found later are cached there, not in listWindows. An
    // entry whose template failed is kept too, so an authored object name can still supply the
    // window.
    windowsDict[info.gameWindow] = info;
  }
}

void WindowManager::Update() {
  // The back key belongs to a full-screen ad while one is up, not to the popup under it.
  if (world().input().GetKeyDown(eng::Key::Escape) && !AdsService::Current().adOnScreen()) PopupManager::OnBackKey();
}

WindowInfo* WindowManager::Find(GameWindow w) {
  auto it = windowsDict.find(w);
  return it == windowsDict.end() ? nullptr : &it->second;
}

eng::GameObject* WindowManager::Resolve(WindowInfo& info) {
  // Searched until found, then remembered; a miss is tried again at the next switch.
  if (!info.windowObject && !info.objectName.empty())
    info.windowObject = world().root()->FindDeep(info.objectName);
  return info.windowObject;
}

bool WindowManager::switching() const {
  return iFadeBg && iFadeBg->gameObject->activeSelf();
}

void WindowManager::DoOpenWindow(GameWindow name, float fadeTime) {
  // A quarter to fade in, half to hold and a quarter to fade out: a fadeTime of 1 gives 0.25, 0.5
  // and 0.25 seconds.
  const float q = 0.25f * fadeTime;
  const float h = 0.5f * fadeTime;
  if (!iFadeBg || !iFade) {
    // Without authored fade images the switch still happens, on the next frame.
    DelayedCall(0, [this, name] { Switch(name, 0, 0); });
    if (fadeTime > 0) SoundManager::PlaySound(AudioClipType::S_LOADING_OUT);
    return;
  }
  iFadeBg->gameObject->SetActive(true);
  eng::DOFade(iFade, 1, q)->SetEase(eng::Ease::Linear);
  if (fadeTime > 0) SoundManager::PlaySound(AudioClipType::S_LOADING_OUT);
  // Both fades last equally long, but only the backdrop's carries the callback, so the switch runs
  // once.
  eng::DOFade(iFadeBg, 1, q)->SetEase(eng::Ease::Linear)->OnComplete([this, name, q, h] {
    Switch(name, q, h);
  });
}

void WindowManager::Switch(GameWindow name, float q, float h) {
  WindowInfo* target = Find(name);
  // Resolved before anything is hidden: if the target is missing, the old window stays shown and
  // the fade out below still uncovers it.
  if (!target || !Resolve(*target)) {
    eng::LogWarning("WindowManager: window ", GameWindowName(name), " is not in the window list");
  } else {
    if (openingWindow && openingWindow->windowObject) {
      // Hidden before the target is shown, so reopening the current window ends with it active.
      openingWindow->windowObject->SetActive(false);
      // The finished level's pooled board objects are not reused.
      if (openingWindow->gameWindow == GameWindow::GW_PLAY && name == GameWindow::GW_SELECT_LEVEL)
        GameplayControl::ClearPool(world());
    }
    target->windowObject->SetActive(true);
    openingWindow = target;
    UiTrace("window ", GameWindowName(name));
  }
  if (!iFadeBg || !iFade) return;
  // The delay keeps the new window covered for the hold time before it is revealed.
  eng::DOFade(iFade, 0, q)->SetDelay(h)->SetEase(eng::Ease::Linear);
  eng::DOFade(iFadeBg, 0, q)->SetDelay(h)->SetEase(eng::Ease::Linear)->OnComplete([this] {
    iFadeBg->gameObject->SetActive(false);
  });
}

void WindowManager::OpenEditorScene() {
  auto load = [this] {
    if (loadScene) loadScene("scn_editor");
    else eng::LogWarning("WindowManager: the editor scene is not part of this build yet");
    if (iFadeBg) {
      eng::DOFade(iFade, 0, 0.25f);
      eng::DOFade(iFadeBg, 0, 0.25f)->OnComplete([this] { iFadeBg->gameObject->SetActive(false); });
    }
  };
  // With no fade images the loader runs within this call, not on the next frame as in
  // DoOpenWindow.
  if (!iFadeBg || !iFade) {
    load();
    return;
  }
  iFadeBg->gameObject->SetActive(true);
  eng::DOFade(iFade, 1, 1);
  // The scene loads only after the one-second fade is complete, so the change happens behind the
  // backdrop.
  eng::DOFade(iFadeBg, 1, 1)->OnComplete(load);
}
