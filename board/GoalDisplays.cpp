/*
 * Animates and wires the play screen's displays, and watches each frame for a level that has come
 * to rest without ending. AddGoalDisplaysToPlayScene registers the component types, instantiates
 * the templates and stores pointers to their parts in the controller; a missing template or child
 * leaves that part out. From then on ScoreBarFill copies the fill set on the bar's Image to a
 * sprite, while LevelEndWatch reads the game state, the goals and the board's quiet, and calls
 * back into the controller's CheckWin or RestartHint.
 */
#include "board/GoalDisplays.h"

#include <algorithm>
#include <mutex>
#include <string>

#include <nlohmann/json.hpp>

#include "board/GameLink.h"
#include "board/GameplayControl.h"
#include "board/MissionBoard.h"
#include "board/Target.h"
#include "engine/Components.h"
#include "engine/Log.h"
#include "engine/Pool.h"
#include "engine/Skeleton.h"
#include "engine/Templates.h"
#include "engine/Tween.h"
#include "engine/World.h"

// ---- Moves warning ----

void MovesWarning::OnEnable() {
  // Tweens of an earlier showing are stopped first, or a pending shrink could hide the warning
  // early. Both new tweens start now: full size is reached at about 0.3 s, the shrink begins at
  // 1.6 s and the object goes inactive at about 1.9 s.
  eng::DOKill(gameObject, false);
  gameObject->localScale = eng::Vec3(0.3f, 0.3f, 1);
  eng::DOScale(gameObject, 1.0f, kPopTime)->SetEase(eng::Ease::OutBack);
  eng::DOScale(gameObject, 0.0f, kPopTime)
      ->SetDelay(kShowTime)
      ->SetEase(eng::Ease::InBack)
      ->OnComplete([this] { gameObject->SetActive(false); });
}

// ---- Score bar ----

void ScoreBarFill::Configure(const nlohmann::json& f) { eng::ReadField(f, "width", width); }

void ScoreBarFill::Awake() {
  if (auto* f = gameObject->Find("fill")) source_ = f->GetComponent<eng::Image>();
  if (auto* s = gameObject->Find("fillSprite")) sprite_ = s->GetComponent<eng::SpriteRenderer>();
  // The authored height is kept because Update rewrites the whole size and only the width may
  // follow the fill.
  if (sprite_) height_ = sprite_->size.y;
}

void ScoreBarFill::Update() {
  if (!source_ || !sprite_) return;
  const float w = width * std::clamp(source_->fillAmount, 0.0f, 1.0f);
  sprite_->enabled = w > 0.01f;
  sprite_->size = eng::Vec2(w, height_);
  // Moving the centre by half the drawn width keeps the left end fixed: with width 4.42 and fill
  // 0.5, w is 2.21 and x is -1.105, so the sprite spans -2.21 to 0.
  sprite_->gameObject->localPosition.x = -width / 2 + w / 2;
}

// ---- Fireworks ----

void FireworksLoop::Configure(const nlohmann::json& f) {
  eng::ReadField(f, "interval", interval);
  eng::ReadField(f, "firstDelay", firstDelay);
}

void FireworksLoop::OnEnable() {
  if (firstDelay > 0) DelayedCall(firstDelay, [this] { Burst(); });
  else Burst();
}

// Each burst schedules the next one, so an interval of zero or less gives a single burst.
void FireworksLoop::Burst() {
  if (auto* p = gameObject->GetComponent<eng::ParticleBurst>()) p->Play();
  if (interval > 0) DelayedCall(interval, [this] { Burst(); });
}

// ---- The watch over the end of a level ----

void LevelEndWatch::Update() {
  GameplayControl* gc = GameplayControl::instance();
  if (!gc) return;
  const GameState s = gamelink::State();
  // The continue offer was taken: the level is played again with its new moves (taps come back
  // with the state), and an idle player is shown a group again (the offer stopped the hint).
  if (lastState_ == static_cast<int>(GameState::MoreMove) && s == GameState::Playing && gc->MoveCount() > 0)
    gc->RestartHint();
  // Stored only after the comparison above, so the change from MoreMove to Playing is seen once
  // and the hint timer is not restarted every frame.
  lastState_ = static_cast<int>(s);
  // A goal board left over from a level that was left must not hold the next level's start.
  if (gc->missionBoard && s != GameState::ShowingMission && gc->missionBoard->gameObject->activeSelf())
    gc->missionBoard->gameObject->SetActive(false);

  if (gc->winStarted || gc->LoseRunning() || (s != GameState::Playing && s != GameState::Win) || !gc->IsBoardQuiet()) {
    quietFrames_ = 0;
    return;
  }
  // Quiet frames must follow one another, as a busy one sets the count back to zero. The 60th runs
  // the check and also resets the count, so a level that stays quiet is examined again 60 frames
  // later.
  if (++quietFrames_ < kQuietFrames) return;
  quietFrames_ = 0;

  // allMet starts true and would hold for an empty list, so anyGoal is needed to keep a level
  // without goals from being won here.
  bool anyGoal = false, allMet = true;
  for (const Target* t : gc->Targets()) {
    if (!t->HasGoal()) continue;
    anyGoal = true;
    if (t->Amount() > 0) allMet = false;
  }
  if (s == GameState::Playing) {
    if (anyGoal && allMet) {
      eng::LogWarning("LevelEndWatch: every goal is met but the win never started; it starts now");
      gc->CheckWin();
    }
    return;
  }
  // State Win: every unit is reserved, yet a display still waits for icons that will not come.
  for (Target* t : gc->Targets())
    if (t->Amount() > 0 && t->realTimeAmount <= 0) {
      eng::LogWarning("LevelEndWatch: ", t->Amount(), " reserved goal units never reached their display");
      t->SetAmount(0);
    }
  // winStarted is read again because the SetAmount calls above come after the first test; a win
  // already begun by then is not started twice.
  if (!gc->winStarted) gc->CheckWin();
}

