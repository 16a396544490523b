/*
 * Shakes the camera by tweening a helper object and copying its offset to the camera while the
 * shake runs, picks the mascot's next clip from the moves left and the clip that just ended, and
 * builds the mascot and the dimming layer. The builder hands both to the GameplayControl. The
 * dimming Image is not drawn itself: a sprite copies its colour, so fading the Image dims the
 * board.
 */
#include "board/BoardEffects.h"

#include "board/CharacterControl.h"
#include "board/GameplayControl.h"
#include "engine/Components.h"
#include "engine/Skeleton.h"
#include "engine/Tween.h"
#include "engine/World.h"

namespace {
constexpr float kShakeStrength = 0.2f;
constexpr eng::Vec3 kMascotPlace{-3.3f, -6.45f, 0};
constexpr float kMascotSize = 1.9f;
constexpr eng::Color kDimColour{0.09f, 0.07f, 0.22f, 0};
constexpr int kDimOrder = 5000;  // over the board and its blocks, under the skill that dims it

// Draws the dimming layer in the board's world: the Image carries the opacity the game animates,
// the sprite shows it between the board and the effects.
class DimLayer : public eng::Behaviour {
 public:
  eng::Image* image = nullptr;
  eng::SpriteRenderer* sprite = nullptr;
  void Update() override {
    if (!image || !sprite) return;
    sprite->color = image->color;
    sprite->enabled = image->color.a > 0.001f;
  }
};
}  // namespace

// ---- Camera shake ----

void CameraShake::Shake(float time, float delay) {
  eng::DOKill(gameObject, true);
  // A shake still running has moved the camera, so it is put back before base_ is read; otherwise
  // overlapping shakes would leave the camera displaced.
  Restore();
  base_ = world().camera.position;
  gameObject->localPosition = eng::Vec3();
  shaking_ = true;
  eng::DOShakePosition(gameObject, time, kShakeStrength, 10, 90, true)->SetDelay(delay)->OnComplete([this] { Restore(); });
}

void CameraShake::Update() {
  if (!shaking_) return;
  const eng::Vec3 o = gameObject->localPosition;
  world().camera.position = base_ + eng::Vec2(o.x, o.y);
}

void CameraShake::Restore() {
  // The flag lets the tween's end, a new shake and OnDisable all call this: only the first call
  // after a shake moves the camera.
  if (!shaking_) return;
  shaking_ = false;
  gameObject->localPosition = eng::Vec3();
  world().camera.position = base_;
}

void CameraShake::OnDisable() { Restore(); }

// ---- Mascot ----

CharacterClip NextCharacterClip(int m, GameState state, std::string_view completed, eng::Random& rng) {
  std::string choice;
  // Above 10 moves, a roll of 25 gives idling, 55 idling2 and 85 attention-idle. From 6 to 10
  // moves, a second roll over 50 swaps that for worry-idling.
  if (m > 5) {
    const int r = rng.Range(0, 99);
    choice = r < 40 ? "idling" : r < 70 ? "idling2" : "attention-idle";
    if (m <= 10 && rng.Range(0, 99) > 50) choice = "worry-idling";
  } else {
    choice = (m == 5 || m <= 0) ? "sad" : "worry-idling";
  }
  if (completed == "funny-1" && state == GameState::Win) choice = "funny-idling";
  if (completed == "sad-2" || completed == "sad-idling") choice = "sad-idling";
  else if (completed == "sad") choice = "sad-2";
  else if (completed == "funny-idling") choice = "funny-idling";

  const bool looping = choice == "funny-idling" || choice == "sad-idling";
  // Once the game has ended only a looping clip may follow: funny-1 ending in a win gives
  // funny-idling, while sad ending in a loss picks sad-2 and so returns an empty name.
  if (!looping && (state == GameState::Win || state == GameState::Lose)) return {};
  return {choice, looping};
}

// ---- The play screen's pieces ----

void AddBoardEffectsToPlayScene(eng::World& world, eng::GameObject* root, GameplayControl* control) {
  if (!control) return;
  eng::GameObject* mascot = world.Create("Character", root);
  mascot->localPosition = kMascotPlace;
  auto* ani = mascot->AddComponent<eng::SkeletonAnimation>();
  ani->dataName = "mascot";
  ani->scale = kMascotSize;
  ani->sortingLayerName = "Top";
  ani->sortingOrder = 10;
  auto* hook = mascot->AddComponent<CharacterControl>();
  hook->character = ani;
  control->character = ani;

  eng::GameObject* dim = world.Create("GameplayUILayer", root);
  auto* image = dim->AddComponent<eng::Image>();
  image->color = kDimColour;
  image->raycastTarget = false;
  image->enabled = false;  // drawn through the sprite below
  auto* sprite = dim->AddComponent<eng::SpriteRenderer>();
  sprite->sprite = "fade";
  sprite->size = eng::Vec2(30, 40);
  sprite->color = kDimColour;
  sprite->sortingLayerName = "Effect";
  sprite->sortingOrder = kDimOrder;
  sprite->enabled = false;
  auto* layer = dim->AddComponent<DimLayer>();
  layer->image = image;
  layer->sprite = sprite;
  control->iGameplayUILayer = image;
}
