#include "blocks/BlockRowRocket.h"

#include "board/Cell.h"

namespace rocket {
namespace {
eng::Vec3 SquashScale(::BlockType kind) {
  return kind == ::BlockType::COLUMN_ROCKET ? eng::Vec3(1.1f, 0.6f, 1.1f) : eng::Vec3(0.6f, 1.1f, 1.1f);
}
void ScheduleLine(BlockSpecial& r, ::BlockType kind) {
  const CombinedSkill s = ChooseCombinedSkill(kind, 0);
  BlockBase* b = &r;
  // Its own delayed call, cancelled when it goes back to the pool: the raw pointer cannot outlive it.
  r.Invoke(s.name, s.delay, [b, run = s.run] { (b->*run)(); });
}
}  // namespace

void Fire(BlockSpecial& r, ::BlockType kind, bool merge) {
  if (!r.cellBase() || r.inSkill) return;
  r.inSkill = true;
  r.SquashRocket(SquashScale(kind));
  r.SetBlockType(::BlockType::NORMAL);
  r.isEffecting = true;
  if (!merge) {
    ScheduleLine(r, kind);
    r.CheckTarget();
    return;
  }
  const BlockSpecial::MergeResult m = r.PullNeighbours(false);
  const CombinedSkill s = ChooseCombinedSkill(kind, m.level);
  BlockBase* b = &r;
  // Its own delayed call, cancelled when it goes back to the pool: the raw pointer cannot outlive it.
  r.Invoke(s.name, s.delay, [b, run = s.run] { (b->*run)(); });
  r.CheckTarget();
}

void Hit(BlockSpecial& r, ::BlockType kind, Cell* cellEffect) {
  if (r.inSkill || !r.cellBase()) return;
  if (!cellEffect || !cellEffect->block) {
    Fire(r, kind, false);
    return;
  }
  // The skill that hit us still stands: fire our line, keeping our kind.
  r.inSkill = true;
  r.SquashRocket(SquashScale(kind));
  r.isEffecting = true;
  r.CheckTarget();
  ScheduleLine(r, kind);
}
}  // namespace rocket

void BlockRowRocket::OnSpawned() {
  BlockSpecial::OnSpawned();
  SetBlockType(::BlockType::ROW_ROCKET);
  gameObject->localScale = eng::Vec3::One();
}

void BlockRowRocket::ActiveSpecialSkill(bool merge) { rocket::Fire(*this, ::BlockType::ROW_ROCKET, merge); }

void BlockRowRocket::OnHitSpecialEffect(Cell* cellEffect) { rocket::Hit(*this, ::BlockType::ROW_ROCKET, cellEffect); }
