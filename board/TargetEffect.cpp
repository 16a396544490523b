#include "board/TargetEffect.h"

#include "board/GameLink.h"
#include "board/GameplayControl.h"
#include "board/Target.h"
#include "engine/Pool.h"
#include "engine/Random.h"
#include "engine/Tween.h"
#include "engine/World.h"

namespace {
constexpr float kShrinkTime = 1.5f;
constexpr float kShrinkScale = 0.65f;

// The level the icon was launched in is still on (icons cleared away with a level that was left
// count for nothing).
bool LevelRunning() {
  const GameState s = gamelink::State();
  return s == GameState::Playing || s == GameState::Win || s == GameState::MoreMove || s == GameState::Pause;
}
}  // namespace

void TargetEffect::Awake() {
  render = gameObject->GetComponent<eng::SpriteRenderer>();
  ani = gameObject->GetComponent<eng::SkeletonAnimation>();
}

void TargetEffect::OnSpawned() {
  gameObject->localScale = eng::Vec3::One();
  target_.Reset();
  counted_ = false;
}

void TargetEffect::OnDespawned() {
  // Returned before it landed (the pool was cleared, its object went away): the reserved unit is
  // counted all the same, silently, unless the game itself is closing.
  if (!target_.empty() && !world().tearingDown() && LevelRunning()) Land(false);
  target_.Reset();
  if (counted_)
    if (auto* gc = GameplayControl::instance()) --gc->flyingEffects;
  counted_ = false;
}

void TargetEffect::Land(bool sound) {
  Target* t = target_.Get();
  target_.Reset();
  // Gone, or a display of an earlier level.
  if (!t || t->generation() != targetGeneration_) return;
  t->SetAmount(t->Amount() - 1);
  if (auto* gc = GameplayControl::instance()) {
    if (sound) gc->PlaySound(AudioClipType::S_TARGET);
    gc->CheckWin();
  }
}

void TargetEffect::MoveToTarget(Target* target) {
  if (!target) {
    world().pool().Despawn(gameObject);
    return;
  }
  if (!target_.empty()) Land(false);  // sent again while flying: the first unit is delivered first
  target_ = eng::Ref<Target>(target);
  targetGeneration_ = target->generation();
  if (!counted_)
    if (auto* gc = GameplayControl::instance()) {
      ++gc->flyingEffects;
      counted_ = true;
    }
  eng::DOKill(gameObject, false);
  gameObject->localScale = eng::Vec3::One();
  eng::DOScale(gameObject, eng::Vec3(kShrinkScale, kShrinkScale, 1), kShrinkTime)->SetEase(eng::Ease::InBack);
  const float d = world().random().Range(1.3f, 1.5f);
  const eng::Vec3 to = target->gameObject->position();
  // Separate eases for x and y give the icon its curved path.
  eng::DOMoveX(gameObject, to.x, d - 0.2f)->SetEase(eng::Ease::OutBack);
  eng::DOMoveY(gameObject, to.y, d)->SetEase(eng::Ease::InOutQuad)->OnComplete([this] {
    Land(true);
    world().pool().Despawn(gameObject);
  });
}

void TargetEffect::MoveOut() {
  auto& rng = world().random();
  eng::DOKill(gameObject, false);
  gameObject->localScale = eng::Vec3::One();
  eng::DOScale(gameObject, eng::Vec3(kShrinkScale, kShrinkScale, 1), kShrinkTime)->SetEase(eng::Ease::InBack);
  const int r = rng.Range(0, 99);
  const float tx = r <= 50 ? static_cast<float>(rng.Range(5, 7)) : static_cast<float>(rng.Range(-7, -5));
  const float ty = static_cast<float>(rng.Range(4, 8));
  const float d = rng.Range(1.4f, 1.6f);
  eng::DOMoveX(gameObject, tx, d - 0.2f)->SetEase(eng::Ease::InOutQuad);
  eng::DOMoveY(gameObject, ty, d)->SetEase(eng::Ease::Linear)->OnComplete([this] { world().pool().Despawn(gameObject); });
}
