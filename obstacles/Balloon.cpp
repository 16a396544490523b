#include "obstacles/Balloon.h"

#include <algorithm>
#include <array>

#include <nlohmann/json.hpp>

#include "board/Cell.h"
#include "board/CellItemBase.h"
#include "board/GameplayControl.h"
#include "board/Target.h"
#include "core/Vocabulary.h"
#include "engine/Pool.h"
#include "engine/World.h"

namespace {
constexpr float kRequestDelay = 0.2f;
constexpr int kMostBalloonsAsked = 4;  // more than this on the board (or in nests): no request

// A column of the level drops balloons by percentage: the level needs no requests.
bool SpawnRuleFeedsBalloons(const GameplayControl& gc) {
  for (const Cell* c : gc.listAllCells)
    if (c->isInstCell && c->instType == ::BlockType::BALLOON && c->instTypePercent > 0) return true;
  return false;
}

bool OnChain(const Cell* c) { return c && c->cellItemBase && c->cellItemBase->CellType() == ::CellType::CHAIN; }
}  // namespace

void Balloon::Configure(const nlohmann::json& f) {
  BlockBase::Configure(f);
  eng::ReadField(f, "breakEffect", breakEffect);
}

std::string Balloon::SkinOf(int blockID) { return "balloon-" + std::to_string(blockID + 1); }

int Balloon::BalloonsLeft() {
  auto* gc = GameplayControl::instance();
  if (!gc) return 0;
  int n = 0;
  // A nest covers more than one cell: each counts once. In place: asked after every balloon.
  std::array<const CellItemBase*, kBoardSize * kBoardSize> nests{};
  std::size_t nestCount = 0;
  for (const Cell* c : gc->listAllCells) {
    if (c->block && c->block->BlockType() == ::BlockType::BALLOON) ++n;
    const CellItemBase* item = c->cellItemBase;
    if (!item || item->CellType() != ::CellType::NEST_BALLOON) continue;
    if (std::find(nests.begin(), nests.begin() + nestCount, item) != nests.begin() + nestCount) continue;
    if (nestCount < nests.size()) nests[nestCount++] = item;
    n += item->CellLevel();
  }
  return n;
}

void Balloon::OnSetBlockID() {
  if (!ani) return;
  ani->SetSkin(SkinOf(_blockID));
  ani->SetToSetupPose();
}

void Balloon::OnAnimationComplete(eng::TrackEntry& trackEntry) {
  if (ani && trackEntry.animationName == "interact") ani->SetAnimation(0, "idling", true);
}

void Balloon::Clear(const ClearOptions& options) {
  if (clearing_) return;
  // A chain takes the clear and the balloon stays: nothing pops.
  if (options.createBreakEffect && !OnChain(_cellBase)) {
    if (auto* gc = GameplayControl::instance()) {
      gc->PlaySound(AudioClipType::S_BALLOON_BREAK);
      if (!breakEffect.empty()) world().pool().Spawn(breakEffect, position(), gc->board);
    }
  }
  ClearOptions o = options;
  o.activeSpecialSkill = false;
  BlockBase::Clear(o);
}

void Balloon::OnSetTargetEffectAnimation(eng::SkeletonAnimation* a) {
  if (!a) return;
  a->SetAnimation(0, "interact", true);
  a->SetSkin(SkinOf(_blockID));
  a->SetToSetupPose();
}

void Balloon::OnTargetFindCompleted(Target* tg) {
  auto* gc = GameplayControl::instance();
  if (!gc || SpawnRuleFeedsBalloons(*gc)) return;
  tgTemp = tg;
  // The balloon goes back to the pool at once; the board keeps the pending check. A display
  // lives as long as the play screen, and a level reset cancels the call.
  gc->DelayedCall(kRequestDelay, [gc, tg] {
    if (!tg) return;
    const int left = BalloonsLeft();
    if (left <= kMostBalloonsAsked && left < tg->realTimeAmount)
      gc->NextBlocksInst.push_back({::BlockType::BALLOON, 0, 1});
  });
}

void Balloon::OnClick() {
  if (ani) ani->SetAnimation(0, "interact", true);
  if (auto* gc = GameplayControl::instance()) gc->PlaySound(AudioClipType::S_BALLOON_TOUCH);
}
