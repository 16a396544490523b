/*
 * Turns level changes of a box into its chain overlay, sounds and break effects, and at level 0
 * sends it to its goal and back to the pool. The ID picks the body's sprite through LookIndex.
 * Drawing order follows the height on the board, and the chain is put one above the body again
 * whenever the order or the ID is set.
 */
#include "obstacles/Box.h"

#include <cmath>

#include "board/ItemDatabase.h"
#include "obstacles/ItemFields.h"

namespace {
constexpr int kAllColourLook = 6;
constexpr int kAreaOnlyLook = 7;
constexpr int kKeyLevel = 4;  // the level at which the key falls off
}  // namespace

void Box::Configure(const nlohmann::json& f) {
  CellItemBase::Configure(f);
  eng::ReadField(f, "breakKeyPrefab", breakKeyPrefab);
  eng::ReadField(f, "breakChainPrefab", breakChainPrefab);
  eng::ReadField(f, "breakBoxPrefab", breakBoxPrefab);
  obstacles::ReadNames(f, "listBoxChainSprites", listBoxChainSprites);
}

void Box::Awake() {
  CellItemBase::Awake();
  if (eng::GameObject* c = gameObject->Find("chain")) chainRender = c->GetComponent<eng::SpriteRenderer>();
}

// ID 3 gives 3, IDs 6 and 12 give 6, and 7, 8 or a negative ID give 7.
int Box::LookIndex(int cellID) {
  if (cellID >= 0 && cellID < kAllColourLook) return cellID;
  if (cellID >= kAllColourLook && cellID % kAllColourLook == 0) return kAllColourLook;
  return kAreaOnlyLook;
}

// Level 2 takes entry 0 and level 5 entry 3; below level 2 the overlay is only hidden, so the
// index never goes negative.
void Box::ShowChain(int level) {
  if (!chainRender) return;
  chainRender->enabled = level > 1;
  if (level > 1) chainRender->sprite = obstacles::ClampedName(listBoxChainSprites, level - 2);
}

void Box::ApplyChainOrder() {
  if (chainRender && render) chainRender->sortingOrder = render->sortingOrder + 1;
}

void Box::OnSetCellLevel(int oldValue, int newValue) {
  CellItemBase::OnSetCellLevel(oldValue, newValue);
  if (newValue == 1) {
    ShowChain(1);
    // A change from 0 makes no sound and spawns no effect.
    if (oldValue != 0) {
      PlaySound(AudioClipType::S_CHAIN);
      SpawnEffect(breakChainPrefab);
    }
  } else if (newValue > 1) {
    if (oldValue != 0) {
      PlaySound(AudioClipType::S_CHAIN);
      // Going from 5 to 4 spawns the key effect, from 4 to 3 the chain effect.
      SpawnEffect(newValue == kKeyLevel ? breakKeyPrefab : breakChainPrefab);
    }
    ShowChain(newValue);
  } else if (newValue == 0 && oldValue > 0) {
    PlaySound(AudioClipType::S_WOODBOX_BREAK);
    SpawnEffect(breakBoxPrefab);
    SendToGoal(CellID() > 5);
    ReturnToPool();
  }
}

void Box::OnSetOrderLayer() {
  // At height 1.5 the base is 23, so the body draws at 43 and the chain at 44.
  const int base = static_cast<int>(std::trunc((gameObject->position().y + 10) * 2));
  if (ani) {
    ani->sortingOrder = base + 42;
    ani->SetToSetupPose();
  }
  if (render) render->sortingOrder = base + 20;
  ApplyChainOrder();
}

void Box::OnSetCellID(int, int newValue) {
  if (render)
    if (const ItemDatabaseModule* e = CatalogueEntry(LookIndex(newValue)); e && !e->spr.empty()) render->sprite = e->spr;
  ApplyChainOrder();
}

void Box::OnHitSpecialEffect(Cell*) { LowerLevelNow(); }

std::string Box::SetUpProblem() const {
  if (std::string p = CellItemBase::SetUpProblem(); !p.empty()) return p;
  // Level 1 needs no chain sprite, so four sprites allow levels up to 5.
  const int looks = static_cast<int>(listBoxChainSprites.size()) + 1;
  if (CellLevel() > looks)
    return "box level " + std::to_string(CellLevel()) + " is beyond its " + std::to_string(looks) + " levels";
  if (CellID() < 0) return "box id " + std::to_string(CellID()) + " is negative";
  return {};
}
