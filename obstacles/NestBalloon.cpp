/*
 * Pops the nest's balloons one at a time and keeps the level in step with those still showing.
 * Awake collects the four sprites in popping order and draws a sway for each; OnSetCellID then
 * shows the ones this nest uses. A colour clear and an area hit both go through Pop, which hides
 * the balloon and credits the goal, and then they lower the level. When the level falls to zero,
 * Leave plays the break effects and hands the nest back to the pool.
 */
#include "obstacles/NestBalloon.h"

#include "board/Cell.h"
#include "board/GameplayControl.h"
#include "board/Target.h"
#include "engine/Pool.h"
#include "engine/Random.h"
#include "engine/Tween.h"
#include "engine/World.h"

namespace {
constexpr int kBlue = 0, kGreen = 1, kRed = 4, kYellow = 5;
constexpr float kSwayTime = 15;
constexpr float kSwayMin = 0.01f, kSwayMax = 0.1f;
constexpr int kBreakEffects = 3;

bool Shown(const NestBalloonStruct& b) { return b.obj && b.obj->activeSelf(); }
}  // namespace

void NestBalloon::Awake() {
  CellItemBase::Awake();
  blue = gameObject->Find("blue");
  green = gameObject->Find("green");
  red = gameObject->Find("red");
  yellow = gameObject->Find("yellow");
  // Green must stay at index 3, because OnSetCellID hides that entry for CellID 0.
  listNestBalloon = {{blue, kBlue}, {red, kRed}, {yellow, kYellow}, {green, kGreen}};
  // The sway is a look: drawn from the effects generator, never from the game's.
  auto& rng = world().effectsRandom();
  for (std::size_t i = 0; i < listNestBalloon.size(); ++i)
    drift_.push_back(eng::Vec3(rng.Range(kSwayMin, kSwayMax), rng.Range(kSwayMin, kSwayMax), 0));
}

void NestBalloon::OnSpawned() {
  CellItemBase::OnSpawned();
  balloonDestroyID = 0;
  // Each balloon sways back and forth for as long as the nest is on the board.
  for (std::size_t i = 0; i < listNestBalloon.size(); ++i)
    if (eng::GameObject* o = listNestBalloon[i].obj)
      eng::DOLocalMove(o, o->localPosition + drift_[i], kSwayTime / 2)
          ->SetEase(eng::Ease::Linear)
          ->SetLoops(-1, eng::LoopType::Yoyo);
}

void NestBalloon::OnDespawned() {
  // The sways loop without end, so they are killed here; otherwise they would go on moving the
  // balloons of a nest in the pool.
  for (const NestBalloonStruct& b : listNestBalloon)
    if (b.obj) eng::DOKill(b.obj, false);
  CellItemBase::OnDespawned();
}

int NestBalloon::BalloonsOf(int cellID) { return cellID == 0 ? 3 : 4; }

int NestBalloon::BalloonsShown() const {
  int n = 0;
  for (const NestBalloonStruct& b : listNestBalloon) n += Shown(b) ? 1 : 0;
  return n;
}

void NestBalloon::OnSetCellID(int, int newValue) {
  // A nest from the pool may have popped balloons, so all are shown again first.
  for (const NestBalloonStruct& b : listNestBalloon)
    if (b.obj) b.obj->SetActive(true);
  if (newValue == 0 && listNestBalloon.size() > 3 && listNestBalloon[3].obj) listNestBalloon[3].obj->SetActive(false);
}

void NestBalloon::OnSetOrderLayer() {
  CellItemBase::OnSetOrderLayer();
  // The balloons sit in the nest: just over it.
  for (const NestBalloonStruct& b : listNestBalloon)
    if (auto* r = b.obj ? b.obj->GetComponent<eng::SpriteRenderer>() : nullptr; r && render)
      r->sortingOrder = render->sortingOrder + 1;
}

void NestBalloon::Pop(NestBalloonStruct& b) {
  b.obj->SetActive(false);
  auto* gc = GameplayControl::instance();
  Target* tg = gc ? gc->FindTargetMatch(::BlockType::BALLOON, -1, true) : nullptr;
  // Set before the effect is created, since OnSetTargetEffectAnim picks the skin from it.
  balloonDestroyID = b.id;
  if (tg && !CreateTargetEffect(tg)) {
    // No icon can fly: the reserved unit is counted at once.
    tg->SetAmount(tg->Amount() - 1);
    gc->CheckWin();
  }
}

void NestBalloon::DecreaseCellLevel(int id) {
  // With no balloon of this colour showing, nothing pops and the level stays, as for a red clear
  // (4) once red is gone.
  for (NestBalloonStruct& b : listNestBalloon)
    if (b.id == id && Shown(b)) {
      Pop(b);
      CellItemBase::DecreaseCellLevel(id);
      return;
    }
}

void NestBalloon::OnHitSpecialEffect(Cell*) {
  for (NestBalloonStruct& b : listNestBalloon)
    if (Shown(b)) {
      Pop(b);
      LowerLevelNow();
      break;
    }
  // Lowering the level may already have made the nest leave through OnSetCellLevel; the active
  // test keeps Leave from running twice.
  if (CellLevel() <= 0 && gameObject->activeInHierarchy()) Leave();
}

void NestBalloon::OnSetCellLevel(int oldValue, int newValue) {
  CellItemBase::OnSetCellLevel(oldValue, newValue);
  if (oldValue > 0 && newValue <= 0) Leave();
}

void NestBalloon::Leave() {
  auto* gc = GameplayControl::instance();
  if (gc && !gc->prefabDatabase.breakBubblePrefab.empty())
    for (int i = 0; i < kBreakEffects; ++i)
      world().pool().Spawn(gc->prefabDatabase.breakBubblePrefab, gameObject->position(), gc->board);
  ReturnToPool();
}

void NestBalloon::OnSetTargetEffectAnim(eng::SkeletonAnimation* a) {
  if (!a) return;
  a->SetAnimation(0, "interact", true);
  // Skin names count from 1: red, id 4, takes balloon-5.
  a->SetSkin("balloon-" + std::to_string(balloonDestroyID + 1));
  a->SetToSetupPose();
}

std::string NestBalloon::SetUpProblem() const {
  if (std::string p = CellItemBase::SetUpProblem(); !p.empty()) return p;
  const int balloons = BalloonsOf(CellID());
  if (CellLevel() != balloons)
    return "nest level " + std::to_string(CellLevel()) + " differs from its " + std::to_string(balloons) + " balloons";
  return {};
}
