// GameplayControl: board-wide effects shared by skills, obstacles and the play flow: the paced
// sweep of skill hits, the pumpkin spread, the hat release, the random block cell, the camera
// shake and the mascot's next clip.
#include "board/BlockBase.h"
#include "board/BoardEffects.h"
#include "board/Cell.h"
#include "board/CellItemBase.h"
#include "board/GameLink.h"
#include "board/GameplayControl.h"
#include "core/Vocabulary.h"
#include "engine/Log.h"
#include "engine/Pool.h"
#include "engine/Random.h"
#include "engine/Skeleton.h"
#include "engine/World.h"

namespace {
constexpr float kSweepStart = 1;
constexpr float kSweepPace = 0.2f;
constexpr int kHatBlockChance = 2;  // in 100

// Counts a running sweep for the quiet-board test and lends its list to the stuck-block test;
// released with the routine's frame.
struct SweepGuard {
  GameplayControl* gc;
  const eng::SmallVector<BlockRef>* list;
  SweepGuard(GameplayControl* g, const eng::SmallVector<BlockRef>* l) : gc(g), list(l) {
    ++gc->runningSkillSweeps;
    gc->skillSweepLists.push_back(list);
  }
  ~SweepGuard() {
    --gc->runningSkillSweeps;
    std::erase(gc->skillSweepLists, list);
  }
  SweepGuard(const SweepGuard&) = delete;
  SweepGuard& operator=(const SweepGuard&) = delete;
};

eng::Routine ClearBlockBySpecialSkillCrt(GameplayControl* gc, eng::SmallVector<BlockRef> listBlock, Cell* cellBase) {
  SweepGuard guard(gc, &listBlock);
  TapLock taps = gc->HoldTaps();
  co_await eng::WaitForSeconds(kSweepStart);
  for (const BlockRef& ref : listBlock) {
    // Checked when the hit lands: a block cleared meanwhile (or back in the pool) is skipped.
    BlockBase* b = ref.Get();
    if (!b || !b->cellBase()) continue;
    b->OnHitSpecialEffect(cellBase);
    co_await eng::WaitForSeconds(kSweepPace);
  }
  gc->SetCharacterAnimation("funny-1", false, 0);
  taps.Release();
  gc->MoveDown(0);
}

CameraShake* CameraRig(GameplayControl& gc) {
  eng::GameObject* rig = gc.gameObject->Find("CameraShake");
  if (!rig) rig = gc.world().Create("CameraShake", gc.gameObject);
  auto* shake = rig->GetComponent<CameraShake>();
  return shake ? shake : rig->AddComponent<CameraShake>();
}
}  // namespace

void GameplayControl::ClearBlockBySpecialSkill(const std::vector<BlockBase*>& listBlock, Cell* cellBase) {
  eng::SmallVector<BlockRef> refs;
  refs.reserve(listBlock.size());
  for (BlockBase* b : listBlock) refs.emplace_back(b);
  StartCoroutine(ClearBlockBySpecialSkillCrt(this, std::move(refs), cellBase));
}

void GameplayControl::ClearBlockBySpecialSkill(std::span<const BlockRef> listBlock, Cell* cellBase) {
  StartCoroutine(ClearBlockBySpecialSkillCrt(this, eng::SmallVector<BlockRef>(listBlock.begin(), listBlock.end()), cellBase));
}

void GameplayControl::PumpkinEffect() {
  if (isLastMoveBreakPumpkin) return;
  listPumpkinCells.clear();
  for (Cell* c : listAllCells)
    if (c->cellItemBase && c->cellItemBase->CellType() == CellType::PUMPKIN) listPumpkinCells.push_back(c);
  eng::ShuffleList::Shuffle(listPumpkinCells, world().random());
  for (Cell* p : listPumpkinCells)
    for (Cell* n : p->listAroundCells)
      // A block on its way somewhere (a producer's hand-out aims at it) is left alone.
      if (n->block && n->block->IsNormalOrSpecial() && !n->block->isMoving && !n->block->isEffecting &&
          !n->cellItemBase) {
        InstantiateNewPumpkin(p, n);
        return;
      }
}

void GameplayControl::InstantiateNewPumpkin(Cell*, Cell* newCell) {
  if (!newCell) return;
  CellItemBase* pumpkin = CreateCellItem(newCell->position(), CellType::PUMPKIN);
  if (!pumpkin) return;  // no pumpkin template
  PlaySound(AudioClipType::S_PUMPKIN_ATTACK);
  newCell->cellItemBase = pumpkin;
  pumpkin->SetCellBase(newCell);
  if (pumpkin->ani) pumpkin->ani->SetAnimation(0, "appear", false);
  pumpkin->SetCellLevel(1);
  pumpkin->realTimeCellLevel = 1;
  newCell->isSolid = pumpkin->isSolid;
  if (BlockBase* b = newCell->block) b->Clear({});
  newCell->block = nullptr;
  if (!prefabDatabase.newPumpkinEffect.empty())
    world().pool().Spawn(prefabDatabase.newPumpkinEffect, newCell->position(), pumpkin->gameObject);
  CheckHaveMatch();
}

