#include "blocks/BlockRainbow.h"

#include <nlohmann/json.hpp>

#include "engine/Tween.h"
#include "engine/World.h"

namespace {
constexpr int kTopOrder = 9999;
}  // namespace

void BlockRainbow::Configure(const nlohmann::json& f) {
  BlockBase::Configure(f);
  if (auto it = f.find("listSprites"); it != f.end() && it->is_array()) {
    // Assigned in place: a copy restored from the pool keeps its strings' memory.
    listSprites.resize(it->size());
    for (std::size_t i = 0; i < it->size(); ++i) {
      const auto& v = (*it)[i];
      if (v.is_string()) listSprites[i] = v.get_ref<const std::string&>();
      else listSprites[i].clear();
    }
  }
  eng::ReadField(f, "sprRainbowRainbow", sprRainbowRainbow);
}

void BlockRainbow::OnSetBlockID() {
  OnSetSortingLayer();
  const int id = BlockID();
  if (render && id >= 0 && id < static_cast<int>(listSprites.size()) && !listSprites[id].empty())
    render->sprite = listSprites[id];
}

void BlockRainbow::OnSpawned() {
  if (glow) glow->enabled = false;
  BlockSpecial::OnSpawned();
  SetBlockType(::BlockType::RAINBOW);
}

void BlockRainbow::Pulse() {
  if (render) render->sortingOrder = kTopOrder;
  if (glow) {
    glow->sortingOrder = kTopOrder - 1;
    glow->enabled = true;
  }
  // Two tweens rather than a sequence: the pulse starts from where the growth ended.
  eng::DOScale(gameObject, eng::Vec3(1.4f, 1.4f, 1), 0.3f);
  eng::DOScale(gameObject, eng::Vec3(1.6f, 1.6f, 1), 0.2f)
      ->SetDelay(0.3f)
      ->SetLoops(20, eng::LoopType::Yoyo)
      ->SetEase(eng::Ease::Linear);
}

void BlockRainbow::ActiveSpecialSkill(bool merge) {
  if (!cellBase() || inSkill) return;
  inSkill = true;
  isEffecting = true;
  // The specials beside it are pulled in even when it was hit; only a tap combines them.
  const MergeResult m = PullNeighbours(true);
  Pulse();
  SetBlockType(::BlockType::NORMAL);
  CombinedSkill s{"BlastColor", 0.5f, &BlockBase::BlastColor};
  if (merge && m.level == 1) {
    s = m.rocket == ::BlockType::COLUMN_ROCKET
            ? CombinedSkill{"BlastColorIntoColumnRockets", 0.5f, &BlockBase::BlastColorIntoColumnRockets}
            : CombinedSkill{"BlastColorIntoRowRockets", 0.5f, &BlockBase::BlastColorIntoRowRockets};
  } else if (merge && m.level == 2) {
    s = {"BlastColorIntoBombs", 0.5f, &BlockBase::BlastColorIntoBombs};
  } else if (merge && m.level == 3) {
    if (render && !sprRainbowRainbow.empty()) render->sprite = sprRainbowRainbow;
    s = {"BlastBoard", 0.5f, &BlockBase::BlastBoard};
  }
  BlockBase* self = this;
  // Its own delayed call, cancelled when it goes back to the pool: the raw pointer cannot outlive it.
  Invoke(s.name, s.delay, [self, run = s.run] { (self->*run)(); });
  CheckTarget();
}

void BlockRainbow::OnHitSpecialEffect(Cell*) {
  if (!isEffecting) ActiveSpecialSkill(false);
}

void BlockRainbow::RainbowEffect() {
  isEffecting = true;
  Pulse();
}
