#include "ui/GameScene.h"

#include "blocks/BoosterControl.h"
#include "board/GameplayControl.h"
#include "board/MissionBoard.h"
#include "board/PlayScene.h"
#include "core/GameManager.h"
#include "engine/Log.h"
#include "engine/Templates.h"
#include "engine/World.h"
#include "services/AdNetworks.h"
#include "services/AdOverlay.h"
#include "services/Ads.h"
#include "services/AnalyticsTransport.h"
#include "services/NotificationService.h"
#include "services/RemoteConfigService.h"
#include "services/ServiceHub.h"
#include "ui/PopupManager.h"
#include "ui/SoundManager.h"
#include "ui/TimeCounter.h"
#include "ui/UiTrace.h"
#include "ui/UiComponents.h"
#include "ui/WindowManager.h"

namespace {
// The screen trace follows the full-screen ads too, with where their buttons are, so a test in
// the real window can watch a video to its end and close an interstitial.
void TraceAdOverlay(eng::World& world, AdOverlay& overlay) {
  overlay.observer = [&world, &overlay](std::string_view event) {
    if (!UiTraceEnabled()) return;
    UiTrace("ad ", event);
    auto where = [&world](const char* name, eng::Button* b) {
      if (!b) return;
      const eng::Rect r = world.ScreenRect(b->gameObject);
      UiTrace("button AD/", name, " at ", static_cast<int>(r.x + r.w / 2), " ",
              static_cast<int>(eng::kLogicalHeight - (r.y + r.h / 2)));
    };
    if (event == "interstitial open") where("Close", overlay.interstitialCloseButton());
    if (event == "video open" || event == "video watched") where("Video", overlay.videoButton());
  };
}

template <class T>
T* FromTemplate(eng::World& world, const char* name, eng::GameObject* parent) {
  eng::GameObject* go = world.templates().Instantiate(name, parent);
  T* c = go ? go->GetComponent<T>() : nullptr;
  if (!c) eng::LogWarning("scn_game: template ", name, " did not give its controller");
  return c;
}
}  // namespace

GameScene BuildGameScene(eng::World& world) {
  RegisterGameComponents();
  GameScene scene;
  scene.root = world.Create("scn_game");
  scene.gameManager = world.Create("GameManager", scene.root)->AddComponent<GameManager>();
  scene.services = ServiceHub::Create(world);
  if (auto* ads = ServiceHub::Get<Ads>(); ads && ads->overlay()) TraceAdOverlay(world, *ads->overlay());
  scene.sound = FromTemplate<SoundManager>(world, "SoundManager", scene.root);
  // The lives counter credits the time that passed since the last run on its first frame.
  FromTemplate<TimeCounter>(world, "TimeCounter", scene.root);

  PlayScene play = BuildPlayScene(world);
  scene.gameplay = play.control;
  if (play.control) play.control->cameraWaitsForPlayWindow = true;
  scene.playWindow = play.root;
  if (play.root) {
    play.root->SetParent(scene.root, false);
    // The board controller stays alive for the whole run (a level starts while the map is still
    // fading out); the play window proper is the play screen's canvas. The map lives far to the
    // side of the board, so the board's world objects are never seen on the map.
    scene.playWindow = world.templates().Instantiate("PlayUI", play.root);
    // The board's own screen-space layers (the win layer, the goal board) belong to the play
    // window: hidden with it on the map, shown with it in play.
    if (scene.playWindow && play.control) {
      if (play.control->GamePlayTopCanvas) play.control->GamePlayTopCanvas->gameObject->SetParent(scene.playWindow, false);
      if (play.control->missionBoard) play.control->missionBoard->gameObject->SetParent(scene.playWindow, false);
    }
    AddBoostersToPlayScene(world, scene.playWindow ? scene.playWindow : play.root, play.control);
  }
  scene.windows = FromTemplate<WindowManager>(world, "WindowManager", scene.root);
  scene.popups = FromTemplate<PopupManager>(world, "PopupManager", scene.root);
  return scene;
}
