#include "blocks/BlockSpecial.h"

#include "blocks/BlockBomb.h"
#include "board/Cell.h"
#include "core/Vocabulary.h"
#include "engine/Tween.h"
#include "engine/World.h"

namespace {
constexpr float kPullTime = 0.5f;
constexpr std::size_t kMaxNeighbours = 8;  // a special pulls in at most its around cells
constexpr float kSquashTime = 0.5f;
constexpr float kSquashShake = 0.05f;
}  // namespace

CombinedSkill ChooseCombinedSkill(BlockType tapped, int level) {
  switch (level) {
    case 1:
      if (tapped == BlockType::BOMB) return {"BlastBigCross", 0.5f, &BlockBase::BlastBigCross};
      return {"BlastCross", 0.5f, &BlockBase::BlastCross};
    case 2:
      if (tapped == BlockType::BOMB) return {"BlastBigBomb", 1.5f, &BlockBase::BlastBigBomb};
      return {"BlastBigCross", 0.5f, &BlockBase::BlastBigCross};
    case 3:
      if (tapped == BlockType::COLUMN_ROCKET)
        return {"BlastColorIntoColumnRockets", 0.5f, &BlockBase::BlastColorIntoColumnRockets};
      if (tapped == BlockType::BOMB) return {"BlastColorIntoBombs", 0.5f, &BlockBase::BlastColorIntoBombs};
      return {"BlastColorIntoRowRockets", 0.5f, &BlockBase::BlastColorIntoRowRockets};
    default:
      if (tapped == BlockType::COLUMN_ROCKET) return {"BlastColumn", 0.5f, &BlockBase::BlastColumn};
      if (tapped == BlockType::BOMB) return {"BlastBomb", 0.1f, &BlockBase::BlastBomb};
      return {"BlastRow", 0.5f, &BlockBase::BlastRow};
  }
}

bool BlockSpecial::Holds(const BlockBase& b) const {
  for (const BlockRef& r : absorbedRainbows)
    if (r.Get() == &b) return true;
  return false;
}

// The lists a skill fills get room for the whole board when the copy is made, so no skill grows
// them in play.
void BlockSpecial::Awake() {
  BlockBase::Awake();
  constexpr std::size_t kCells = kBoardSize * kBoardSize;
  absorbedRainbows.reserve(kMaxNeighbours);
  listBlockToClearWithSpecialSkill.reserve(kCells);
  listBlockMarksForSpecialSkill.reserve(kCells);
  listCellItemsToClearWithSpecialSkill.reserve(kCells);
}

void BlockSpecial::OnSpawned() {
  inSkill = false;
  absorbedRainbows.clear();
  BlockBase::OnSpawned();
}

BlockSpecial* BlockSpecial::Available(BlockBase* b) {
  auto* s = dynamic_cast<BlockSpecial*>(b);
  if (!s || s->inSkill || s->isClearing() || s->isMoving || !s->cellBase()) return nullptr;
  return ::IsSpecial(s->BlockType()) ? s : nullptr;
}

BlockSpecial::MergeResult BlockSpecial::PullNeighbours(bool intoRainbow) {
  MergeResult m;
  Cell* home = cellBase();
  if (!home) return m;
  const eng::Vec3 target = home->position();
  const BlockRef self(this);
  const bool selfIsBomb = dynamic_cast<BlockBomb*>(this) != nullptr;
  for (Cell* n : home->listAroundCells) {
    BlockSpecial* b = Available(n->block);
    if (!b || b == this) continue;
    const ::BlockType kind = b->BlockType();
    // Busy for the whole flight: neither tapped, nor hit, nor pulled by another special.
    b->inSkill = true;
    b->isEffecting = true;
    if (kind == ::BlockType::RAINBOW && !intoRainbow) {
      // The rainbow stays in its own cell, at this special's place, until the rainbow combination
      // of this special removes it.
      absorbedRainbows.emplace_back(b);
      b->RainbowEffect();
      b->SetBlockType(::BlockType::NORMAL);
      SetBlockID(b->BlockID());
      eng::DOMove(b->gameObject, target, kPullTime)->SetEase(eng::Ease::InBack);
      m.level = 3;
      continue;
    }
    if (kind == ::BlockType::RAINBOW) {
      SetBlockID(b->BlockID());
      m.level = 3;
    } else if (kind == ::BlockType::BOMB) {
      if (m.level < 2) m.level = 2;
    } else {
      if (intoRainbow) m.rocket = kind;
      if (m.level < 1) m.level = 1;
    }
    const bool swell = kind == ::BlockType::BOMB && selfIsBomb && !intoRainbow;
    // A firing rainbow swallows what it pulls in: only a rocket's or a bomb's merge counts it.
    const bool counts = !intoRainbow;
    const BlockRef pulled(b);
    auto arrive = [pulled, self, swell, counts] {
      BlockBase* p = pulled.Get();
      if (!p) return;
      p->Clear({});
      if (counts) p->CheckTarget();
      if (swell)
        if (auto* bomb = dynamic_cast<BlockBomb*>(self.Get())) bomb->BigBombEffect();
    };
    eng::DOMove(b->gameObject, target, kPullTime)->SetEase(eng::Ease::InBack)->OnComplete(arrive);
  }
  return m;
}

void BlockSpecial::SquashRocket(eng::Vec3 scale) {
  eng::DOShakePosition(gameObject, kSquashTime, kSquashShake, 10, 90, true);
  eng::DOScale(gameObject, scale, kSquashTime);
}
