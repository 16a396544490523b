/*
 * Flies two rocket halves apart, half 0 along the positive axis and half 1 along the negative,
 * with a trail stretched behind each. OnSpawned resets the pooled object and books its return; the
 * first Update launches the flight, and FitTrails follows the heads each frame. The vertical flag
 * must be set before OnSpawned, which turns the sprites by it.
 */
#include "blocks/RowRocketEffect.h"

#include <algorithm>
#include <cmath>
#include <string>

#include <nlohmann/json.hpp>

#include "board/Cell.h"
#include "board/GameplayControl.h"
#include "engine/Pool.h"
#include "engine/Tween.h"
#include "engine/World.h"

namespace {
// How far a rocket half flies from `from` to leave the board along `axis` (sign: its direction).
float ToBoardEdge(eng::Vec3 from, bool vertical, float sign, float fallback) {
  auto* gc = GameplayControl::instance();
  if (!gc || gc->listAllCells.empty()) return fallback;
  float lo = 1e9f, hi = -1e9f;
  for (const Cell* c : gc->listAllCells) {
    const eng::Vec3 p = c->position();
    const float v = vertical ? p.y : p.x;
    lo = std::min(lo, v);
    hi = std::max(hi, v);
  }
  const float at = vertical ? from.y : from.x;
  // With cells from x = 0 to 8 and a start at 2, the right half flies 8 - 2 + 0.7 = 6.7 and the
  // left one 2.7. The floor of 0.5 covers a start outside the board.
  return std::max(0.5f, (sign > 0 ? hi - at : at - lo) + 0.7f);
}
}  // namespace

void RowRocketEffect::Configure(const nlohmann::json& f) {
  eng::ReadField(f, "distance", distance);
  eng::ReadField(f, "flyTime", flyTime);
  eng::ReadField(f, "fadeTime", fadeTime);
  eng::ReadField(f, "vertical", vertical);
}

void RowRocketEffect::Awake() {
  for (int i = 0; i < 2; ++i) {
    heads_[i] = gameObject->Find("head" + std::to_string(i));
    trails_[i] = gameObject->Find("trail" + std::to_string(i));
    trailRender_[i] = trails_[i] ? trails_[i]->GetComponent<eng::SpriteRenderer>() : nullptr;
  }
}

void RowRocketEffect::OnSpawned() {
  for (int i = 0; i < 2; ++i) {
    if (heads_[i]) {
      heads_[i]->localPosition = eng::Vec3();
      heads_[i]->localRotation = (vertical ? 90.f : 0.f) + (i == 0 ? 0.f : 180.f);
    }
    if (trailRender_[i]) trailRender_[i]->color.a = 1;
    if (trails_[i]) trails_[i]->localRotation = vertical ? 90.f : 0.f;
  }
  launched_ = false;
  FitTrails();
  // Booked at spawn, so the object goes back even if heads or trails are missing.
  Invoke("Despawn", flyTime + fadeTime, [this] { world().pool().Despawn(gameObject); });
}

void RowRocketEffect::Launch() {
  // On the first frame, where the object stands: each half flies to its end of the line.
  launched_ = true;
  const eng::Vec3 axis = Axis();
  for (int i = 0; i < 2; ++i) {
    const float sign = i == 0 ? 1.f : -1.f;
    if (heads_[i]) {
      const float reach = ToBoardEdge(gameObject->position(), vertical, sign, distance);
      eng::DOLocalMove(heads_[i], axis * (sign * reach), flyTime)->SetEase(eng::Ease::InQuad);
    }
    // With the default times the fade runs from 0.27 s to 0.52 s after launch, inside the 0.7 s
    // life.
    if (trailRender_[i]) eng::DOFade(trailRender_[i], 0, fadeTime)->SetDelay(flyTime * 0.6f);
  }
}

void RowRocketEffect::Update() {
  if (!launched_) Launch();
  FitTrails();
}

void RowRocketEffect::FitTrails() {
  // Each trail spans from the centre to its rocket half.
  for (int i = 0; i < 2; ++i) {
    if (!heads_[i] || !trails_[i]) continue;
    const eng::Vec3 h = heads_[i]->localPosition;
    const float len = std::sqrt(h.x * h.x + h.y * h.y);
    trails_[i]->localPosition = h * 0.5f;
    // The trail is centred halfway to the head and its x scale is the distance; the floor keeps
    // the scale above zero while the head is still at the centre.
    trails_[i]->localScale = eng::Vec3(std::max(len, 0.01f), 1, 1);
  }
}
