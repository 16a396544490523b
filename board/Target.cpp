#include "board/Target.h"

#include <algorithm>
#include <string>

#include <nlohmann/json.hpp>

#include "board/GameplayControl.h"
#include "engine/Log.h"
#include "engine/Tween.h"

namespace {
constexpr float kTickPopTime = 0.3f;
}

void Target::Configure(const nlohmann::json& f) { eng::ReadField(f, "isTargetTemp", isTargetTemp); }

void Target::Awake() {
  if (auto* icon = gameObject->Find("icon")) iTargetIcon = icon->GetComponent<eng::SpriteRenderer>();
  iTargetComplete = gameObject->Find("complete");
  if (auto* t = gameObject->Find("amount")) tAmount = t->GetComponent<eng::TextRenderer>();
}

void Target::Show() {
  if (tAmount) tAmount->enabled = true;
  if (iTargetComplete) iTargetComplete->SetActive(false);
}

void Target::SetAmount(int v) {
  if (isTargetTemp) return;
  const int old = _amount;
  _amount = v;
  // A jelly box counts 3 at once; the display never shows less than nothing.
  if (tAmount) tAmount->text = std::to_string(std::max(v, 0));
  // Below 0 counts as reaching 0: a goal overshot by one write must still end the level.
  if (old > 0 && v <= 0) {
    auto* gc = GameplayControl::instance();
    if (gc) gc->PlaySound(AudioClipType::S_TARGET_COMPLETE);
    if (tAmount) tAmount->enabled = false;
    PlayCompleteTick();
    if (gc) gc->CheckWin();
  }
}

void Target::PlayCompleteTick() {
  if (!iTargetComplete) return;
  iTargetComplete->SetActive(true);
  iTargetComplete->localScale = eng::Vec3(0.2f, 0.2f, 1);
  eng::DOScale(iTargetComplete, 1.0f, kTickPopTime)->SetEase(eng::Ease::OutBack);
}

void Target::InitTargets(bool isBlockData_, CellType cellType_, BlockType blockType_, int id_, int amount) {
  if (amount == 0) return;
  id = id_;
  SetAmount(amount);
  realTimeAmount = amount;
  cellType = cellType_;
  blockType = blockType_;
  isBlockData = isBlockData_;
  auto* gc = GameplayControl::instance();
  if (!iTargetIcon || !gc) return;
  const ItemDatabaseModule* e =
      isBlockData ? gc->itemDatabase.Block(blockType, id) : gc->itemDatabase.CellItem(cellType, id);
  const std::string* sprite = nullptr;
  if (e) sprite = !e->sprTargetIcon.empty() ? &e->sprTargetIcon : &e->spr;
  if (!sprite || sprite->empty()) {
    eng::LogWarning("Target: no catalogue icon for goal ", isBlockData ? "block " : "cell item ",
                    isBlockData ? static_cast<int>(blockType) : static_cast<int>(cellType), " id ", id);
    // No icon rather than a plain square, or the last level's icon.
    iTargetIcon->sprite.clear();
    iTargetIcon->enabled = false;
    return;
  }
  // The sprite keeps the display's authored size (100 units high in the layout).
  iTargetIcon->sprite = *sprite;
  iTargetIcon->enabled = true;
}

void Target::Clear() {
  ++generation_;
  _amount = 0;
  SetAmount(0);
  realTimeAmount = 0;
  blockType = BlockType::NOONE;
  cellType = CellType::NOONE;
  Show();
}
