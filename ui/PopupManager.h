#pragma once
// Opens popups by name after an optional delay, keeps the list of open popups in opening order,
// and closes a popup with a slide-out of its panel.
//
// The popups are authored templates (assets/templates/<Template>.json) listed in the manager's
// own template field "PopupDatabase": [{"name": "POPUP_WIN", "template": "PopupWin"}, ...]. The
// manager builds each one, inactive, under its own object when it is created. In a popup template
// the root carries the dimming Image and the popup's controller (the first behaviour on the root);
// the child named "Board" is the panel that slides.
//
// One manager per running game (PopupManager::instance()), cleared when the manager goes away;
// the board reaches it as the PopupOpener of its world. With no manager the static entry points
// log and do nothing.
#include <string>
#include <vector>

#include "core/PopupName.h"
#include "core/PopupOpener.h"
#include "engine/GameLocals.h"
#include "engine/GameObject.h"
#include "engine/Log.h"
#include "engine/TweenFwd.h"

namespace eng { class Image; }

struct PopupModule {
  PopupName name = PopupName::POPUP_WIN;
  eng::GameObject* PopupObj = nullptr;
  eng::GameObject* Board = nullptr;
  eng::Behaviour* scriptControl = nullptr;
  template <class T> T* script() const { return dynamic_cast<T*>(scriptControl); }

  // The authored rest state that every opening restores (the slide-out moves the panel away and
  // fades the dimming image).
  eng::Image* dim = nullptr;
  float dimAlpha = 0.6f;
  eng::Vec3 boardRest{};
  eng::TweenPtr slide, fade;  // the running slide-out and dimming fade, if any
  eng::TweenPtr pop;          // the running opening animation
};

class PopupManager : public eng::Behaviour, public PopupOpener, public eng::GameInstance<PopupManager> {
 public:
  struct DatabaseEntry {
    PopupName name;
    std::string templateName;
  };
  std::vector<DatabaseEntry> PopupDatabase;       // authored
  std::vector<PopupName> listPopupOpening;         // open popups, oldest first, each at most once
  std::vector<PopupModule> popupDict;              // one module per name (first authored wins)

  ~PopupManager() override;
  void Configure(const nlohmann::json& fields) override;
  void Awake() override;

  // Starts the opening (after `delay` seconds; 0 still opens on a later frame) and returns the
  // popup's controller at once, typed by the caller. A name missing from the authored list logs
  // and gives nullptr. Opening a popup that is sliding out brings it back.
  template <class T = eng::Behaviour>
  static T* ShowPopup(PopupName name, float delay = 0) {
    return dynamic_cast<T*>(ShowPopupController(name, delay));
  }
  static eng::Behaviour* ShowPopupController(PopupName name, float delay) {
    PopupManager* m = instance();
    if (!m) return NoManager("ShowPopup", name);
    return m->DoShowPopup(name, delay);
  }
  // Slides the popup's panel out over `time` seconds (0: on the next frame, silently); the popup
  // stays listed until the slide has finished. A popup that is not listed is left alone.
  static void HidePopup(PopupName name, float time = 0.3f) {
    PopupManager* m = instance();
    if (!m) { NoManager("HidePopup", name); return; }
    m->DoHidePopup(name, time);
  }

  // Read by other screens (the map, the back key).
  static bool IsOpen(PopupName name) {
    const PopupManager* m = instance();
    if (!m) return false;
    for (PopupName n : m->listPopupOpening)
      if (n == name) return true;
    return false;
  }
  static bool AnyOpen() {
    const PopupManager* m = instance();
    return m && !m->listPopupOpening.empty();
  }
  // Whether a popup that dims what lies behind it is up (open, and not sliding out): the screen
  // behind holds its idle motion meanwhile.
  static bool DimmingOpen() {
    const PopupManager* m = instance();
    return m && m->DoDimmingOpen();
  }
  // The back key: closes the last open popup when it is pause, level, settings or exit.
  static void OnBackKey() {
    if (PopupManager* m = instance()) m->DoBackKey();
  }

  eng::Behaviour* DoShowPopup(PopupName name, float delay) override;
  bool IsPopupOpen(PopupName name) const override;
  virtual void DoHidePopup(PopupName name, float time);
  virtual void DoBackKey();

  PopupModule* Find(PopupName name);
  const PopupModule* Find(PopupName name) const;
  bool DoDimmingOpen() const;
  // The root of the popup objects (a screen-space canvas above the windows).
  eng::GameObject* popupRoot() const { return root_; }

 private:
  static eng::Behaviour* NoManager(const char* what, PopupName name) {
    eng::LogWarning("PopupManager: no popup manager for ", what, " ", PopupNameToString(name));
    return nullptr;
  }
  eng::Routine OpenCrt(PopupName name, float delay);
  void Open(PopupModule& module);
  void TraceButtons(const PopupModule& module);
  eng::GameObject* root_ = nullptr;
};
