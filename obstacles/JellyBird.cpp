/*
 * A tap gathers the matching neighbours, pulls them onto the tapped bird and clears them there,
 * while a timer of the same length takes one level off the tapped bird. Area hits skip the merge
 * and lower the level directly. Both ways meet in OnSetBlockLevel, which changes the skin, shows
 * the effects and clears the bird at zero. The isEffecting flag holds off further taps during a
 * merge.
 */
#include "obstacles/JellyBird.h"

#include <vector>

#include <nlohmann/json.hpp>

#include "board/Cell.h"
#include "board/GameplayControl.h"
#include "board/Target.h"
#include "core/Vocabulary.h"
#include "engine/Log.h"
#include "engine/Pool.h"
#include "engine/Tween.h"
#include "engine/World.h"

namespace {
constexpr float kInteractDelay = 0.2f;
constexpr float kMergedRefill = 1.2f;
constexpr float kMergedScale = 0.7f;
constexpr int kMergeOrder = 999;
}  // namespace

void JellyBird::Configure(const nlohmann::json& f) {
  BlockBase::Configure(f);
  eng::ReadField(f, "featherEffect", featherEffect);
  eng::ReadField(f, "breakEffect", breakEffect);
  // Play lowers blockLevel, so the configured value is kept apart for OnSpawned to restore on a
  // reused bird.
  templateLevel_ = blockLevel;
}

void JellyBird::OnSpawned() {
  blockLevel = templateLevel_;
  _blockID = 0;
  BlockBase::OnSpawned();
}

void JellyBird::SpawnEffect(const std::string& name) {
  auto* gc = GameplayControl::instance();
  if (gc && !name.empty()) world().pool().Spawn(name, position(), gc->board);
}

// Levels must fall one at a time: 2 to 1 changes the skin and shows the break effect, 1 to 0 adds
// the feathers and clears. A direct 2 to 0 would clear nothing.
void JellyBird::OnSetBlockLevel(int o, int n) {
  // The base hook is not run: the bird leaves through its own clear below.
  const bool lost = n < o && _cellBase;
  if (ani) {
    if (n == 1) ani->SetSkin("jelly-green-2");
    else if (n == 2) ani->SetSkin("jelly-green-1");
    ani->SetToSetupPose();
  }
  if (n == 1 && lost) SpawnEffect(breakEffect);
  if (n == 0 && o == 1) {
    SpawnEffect(breakEffect);
    SpawnEffect(featherEffect);
    Clear({.createNewBlockInInst = true, .createBreakEffect = true, .timeCreateBlockInInst = kMergedRefill,
           .activeSpecialSkill = true});
  }
}

void JellyBird::OnClick() {
  Cell* cell = _cellBase;
  if (!cell || isEffecting || clearing_) return;
  // The thread's one list, with room for the whole board: a tap on a bird allocates nothing.
  thread_local std::vector<BlockBase*> group;
  group.reserve(kBoardSize * kBoardSize);
  // The list starts with this bird, so a size of 1 after the search means no neighbour joined.
  group.assign(1, this);
  cell->GetNormalBlockAround(group);
  if (group.size() < 2) {
    if (ani) ani->SetAnimation(0, "interact", false);
    return;
  }
  // Every bird of the merge is busy until it ends: a second tap cannot take one again.
  isEffecting = true;
  const eng::Vec3 to = position();
  for (BlockBase* b : group) {
    if (b == this) continue;
    b->isEffecting = true;
    if (b->ani) b->ani->sortingOrder = kMergeOrder;
    if (b->render) b->render->sortingOrder = kMergeOrder;
    if (b->glow) {
      b->glow->sortingOrder = kMergeOrder - 1;
      b->glow->enabled = true;
    }
    BlockRef ref(b);
    eng::DOScale(b->gameObject, eng::Vec3(kMergedScale, kMergedScale, 1), kMergeTime)->SetEase(eng::Ease::InBack);
    // The ref yields null if the neighbour is gone before it arrives, and nothing is cleared then.
    eng::DOMove(b->gameObject, to, kMergeTime)->SetEase(eng::Ease::InBack)->OnComplete([ref] {
      if (BlockBase* m = ref.Get())
        m->Clear({.createNewBlockInInst = true, .createBreakEffect = false, .timeCreateBlockInInst = kMergedRefill});
    });
  }
  Invoke("Interact", kInteractDelay, [this] {
    if (ani) ani->SetAnimation(0, "interact", false);
  });
  // Timed with the moves, so the level falls as the neighbours arrive.
  Invoke("DecreaseLevel", kMergeTime, [this] { DecreaseLevel(); });
}

void JellyBird::DecreaseLevel() {
  isEffecting = false;
  SetBlockLevel(blockLevel - 1);
  if (auto* gc = GameplayControl::instance()) gc->MoveDown(0);
}

void JellyBird::OnHitSpecialEffect(Cell*) {
  if (!clearing_ && blockLevel > 0) SetBlockLevel(blockLevel - 1);
}

void JellyBird::SetBlockNormalSpecialIcon(::BlockType) {}

void JellyBird::OnAnimationComplete(eng::TrackEntry&) {
  if (ani) ani->SetAnimation(0, "idling", true);
}

void JellyBird::OnSetTargetEffectAnimation(eng::SkeletonAnimation* a) {
  if (!a) return;
  a->SetSkin("bird-2-2");
  a->SetToSetupPose();
  a->SetAnimation(0, "fly", true);
}

void JellyBird::OnTargetFindCompleted(Target* tg) {
  auto* gc = GameplayControl::instance();
  if (!tg || !gc) return;
  int birds = 0;
  for (Cell* c : gc->listAllCells)
    if (c->block && c->block->BlockType() == ::BlockType::JELLY_BIRD) ++birds;
  eng::LogDebug("JellyBird: ", birds, " birds on the board");
  // One bird is taken off the count first: with 3 on the board and 3 still needed, 2 < 3 queues
  // another; with 2 needed nothing is queued.
  if (birds - 1 < tg->realTimeAmount) gc->NextBlocksInst.push_back({::BlockType::JELLY_BIRD, 0, 2});
}