void GameplayControl::CreateHatItem(Cell* cellTemp) {
  // Only into a cell the hat really left: a chain that took the clear still holds the hat, and
  // whatever else stands there now stays (nothing is overwritten or left without its cell).
  if (!cellTemp || cellTemp->block || cellTemp->cellItemBase || cellTemp->isSolid) return;
  auto& rng = world().random();
  const int r = rng.Range(0, 99);
  if (r < kHatBlockChance) {
    if (listBlockTypeForHatEffect.empty()) return;
    eng::ShuffleList::Shuffle(listBlockTypeForHatEffect, rng);
    const BlockType k = listBlockTypeForHatEffect.front();
    // A kind this build has no piece for releases nothing; it does once its template lands.
    if (!prefabDatabase.blockPrefabDict.count(k)) {
      eng::LogDebug("CreateHatItem: no template for block kind ", Name(k), ", nothing released");
      return;
    }
    auto it = itemDatabase.blockDict.find(k);
    if (it == itemDatabase.blockDict.end() || it->second.Items.empty()) {
      eng::LogWarning("CreateHatItem: no catalogue entry for block kind ", Name(k));
      return;
    }
    const auto& items = it->second.Items;
    const ItemDatabaseModule& e = items[static_cast<std::size_t>(rng.Range(0, static_cast<int>(items.size()) - 1))];
    BlockBase* b = CreateBlock(cellTemp->position(), k);
    if (!b) return;
    cellTemp->block = b;
    b->SetCellBase(cellTemp);
    b->SetBlockID(e.blockID);
    b->SetBlockLevel(e.blockLevel);
    return;
  }
  if (listCellTypeForHatEffect.empty()) return;
  eng::ShuffleList::Shuffle(listCellTypeForHatEffect, rng);
  const CellType k = listCellTypeForHatEffect.front();
  if (!prefabDatabase.cellPrefabDict.count(k)) {
    eng::LogDebug("CreateHatItem: no template for cell kind ", Name(k), ", nothing released");
    return;
  }
  auto it = itemDatabase.cellDict.find(k);
  if (it == itemDatabase.cellDict.end() || it->second.Items.empty()) {
    eng::LogWarning("CreateHatItem: no catalogue entry for cell kind ", Name(k));
    return;
  }
  const auto& items = it->second.Items;
  const ItemDatabaseModule& e = items[static_cast<std::size_t>(rng.Range(0, static_cast<int>(items.size()) - 1))];
  CellItemBase* item = CreateCellItem(cellTemp->position(), k);
  if (!item) return;
  cellTemp->cellItemBase = item;
  item->SetCellBase(cellTemp);
  item->isSolid = e.isSolid;
  cellTemp->isSolid = e.isSolid;
  item->SetCellID(e.cellId);
  item->SetCellLevel(e.cellLevel);
}

Cell* GameplayControl::GetRandomCellHaveBlock(bool avoidBubble) {
  listCells.clear();
  for (Cell* c : listAllCells) {
    const BlockBase* b = c->block;
    if (!b || !b->IsNormalOrSpecial() || b->isMoving || b->isEffecting) continue;
    if (avoidBubble && c->bubble) continue;
    listCells.push_back(c);
  }
  if (listCells.empty()) return nullptr;
  eng::ShuffleList::Shuffle(listCells, world().random());
  return listCells.front();
}

void GameplayControl::ShakeCamera(float time, float delay) { CameraRig(*this)->Shake(time, delay); }

void GameplayControl::CharacterAnimationComplete(eng::TrackEntry& trackEntry) {
  if (!character) return;
  // The mascot's choice is a look: it draws from the effects generator, so it never shifts the
  // game's own sequence.
  const CharacterClip next =
      NextCharacterClip(MoveCount(), gamelink::State(), trackEntry.animationName, world().effectsRandom());
  if (!next.name.empty()) character->SetAnimation(0, next.name, next.loop);
}

void GameplayControl::PlayCandyShowShieldSound() { PlaySound(AudioClipType::S_SHOW_CANDY_SHIELD); }

void GameplayControl::PlayCandyHideShieldSound() { PlaySound(AudioClipType::S_HIDE_CANDY_SHIELD); }
