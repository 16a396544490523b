#include "obstacles/Cloud.h"

#include <cstdlib>
#include <string>

#include "board/Cell.h"
#include "board/CellBubble.h"
#include "board/CellItemBase.h"
#include "board/GamePrefabDatabase.h"
#include "board/GameplayControl.h"
#include "engine/Pool.h"
#include "engine/World.h"

namespace {
constexpr float kLeaveTime = 1.2f;
constexpr const char* kIdle = "idling";
constexpr const char* kInteract = "interact";

bool TakesBubble(const Cell& c) {
  if (c.CellType() == ::CellType::NOONE || c.bubble) return false;
  if (c.cellItemBase && c.cellItemBase->isBigCellItem) return false;
  return !(c.block && c.block->isBlockBig);
}
}  // namespace

void Cloud::OnSpawned() {
  BlockBase::OnSpawned();
  if (ani && ani->HasAnimation(kIdle)) ani->SetAnimation(0, kIdle, true);
}

void Cloud::OnClick() {
  if (ani && ani->HasAnimation(kInteract)) ani->SetAnimation(0, kInteract, false);
}

void Cloud::OnAnimationComplete(eng::TrackEntry& e) {
  if (ani && e.animationName == kInteract) ani->SetAnimation(0, kIdle, true);
}

// Only an area skill moves a cloud on.
void Cloud::OnSetBlockLevel(int, int) {}

void Cloud::OnHitSpecialEffect(Cell*) {
  // A second hit before the bubbles come renews the same call: one spread.
  Invoke("CreateBubble", kBubbleDelay, [this] { CreateBubble(); });
}

void Cloud::CreateBubble() {
  Cell* home = cellBase();
  GameplayControl* gc = GameplayControl::instance();
  if (!home || !gc) return;
  const std::string bubbleTemplate = GamePrefabDatabase::CellTemplateName(::CellType::BUBBLE);
  for (Cell* c : gc->listAllCells) {
    if (std::abs(c->x - home->x) > 1 || std::abs(c->y - home->y) > 1 || !TakesBubble(*c)) continue;
    eng::GameObject* go = world().pool().Spawn(bubbleTemplate, c->position(), c->gameObject);
    auto* bubble = go ? go->GetComponent<CellBubble>() : nullptr;
    if (!bubble) continue;
    c->bubble = bubble;
    bubble->cellBase = c;
  }
  gc->NextBlocksInst.push_back({::BlockType::CLOUD, 0, 1});
  Clear({.timeCreateBlockInInst = kLeaveTime});
  // Its cell is empty now, and the skill that hit it may have swept already: the board fills it.
  gc->MoveDown(0);
}
