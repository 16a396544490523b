// GameplayControl: resolving a tap on a group-kind block (a miss, a cleared group, a merge).
#include "board/BlockBase.h"
#include "board/Cell.h"
#include "board/CellBubble.h"
#include "board/CellItemBase.h"
#include "board/CreateSpecialBlockEffect.h"
#include "board/GameplayControl.h"
#include "board/Target.h"
#include "core/Vocabulary.h"
#include "engine/Pool.h"
#include "engine/SmallBlocks.h"
#include "engine/Tween.h"
#include "engine/World.h"

namespace {
constexpr float kMissShakeTime = 0.5f;
constexpr float kMissShakeStrength = 0.05f;
constexpr float kFallAfterClear = 0.1f;
constexpr float kFallAfterMerge = 0.4f;

bool OnChain(const BlockBase* b) {
  const Cell* c = b->cellBase();
  return c && c->cellItemBase && c->cellItemBase->CellType() == CellType::CHAIN;
}
}  // namespace

void GameplayControl::GetNormalBlocksToClear(Cell* cellBase) {
  BlockBase* t = cellBase ? cellBase->block : nullptr;
  if (!t) return;
  const int colour = t->BlockID();
  listBlockToClear.clear();
  listBlockToClear.push_back(t);
  cellBase->GetNormalBlockAround(listBlockToClear);
  const int n = static_cast<int>(listBlockToClear.size());
  if (n == 1) {
    MissTap(*t);
    return;
  }
  SetMoveCount(MoveCount() - 1);
  AttackBossesBesideGroup(n);
  // The group is copied: clears can run code (neighbour hits, goals) that searches groups again.
  const eng::SmallVector<BlockBase*> group(listBlockToClear.begin(), listBlockToClear.end());
  if (n <= 4) {
    for (BlockBase* b : group)
      b->Clear({.createNewBlockInInst = true, .createBreakEffect = true, .activeSpecialSkill = true});
    PlaySound(AudioClipType::S_BLOCK_NORMAL_BREAK);
    MoveDown(kFallAfterClear);
    return;
  }
  // Five or more merge into a special in the tapped cell.
  for (BlockBase* b : group) PullIntoSpecial(*b, t, *cellBase);
  CreateSpecialFromGroup(*cellBase, SpecialForGroupSize(n), colour);
  MoveDown(kFallAfterMerge);
}

void GameplayControl::MissTap(BlockBase& t) {
  if (!t.isMoving && !t.isEffecting) {
    eng::DOKill(t.gameObject, true);
    eng::DOShakePosition(t.gameObject, kMissShakeTime, kMissShakeStrength, 10, 90, true);
  }
  PlaySound(AudioClipType::S_MISS);
  MoveDown(kFallAfterClear);
}

void GameplayControl::AttackBossesBesideGroup(int n) {
  boss.clear();
  miniBoss.clear();
  for (BlockBase* b : listBlockToClear) {
    Cell* c = b->cellBase();
    if (!c) continue;
    for (Cell* around : c->listAroundCells) {
      CellItemBase* item = around->cellItemBase;
      if (!item) continue;
      if (item->CellType() == CellType::BOSS) boss.push_back(item);
      else if (item->CellType() == CellType::BOSS_MINI) miniBoss.push_back(item);
    }
  }
  // Each block of the group sends one attack at every boss beside the group, in turn.
  for (auto* list : {&boss, &miniBoss}) {
    if (list->empty()) continue;
    for (int i = 0; i < n; ++i)
      for (CellItemBase* item : *list)
        if (item->CellLevel() > 0) listBlockToClear[i]->AttackBoss(item, 5 + 0.2f * i);
  }
}

void GameplayControl::PullIntoSpecial(BlockBase& b, const BlockBase* tappedBlock, Cell& tapped) {
  const bool isTapped = &b == tappedBlock;
  const bool tappedInSpawn = isTapped && tapped.isInstCell;
  // A chained block stays on the board and only lowers its chain: no merge sprite, no goal.
  if (!OnChain(&b)) {
    if (boss.empty() && !createSpecialEffectPrefab.empty()) {
      if (eng::GameObject* go = world().pool().Spawn(createSpecialEffectPrefab, b.position(), board)) {
        if (auto* fx = go->GetComponent<CreateSpecialBlockEffect>()) {
          if (fx->render) {
            if (b.render) fx->render->sprite = b.render->sprite;
            fx->render->sortingOrder = isTapped ? 501 : 500;
          }
          fx->MoveToTarget(&tapped);
        }
      }
    }
    if (Target* g = FindTargetMatch(&b); g && g->Amount() > 0) g->SetAmount(g->Amount() - 1);
    if (Cell* c = b.cellBase(); c && c->bubble) c->bubble->Clear();
  }
  if (tappedInSpawn) b.Clear({});  // no refill of the cell the special takes
  else b.Clear({.createNewBlockInInst = true});
}

void GameplayControl::CreateSpecialFromGroup(Cell& tapped, BlockType type, int colour) {
  BlockBase* special = CreateBlock(tapped.position(), type);
  SetCharacterAnimation("attention-1", false, 0.5f);
  PlaySound(AudioClipType::S_CREATE_SPECIAL_BLOCK);
  if (!special) return;
  if (!prefabDatabase.specialBlockInstEffect.empty())
    world().pool().Spawn(prefabDatabase.specialBlockInstEffect, special->position(), special->gameObject);
  if (tapped.block != nullptr) {
    // The tapped block stayed (it could not leave its cell): the special has nowhere to go.
    world().pool().Despawn(special->gameObject);
    return;
  }
  special->SetCellBase(&tapped);
  tapped.block = special;
  special->SetBlockID(colour);
  eng::DOKill(special->gameObject, false);
  special->isMoving = false;
  special->isEffecting = false;
}
