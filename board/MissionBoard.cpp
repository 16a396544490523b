/*
 * Runs the level-start sequence as a chain of tweens. Begin fills the goals, takes a lock on taps
 * and slides the panel in; Arrived starts the slide out; Left hides the object and moves the game
 * state on. Each step is started by the completion of the one before, so killing the panel's
 * tweens ends the chain at that point.
 */
#include "board/MissionBoard.h"

#include "board/GameLink.h"
#include "board/GameplayControl.h"
#include "board/Target.h"
#include "core/PopupOpener.h"
#include "engine/Log.h"
#include "engine/Tween.h"
#include "engine/World.h"

void StartNewGameMissionBoard::Awake() {
  board = gameObject->Find("board");
  // Without a child named board the whole object slides, so board is never null after Awake.
  if (!board) board = gameObject;
  if (auto* t = gameObject->FindDeep("Targets")) targetControl = t->GetComponent<TargetControl>();
}

void StartNewGameMissionBoard::FillTargets() {
  if (!targetControl) return;
  if (targetControl->listTargets.empty()) targetControl->Collect();
  // The loop below adds to this offset, so it must start from zero or a second fill would shift
  // the row further.
  if (targetControl->container) targetControl->container->localPosition = eng::Vec3(0, 0, 0);
  for (Target* t : targetControl->listTargets) t->Clear();
  auto setup = gamelink::CurrentLevelSetup();
  const std::vector<Target*>& displays = targetControl->listTargets;
  for (std::size_t k = 0; k < displays.size(); ++k) {
    Target* t = displays[k];
    const bool shown = setup && k < setup->targets.size() && setup->targets[k].amount != 0;
    if (shown) {
      const LevelGoalSetup& g = setup->targets[k];
      t->InitTargets(g.isBlockData, g.cellType, g.blockType, g.id, g.amount);
      t->gameObject->SetActive(true);
      t->Show();
    } else {
      t->gameObject->SetActive(false);
      // Each hidden slot moves the row right by kSlotShift: two hidden slots give 2 * 60 = 120
      // units.
      if (targetControl->container) targetControl->container->localPosition.x += kSlotShift;
    }
  }
}

void StartNewGameMissionBoard::OnDisable() { tapLock_.Release(); }

void StartNewGameMissionBoard::Begin() {
  gameObject->SetActive(true);
  FillTargets();
  if (auto* gc = GameplayControl::instance()) tapLock_ = gc->HoldTaps();
  // A tween left from an earlier Begin would pull against the new start position and could call
  // Arrived or Left a second time.
  eng::DOKill(board, false);
  board->localPosition = eng::Vec3(0, -kSlide, 0);
  PlayBoardSound(world(), AudioClipType::S_POPUP_IN);
  eng::DOLocalMove(board, eng::Vec3(0, 0, 0), kMoveTime)
      ->SetDelay(kDelayIn)
      ->SetEase(eng::Ease::OutBack)
      ->OnComplete([this] { Arrived(); });
}

void StartNewGameMissionBoard::Arrived() {
  PlayBoardSound(world(), AudioClipType::S_SHOW_MISSION);
  eng::DOLocalMove(board, eng::Vec3(0, kSlide, 0), kMoveTime)
      ->SetDelay(kRest)
      ->SetEase(eng::Ease::InBack)
      ->OnStart([this] { PlayBoardSound(world(), AudioClipType::S_POPUP_OUT); })
      ->OnComplete([this] { Left(); });
}

void StartNewGameMissionBoard::Left() {
  // Hiding comes first, so OnDisable gives up the tap lock before the state changes, and also when
  // the early return below is taken.
  gameObject->SetActive(false);
  // Only a level still waiting on its goal board is played now (a level left meanwhile keeps
  // its taps off by its state).
  if (gamelink::State() != GameState::ShowingMission) return;
  // Set before the tutorial lookup, so a level without a tutorial, or whose popup cannot be shown,
  // is already playable on return.
  gamelink::SetState(GameState::Playing);
  const TutorialDatabase db = TutorialDatabase::Load(world().resources());
  if (!db.Find(gamelink::CurrentLevel())) return;
  if (!ShowPopup(PopupName::POPUP_TUTORIAL, kTutorialDelay)) {
    // Without the tutorial popup in this build the level is simply played.
    eng::LogWarning("MissionBoard: level ", gamelink::CurrentLevel(), " has a tutorial but no tutorial popup");
    return;
  }
  // The tutorial's state refuses taps until its popup opens and takes a lock of its own.
  gamelink::SetState(GameState::Tutorial);
}