// ---- Registration and the play screen ----

void RegisterGoalComponents() {
  static std::once_flag once;
  std::call_once(once, [] {
    eng::RegisterComponent<StartNewGameMissionBoard>("StartNewGameMissionBoard");
    eng::RegisterComponent<MovesWarning>("MovesWarning");
    eng::RegisterComponent<FireworksLoop>("FireworksLoop");
    eng::RegisterComponent<ScoreBarFill>("ScoreBarFill");
    eng::RegisterComponent<LevelEndWatch>("LevelEndWatch");
  });
}

namespace {
eng::GameObject* FromTemplate(eng::World& world, const char* name, eng::GameObject* parent) {
  eng::GameObject* go = world.templates().Instantiate(name, parent);
  if (!go) eng::LogWarning("PlayScene: no template ", name, ", the play screen goes without it");
  return go;
}

template <class T>
T* ComponentAt(eng::GameObject* root, const std::string& path) {
  eng::GameObject* go = root ? root->Find(path) : nullptr;
  return go ? go->GetComponent<T>() : nullptr;
}
}  // namespace

void AddGoalDisplaysToPlayScene(eng::World& world, eng::GameObject* root, GameplayControl* control,
                                bool missionBoard) {
  // Registration comes before the first template is instantiated, so the component names are known
  // by then. It also precedes the null test, so the types are registered even without a
  // controller.
  RegisterGoalComponents();
  if (!control) return;

  if (eng::GameObject* bar = FromTemplate(world, "ScoreBar", root)) {
    control->startStarsBar = bar->Find("start");
    control->iScorebar = ComponentAt<eng::Image>(bar, "fill");
    if (control->iScorebar) control->iScorebar->fillAmount = 0;
    control->listScorebarStars.clear();
    // A missing star is skipped without leaving a gap: if slot2 is absent, slot3 takes index 1 in
    // the list.
    for (int k = 1; k <= 3; ++k)
      if (eng::GameObject* star = bar->Find("slot" + std::to_string(k) + "/on")) {
        star->SetActive(false);
        control->listScorebarStars.push_back(star);
      }
  }

  if (eng::GameObject* warning = FromTemplate(world, "MovesWarning", root)) {
    control->tMoveRest = warning->GetComponent<eng::TextRenderer>();
    warning->SetActive(false);
  }

  if (eng::GameObject* layer = FromTemplate(world, "WinLayer", root)) {
    control->GamePlayTopCanvas = layer->GetComponent<eng::Canvas>();
    control->iWinBackground = ComponentAt<eng::Image>(layer, "WinBackground");
    if (control->iWinBackground) control->iWinBackground->gameObject->SetActive(false);
    control->listFireworks.clear();
    if (eng::GameObject* fireworks = layer->Find("Fireworks"))
      for (eng::GameObject* f : fireworks->children()) {
        f->SetActive(false);
        control->listFireworks.push_back(f);
      }
    control->winAnimation = ComponentAt<eng::SkeletonAnimation>(layer, "WinAnimation");
    if (control->winAnimation) {
      control->winAnimation->gameObject->SetActive(false);
      // The handler holds the bare controller pointer, so the controller must still exist whenever
      // this animation completes.
      control->winAnimation->onComplete.Add([control](eng::TrackEntry&) { control->ShowWinPopup(); });
    }
  }

  if (eng::GameObject* mission = missionBoard ? FromTemplate(world, "MissionBoard", root) : nullptr) {
    mission->SetActive(false);
    control->missionBoard = mission->GetComponent<StartNewGameMissionBoard>();
  }

  // The watch is added even when templates are missing, since it needs only the controller
  // instance. Here root is used without a test and must not be null.
  root->AddComponent<LevelEndWatch>();
}
