// The area skills of the specials (rows, columns, crosses, squares), the rainbow skills and the
// laser, which BlockBase's named entry points run. Every block can run them: boosters run them on
// whatever block stands in the cell.
#include <cstdlib>
#include <optional>
#include <span>
#include <string>
#include <utility>

#include "blocks/BlockSpecial.h"
#include "blocks/Laser.h"
#include "blocks/SpecialRegistration.h"
#include "board/BlockBase.h"
#include "board/Cell.h"
#include "board/CellItemBase.h"
#include "board/GameplayControl.h"
#include "core/Vocabulary.h"
#include "engine/Log.h"
#include "engine/Pool.h"
#include "engine/Random.h"
#include "engine/SmallBlocks.h"
#include "engine/Tween.h"
#include "engine/World.h"

namespace {

enum class Pattern { Row, Column, Cross, ThickCross, Square3, Square7 };

bool Covers(Pattern p, int X, int Y, int x, int y) {
  const int dx = std::abs(x - X), dy = std::abs(y - Y);
  switch (p) {
    case Pattern::Row: return y == Y;
    case Pattern::Column: return x == X;
    case Pattern::Cross: return x == X || y == Y;
    case Pattern::ThickCross: return dy <= 1 || dx <= 1;
    case Pattern::Square3: return dx <= 1 && dy <= 1;
    case Pattern::Square7: return dx <= 3 && dy <= 3;
  }
  return false;
}

void ClearGather(BlockBase& self) {
  // Room for the whole board at the first skill of a copy, kept from then on: a skill never
  // grows the lists in play.
  constexpr std::size_t kCells = kBoardSize * kBoardSize;
  self.listBlockToClearWithSpecialSkill.reserve(kCells);
  self.listBlockMarksForSpecialSkill.reserve(kCells);
  self.listCellItemsToClearWithSpecialSkill.reserve(kCells);
  self.listBlockToClearWithSpecialSkill.clear();
  self.listBlockMarksForSpecialSkill.clear();
  self.listCellItemsToClearWithSpecialSkill.clear();
}

void AddBlock(BlockBase& self, BlockBase* b, Cell* c, bool picked) {
  self.listBlockToClearWithSpecialSkill.emplace_back(b);
  self.listBlockMarksForSpecialSkill.push_back({c, picked});
}

// Common part of the six area skills: what stands in the pattern, falling blocks left out.
void Gather(BlockBase& self, GameplayControl& gc, Pattern p) {
  ClearGather(self);
  const Cell* centre = self.cellBase();
  for (Cell* c : gc.listAllCells) {
    if (!Covers(p, centre->x, centre->y, c->x, c->y)) continue;
    if (BlockBase* b = c->block; b && b != &self && !b->isMoving) AddBlock(self, b, c, false);
    if (CellItemBase* item = c->cellItemBase; item && !item->isEffecting)
      self.listCellItemsToClearWithSpecialSkill.emplace_back(item);
  }
}

void SpawnEffect(GameplayControl& gc, const std::string& name, eng::Vec3 pos) {
  if (name.empty()) return;
  gc.world().pool().Spawn(name, eng::Vec3(pos.x, pos.y, 0), gc.board);
}

// A plain block of the rainbow's colour that no effect holds.
bool IsColourMatch(const BlockBase& self, const BlockBase* b) {
  if (!b || b == &self || b->isMoving || b->isEffecting || b->isClearing()) return false;
  if (auto* s = dynamic_cast<const BlockSpecial*>(b); s && s->inSkill) return false;
  return b->BlockID() == self.BlockID() && IsTapGroupKind(b->BlockType());
}

bool OnChain(const Cell* c) { return c->cellItemBase && c->cellItemBase->CellType() == CellType::CHAIN; }

// A hit that lands later than its gather: the block must still be alive and where it was found; a
// plain block that another effect holds (a rainbow's pick) is left to that effect.
bool StillToHit(const BlockBase* b, const BlockBase::SkillGatherMark& m) {
  if (!b || !b->cellBase()) return false;
  if (m.picked) return true;
  if (!m.cell || m.cell->block != b) return false;
  return !(b->isEffecting && IsTapGroupKind(b->startBlockType));
}

constexpr float kLaserGrow = 0.2f;
constexpr float kPickPace = 0.05f;

// The rainbow routines run on self (stopped when it goes back to the pool), so self stays raw;
// the blocks they pick are kept by reference in its gather lists.
eng::Routine BlastColorCrt(BlockBase* self) {
  auto* gc = GameplayControl::instance();
  if (!self->cellBase() || !gc) co_return;
  gc->SetCharacterAnimation("attention-idle", true, 0);
  self->isEffecting = true;
  if (self->render) self->render->sortingOrder = 9999;
  ClearGather(*self);
  gc->PlaySound(AudioClipType::S_RAINBOW);
  for (Cell* c : gc->listAllCells) {
    BlockBase* b = c->block;
    if (!IsColourMatch(*self, b) || !self->cellBase()) continue;
    self->CreateLaser(self->cellBase()->position(), c->position(), kLaserGrow, 0.6f);
    b->RainbowEffect();
    b->isEffecting = true;
    AddBlock(*self, b, c, true);
    co_await eng::WaitForSeconds(kPickPace);
  }
  co_await eng::WaitForSeconds(0.8f);
  eng::DOKill(self->gameObject, false);
  eng::DOScale(self->gameObject, 0.f, 0.3f);
  self->Invoke("ClearBlockBySpecialSkill", 0.5f, [self] { self->ClearBlockBySpecialSkill(); });
}

// The special a plain block of the colour becomes: rockets mostly along the variant's line.
BlockType DrawSpecialKind(BlockType variant, eng::Random& rng) {
  const int r = rng.Range(0, 99);
  if (variant == BlockType::ROW_ROCKET) return r <= 20 ? BlockType::COLUMN_ROCKET : BlockType::ROW_ROCKET;
  if (variant == BlockType::COLUMN_ROCKET) return r > 20 ? BlockType::COLUMN_ROCKET : BlockType::ROW_ROCKET;
  return BlockType::BOMB;
}

// Puts a special of the rainbow's colour in place of the plain block b, held for the sweep; false
// when the kind has no template (b stays as it was).
bool TurnIntoSpecial(BlockBase& self, GameplayControl& gc, Cell* c, BlockBase* b, BlockType kind) {
  const eng::Vec3 pos = c->position();
  BlockBase* nb = gc.CreateBlock(pos, kind);
  if (!nb) {
    eng::LogWarning("BlastColor: no block of kind ", ToInt(kind), " for Cell_", c->x, "_", c->y, ", left as it was");
    return false;
  }
  b->Clear({});
  nb->SetBlockID(self.BlockID());
  SpawnEffect(gc, gc.prefabDatabase.specialBlockInstEffect, pos);
  c->block = nb;
  nb->SetCellBase(c);
  nb->isEffecting = true;
  self.CreateLaser(self.cellBase()->position(), pos, kLaserGrow, 1);
  AddBlock(self, nb, c, true);
  return true;
}

// Every rainbow this block's merge pulled in shrinks away and counts towards its goal. A block
// that merged nothing (a booster's skill block) has none.
void ShrinkAbsorbedRainbows(BlockBase& self) {
  auto* special = dynamic_cast<BlockSpecial*>(&self);
  if (!special) return;
  // Taken out first; the special's list keeps its room for the next merge.
  const eng::SmallVector<BlockRef> absorbed(special->absorbedRainbows.begin(), special->absorbedRainbows.end());
  special->absorbedRainbows.clear();
  for (const BlockRef& ref : absorbed) {
    BlockBase* a = ref.Get();
    if (!a) continue;
    eng::DOKill(a->gameObject, false);
    eng::DOScale(a->gameObject, 0.f, 0.5f)->OnComplete([ref] {
      if (BlockBase* x = ref.Get()) {
        x->Clear({});
        x->CheckTarget();  // a rocket's or a bomb's merge counts what it pulls in
      }
    });
  }
}

void ShrinkAndClear(BlockBase* self) {
  eng::DOKill(self->gameObject, false);
  // Checked on completion: a block returned to the pool meanwhile completes its tweens on the way.
  const BlockRef me(self);
  eng::DOScale(self->gameObject, 0.f, 0.5f)->OnComplete([me] {
    if (BlockBase* b = me.Get()) b->Clear({});
  });
}

// The rocket and bomb variants: every plain block of the colour becomes a special that fires in
// turn from the board's paced sweep.
eng::Routine BlastColorIntoSpecialsCrt(BlockBase* self, BlockType variant) {
  auto* gc = GameplayControl::instance();
  if (!self->cellBase() || !gc) co_return;
  gc->SetCharacterAnimation("attention-idle", true, 0);
  self->isEffecting = true;
  ClearGather(*self);
  gc->PlaySound(AudioClipType::S_RAINBOW);
  auto& rng = self->world().random();
  for (Cell* c : gc->listAllCells) {
    BlockBase* b = c->block;
    // The absorbed rainbows wait in their cells, held (effecting), so they are never picked.
    if (!self->cellBase() || !IsColourMatch(*self, b)) continue;
    const BlockType kind = DrawSpecialKind(variant, rng);
    if (OnChain(c)) {
      // The chain takes the hit and its block stays: no second block in the cell.
      b->Clear({});
      self->CreateLaser(self->cellBase()->position(), c->position(), kLaserGrow, 1);
    } else if (!TurnIntoSpecial(*self, *gc, c, b, kind)) {
      continue;
    }
    co_await eng::WaitForSeconds(kPickPace);
  }
  gc->ClearBlockBySpecialSkill(self->listBlockToClearWithSpecialSkill, self->cellBase());
  co_await eng::WaitForSeconds(0.8f);
  ShrinkAbsorbedRainbows(*self);
  ShrinkAndClear(self);
}

// ---- Rows, columns and areas ----

// An effect template of the board's catalogue, shown at an offset from the blast's centre.
struct EffectAt {
  std::string GamePrefabDatabase::*effect;
  float dx = 0, dy = 0;
};

struct CameraShake {
  float time = 0, delay = 0;
};

// The one shape of the area blasts: what the pattern covers is gathered at once, the effects,
// sound and shake start with it, and the hits land hitDelay later.
struct AreaBlast {
  Pattern covers;
  std::span<const EffectAt> effects;
  AudioClipType sound;
  std::optional<CameraShake> shake = std::nullopt;
  float hitDelay = 0;
};

void Blast(BlockBase& self, const AreaBlast& blast) {
  auto* gc = GameplayControl::instance();
  if (!self.cellBase() || !gc) return;
  Gather(self, *gc, blast.covers);
  const eng::Vec3 p = self.position();
  for (const EffectAt& e : blast.effects)
    SpawnEffect(*gc, gc->prefabDatabase.*e.effect, eng::Vec3(p.x + e.dx, p.y + e.dy, 0));
  gc->PlaySound(blast.sound);
  if (blast.shake) gc->ShakeCamera(blast.shake->time, blast.shake->delay);
  self.Invoke("ClearBlockBySpecialSkill", blast.hitDelay, [&self] { self.ClearBlockBySpecialSkill(); });
}

constexpr EffectAt kRowRocket[] = {{&GamePrefabDatabase::RowRocketEffect}};
constexpr EffectAt kColumnRocket[] = {{&GamePrefabDatabase::ColumnRocketEffect}};
constexpr EffectAt kCrossRockets[] = {{&GamePrefabDatabase::RowRocketEffect},
                                      {&GamePrefabDatabase::ColumnRocketEffect}};
// Three rows and three columns, the centre pair first.
constexpr EffectAt kBigCrossRockets[] = {
    {&GamePrefabDatabase::RowRocketEffect, 0, 0},  {&GamePrefabDatabase::ColumnRocketEffect, 0, 0},
    {&GamePrefabDatabase::RowRocketEffect, 0, 1},  {&GamePrefabDatabase::ColumnRocketEffect, 1, 0},
    {&GamePrefabDatabase::RowRocketEffect, 0, -1}, {&GamePrefabDatabase::ColumnRocketEffect, -1, 0}};
constexpr EffectAt kBombBurst[] = {{&GamePrefabDatabase::BombEffect}};
constexpr EffectAt kBigBombBurst[] = {{&GamePrefabDatabase::BombBigEffect}};

void BlastRow(BlockBase& self) {
  Blast(self, {.covers = Pattern::Row, .effects = kRowRocket, .sound = AudioClipType::S_ROCKET});
}

void BlastColumn(BlockBase& self) {
  Blast(self, {.covers = Pattern::Column, .effects = kColumnRocket, .sound = AudioClipType::S_ROCKET});
}

void BlastCross(BlockBase& self) {
  Blast(self, {.covers = Pattern::Cross, .effects = kCrossRockets, .sound = AudioClipType::S_CROSS_ROCKET,
               .hitDelay = 0.5f});
}

void BlastBigCross(BlockBase& self) {
  Blast(self, {.covers = Pattern::ThickCross, .effects = kBigCrossRockets,
               .sound = AudioClipType::S_CROSS_ROCKET_BIG, .shake = CameraShake{1, 0.5f}, .hitDelay = 0.5f});
}

void BlastBomb(BlockBase& self) {
  Blast(self, {.covers = Pattern::Square3, .effects = kBombBurst, .sound = AudioClipType::S_BOMB,
               .shake = CameraShake{0.5f, 0}, .hitDelay = 0.1f});
}

void BlastBigBomb(BlockBase& self) {
  Blast(self, {.covers = Pattern::Square7, .effects = kBigBombBurst, .sound = AudioClipType::S_BIG_BOMB,
               .shake = CameraShake{1, 0}, .hitDelay = 0.1f});
}

void ClearBlockBySpecialSkill(BlockBase& self) {
  auto* gc = GameplayControl::instance();
  Cell* c = self.cellBase();
  // By index: a hit can run code that gathers again, but never on this block, which is in its skill.
  auto& blocks = self.listBlockToClearWithSpecialSkill;
  auto& marks = self.listBlockMarksForSpecialSkill;
  for (std::size_t i = 0; i < blocks.size() && i < marks.size(); ++i) {
    // Not de-duplicated: a 2 by 2 block takes one hit per covered cell of the pattern (one that
    // began its clear at the first is skipped by Get at the others).
    BlockBase* b = blocks[i].Get();  // null once it went back to the pool or began its clear
    if (!StillToHit(b, marks[i])) continue;
    b->OnHitSpecialEffect(c);
  }
  auto& items = self.listCellItemsToClearWithSpecialSkill;
  for (std::size_t i = 0; i < items.size(); ++i) {
    bool repeated = false;  // a big item covering several cells of the pattern is hit once
    for (std::size_t j = 0; j < i && !repeated; ++j) repeated = items[j] == items[i];
    CellItemBase* item = items[i].Get();  // null once it went back to the pool
    if (repeated || !item || !item->gameObject->activeInHierarchy() || !item->cellBase()) continue;
    item->OnHitSpecialEffect(c);
  }
  ClearGather(self);
  if (gc) gc->MoveDown(0.5f);
  self.Clear({});
}

// ---- Rainbow skills ----

void BlastColor(BlockBase& self) {
  if (!self.cellBase() || !self.gameObject->activeInHierarchy()) return;
  self.StartCoroutine(BlastColorCrt(&self));
}

void BlastColorIntoSpecials(BlockBase& self, BlockType variant) {
  if (!self.cellBase() || !GameplayControl::instance()) {
    // No skill without a cell, but what it pulled in still leaves the board.
    ShrinkAbsorbedRainbows(self);
    return;
  }
  self.StartCoroutine(BlastColorIntoSpecialsCrt(&self, variant));
}

void BlastColorIntoRowRockets(BlockBase& self) { BlastColorIntoSpecials(self, BlockType::ROW_ROCKET); }

void BlastColorIntoColumnRockets(BlockBase& self) { BlastColorIntoSpecials(self, BlockType::COLUMN_ROCKET); }

void BlastColorIntoBombs(BlockBase& self) { BlastColorIntoSpecials(self, BlockType::BOMB); }

void BlastBoard(BlockBase& self) {
  auto* gc = GameplayControl::instance();
  if (!self.cellBase() || !gc) return;
  if (self.rainbowRainbowEffect) self.rainbowRainbowEffect->SetActive(true);
  // Over the dimming layer, with its overlay.
  if (self.render) {
    self.render->sortingLayerName = "Effect";
    self.render->sortingOrder = 9999;
  }
  eng::Image* layer = gc->iGameplayUILayer;
  if (layer) {
    layer->enabled = true;
    if (layer->gameObject) layer->gameObject->SetActive(true);
    eng::DOFade(layer, 0.8f, 0.5f);
  }
  eng::DOScale(self.gameObject, eng::Vec3(3, 3, 3), 2)->SetEase(eng::Ease::OutQuad);
  eng::DOShakePosition(self.gameObject, 2, 0.1f, 10, 90, false)
      ->SetEase(eng::Ease::OutElastic)
      ->SetDelay(0.3f)
      ->OnComplete([&self] {
        if (self.rainbowRainbowEffect) self.rainbowRainbowEffect->SetActive(false);
      });
  // The board keeps the dimming layer: the skill block is gone before its shake ends.
  if (layer) gc->Invoke("FadeGameplayUILayer", 2.3f, [layer] { eng::DOFade(layer, 0, 0.1f); });
  gc->SetCharacterAnimation("attention-idle", true, 0);
  gc->PlaySound(AudioClipType::S_RAINBOW_RAINBOW);
  ClearGather(self);
  for (Cell* c : gc->listAllCells) {
    if (BlockBase* b = c->block; b && b != &self && !b->isEffecting && !b->isMoving) AddBlock(self, b, c, false);
    if (CellItemBase* item = c->cellItemBase; item && !item->isEffecting)
      self.listCellItemsToClearWithSpecialSkill.emplace_back(item);
  }
  gc->ShakeCamera(1, 2);
  SpawnEffect(*gc, gc->prefabDatabase.RainbowRainbowEffect, self.position());
  self.Invoke("ClearBlockBySpecialSkill", 2, [&self] { self.ClearBlockBySpecialSkill(); });
}

void CreateLaser(BlockBase& self, eng::Vec3 startPos, eng::Vec3 endPos, float time, float lifeTime) {
  auto* gc = GameplayControl::instance();
  if (!gc || gc->prefabDatabase.laserPrefab.empty()) return;
  eng::GameObject* go = self.world().pool().Spawn(gc->prefabDatabase.laserPrefab, startPos, 0, gc->board);
  if (!go) return;
  auto* laser = go->GetComponent<Laser>();
  if (!laser) {
    self.world().pool().Despawn(go);
    return;
  }
  laser->SetStartPoint(startPos);
  laser->SetEndPoint(startPos);
  laser->SetEndPoint(endPos, time);
  laser->SetLifeTime(lifeTime);
}

}  // namespace

BlockBase::Skills SpecialSkills() {
  BlockBase::Skills s;
  s.BlastRow = BlastRow;
  s.BlastColumn = BlastColumn;
  s.BlastCross = BlastCross;
  s.BlastBigCross = BlastBigCross;
  s.BlastBomb = BlastBomb;
  s.BlastBigBomb = BlastBigBomb;
  s.BlastColor = BlastColor;
  s.BlastColorIntoRowRockets = BlastColorIntoRowRockets;
  s.BlastColorIntoColumnRockets = BlastColorIntoColumnRockets;
  s.BlastColorIntoBombs = BlastColorIntoBombs;
  s.BlastBoard = BlastBoard;
  s.ClearBlockBySpecialSkill = ClearBlockBySpecialSkill;
  s.CreateLaser = CreateLaser;
  return s;
}
