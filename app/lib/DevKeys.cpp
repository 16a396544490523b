/*
 * Polls the keys on each update, but acts only while a board exists and the game is in the Playing
 * state. One key takes effect per frame, F2 ahead of F3 ahead of A.
 */
#include "app/lib/DevKeys.h"

#include "board/Cell.h"
#include "board/GameplayControl.h"
#include "board/Target.h"
#include "core/GameManager.h"
#include "engine/Input.h"
#include "engine/World.h"
#include "obstacles/BossBig.h"

void DevKeys::Update() {
  auto& in = world().input();
  GameplayControl* gc = GameplayControl::instance();
  if (!gc || GameManager::state() != GameState::Playing) return;
  if (in.GetKeyDown(eng::Key::F2)) {
    for (Target* t : gc->Targets()) {
      // Goals already at zero are passed over, so SetAmount is not called on them again.
      if (t->Amount() <= 0) continue;
      t->realTimeAmount = 0;
      t->SetAmount(0);
    }
  } else if (in.GetKeyDown(eng::Key::F3)) {
    gc->ForceLose();
  } else if (in.GetKeyDown(eng::Key::A)) {
    // Each big boss on the board attacks at once (one that is attacking already ignores it).
    for (Cell* c : gc->listAllCells)
      if (auto* boss = dynamic_cast<BossBig*>(c->cellItemBase); boss && boss->cellBase() == c) boss->DevAttack();
  }
}
