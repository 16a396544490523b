/*
 * Turns a level that falls to 0 or below into one break effect, a report to the goal and a return
 * to the pool, in that order.
 */
#include "obstacles/Chocolate.h"

#include "board/ItemDatabase.h"

void Chocolate::Configure(const nlohmann::json& f) {
  CellItemBase::Configure(f);
  eng::ReadField(f, "breakEffect", breakEffect);
  eng::ReadField(f, "breakCreamEffect", breakCreamEffect);
}

void Chocolate::OnSetCellLevel(int oldValue, int newValue) {
  CellItemBase::OnSetCellLevel(oldValue, newValue);
  // Lets the break run once: 1 to 0 goes on, while 2 to 1 or 0 to -1 stops here.
  if (!(oldValue > 0 && newValue <= 0)) return;
  SpawnEffect(CellID() != 0 ? breakCreamEffect : breakEffect);
  SendToGoal(true);
  ReturnToPool();
}

void Chocolate::OnSetCellID(int, int newValue) {
  if (render)
    if (const ItemDatabaseModule* e = CatalogueEntry(newValue); e && !e->spr.empty()) render->sprite = e->spr;
}

void Chocolate::OnHitSpecialEffect(Cell*) { LowerLevelNow(); }
