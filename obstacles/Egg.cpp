/*
 * Shows the egg's level through animations, effects and sound, while BlockBase handles the
 * clearing. Area skills lower the level by one; taps only play a clip, after which the idle of the
 * present level returns. When a goal looks for eggs, the board is counted and one more egg may be
 * queued in NextBlocksInst.
 */
#include "obstacles/Egg.h"

#include <array>

#include <nlohmann/json.hpp>

#include "board/Cell.h"
#include "board/CellItemBase.h"
#include "board/GameplayControl.h"
#include "board/Target.h"
#include "engine/Log.h"
#include "engine/Pool.h"
#include "engine/World.h"
#include "obstacles/CreatureFlight.h"
#include "obstacles/ItemFields.h"

namespace {
constexpr int kWhole = 2, kCracked = 1;
}  // namespace

std::string Egg::SkinName(int id) {
  // The position is the ID: 0 gives "blue", 6 gives "basic", and -1 or 7 gives "".
  static constexpr std::array<const char*, 7> kSkins = {"blue", "green", "pink", "violet", "red", "yellow", "basic"};
  if (id < 0 || id >= static_cast<int>(kSkins.size())) return "";
  return kSkins[static_cast<std::size_t>(id)];
}

void Egg::Configure(const nlohmann::json& f) {
  BlockBase::Configure(f);
  eng::ReadField(f, "featherEffect", featherEffect);
  obstacles::ReadNames(f, "breakEffect", breakEffect);
  // Kept apart from blockLevel, which falls during play, so that a pooled egg can start again at
  // its configured level.
  templateLevel_ = blockLevel;
}

void Egg::OnSpawned() {
  blockLevel = templateLevel_;
  _blockID = 0;
  BlockBase::OnSpawned();
}

int Egg::TotalEggInBoard() {
  int eggs = 0;
  // Reset before the board is looked up, so an early return leaves no old nest count behind.
  TotalEggNestInBoard = 0;
  auto* gc = GameplayControl::instance();
  if (!gc) return 0;
  for (Cell* c : gc->listAllCells) {
    if (c->block && c->block->BlockType() == ::BlockType::EGG) ++eggs;
    if (c->cellItemBase && c->cellItemBase->CellType() == ::CellType::EGG_NEST) ++TotalEggNestInBoard;
  }
  return eggs;
}

void Egg::OnSetBlockID() {
  BlockBase::OnSetBlockID();
  if (ani) ani->SetSkin(SkinName(_blockID));
}

void Egg::Idle() {
  if (!ani) return;
  if (blockLevel == kCracked) ani->SetAnimation(0, "idling", true);
  else if (blockLevel == kWhole) ani->SetAnimation(0, "pose1", true);
}

// The cell is noted before the base step, which may take the egg off the board, because the
// effects below still depend on it.
void Egg::OnSetBlockLevel(int o, int n) {
  // Set-up and refill write the level before the egg has a cell: no crack shows then.
  const bool onBoard = _cellBase != nullptr;
  BlockBase::OnSetBlockLevel(o, n);  // from 1 to 0 the hatched egg leaves
  auto* gc = GameplayControl::instance();
  // Exactly one level lost counts as a crack, so 2 to 1 and 1 to 0 both show the effect; a rise
  // from 0 to 2 does not.
  if (o == n + 1 && gc && onBoard)
    if (const std::string& e = obstacles::ClampedName(breakEffect, _blockID); !e.empty())
      world().pool().Spawn(e, position(), gc->board);
  if (n == kCracked || n == kWhole) {
    // On 1 to 0 the feathers and the bird's sound come on top of the crack effect above.
    Idle();
  } else if (n == 0 && o == kCracked && onBoard) {
    if (gc && !featherEffect.empty()) world().pool().Spawn(featherEffect, position(), gc->board);
    if (gc) gc->PlaySound(AudioClipType::S_BIRD_IN_EGG_TARGET);
  }
}

void Egg::OnHitSpecialEffect(Cell*) {
  // An egg already being cleared ignores further hits, and the level is not pushed below 0 from
  // here.
  if (!clearing_ && blockLevel > 0) SetBlockLevel(blockLevel - 1);
}

void Egg::OnClick() {
  if (!ani) return;
  if (blockLevel == kWhole) {
    eng::LogDebug("Egg: tapped whole egg");
    ani->SetAnimation(0, "interact", false);
  } else if (blockLevel == kCracked) {
    ani->SetAnimation(0, "touch-1", false);
  }
}

void Egg::OnAnimationComplete(eng::TrackEntry& e) {
  if (e.animationName == "touch-1" || e.animationName == "interact") Idle();
}

void Egg::OnSetTargetEffectAnimation(eng::SkeletonAnimation* a) {
  if (!a) return;
  a->SetSkin("bird-2-1");
  a->SetToSetupPose();
  a->SetAnimation(0, "fly", true);
}

void Egg::CreateBreakEffect() {
  // No goal takes the bird: it flies away.
  creatures::FlyOff(*this, ::BlockType::EGG, _blockID);
}

void Egg::OnTargetFindCompleted(Target* tg) {
  if (!tg || !GameplayControl::instance()) return;
  // Must run before the test below, since the same call fills TotalEggNestInBoard. With 3 still
  // wanted, 2 eggs and no nest queue one egg; 3 eggs, or any nest, queue none.
  const int eggs = TotalEggInBoard();
  if (eggs < tg->realTimeAmount && TotalEggNestInBoard == 0)
    GameplayControl::instance()->NextBlocksInst.push_back({::BlockType::EGG, 0, kWhole});
}
