/*
 * Draws a beam as a two-point line, with point 0 at the start and point 1 at the end. The timed
 * SetEndPoint works through the immediate one, so line end and endDot move together.
 */
#include "blocks/Laser.h"

#include <cmath>

#include "engine/Pool.h"
#include "engine/Tween.h"
#include "engine/World.h"

namespace {
constexpr float kScrollSpeed = 5;  // texture offset per second
}  // namespace

void Laser::Awake() {
  endDot = gameObject->Find("endDot");
  lineRender = gameObject->GetComponent<eng::LineRenderer>();
  if (lineRender) {
    baseWidth_ = lineRender->width;
    lineRender->points.assign(2, eng::Vec3());
  }
}

void Laser::OnSpawned() {
  firstFrame_ = true;
  offset = eng::Vec2();
  if (lineRender) {
    lineRender->points.resize(2);
    baseWidth_ = lineRender->width;
  }
}

void Laser::SetStartPoint(eng::Vec3 p) {
  startPoint = p;
  // Converted with the transform of this moment, so place the object before setting its points.
  if (lineRender && lineRender->points.size() >= 2) lineRender->points[0] = gameObject->InverseTransformPoint(p);
}

void Laser::SetEndPoint(eng::Vec3 p) {
  endPoint = p;
  if (lineRender && lineRender->points.size() >= 2) lineRender->points[1] = gameObject->InverseTransformPoint(p);
  if (endDot) endDot->SetPosition(p);
}

void Laser::SetEndPoint(eng::Vec3 target, float time) {
  // Copied because each tween step overwrites endPoint. OnSpawned does not reset it, so a reused
  // beam needs the immediate overload first.
  const eng::Vec3 from = endPoint;
  eng::DOFloat(gameObject, 0, 1, time, [this, from, target](float t) { SetEndPoint(eng::Lerp(from, target, t)); });
}

void Laser::SetLifeTime(float lifeTime) {
  Invoke("Despawn", lifeTime, [this] { Despawn(); });
}

void Laser::Despawn() { world().pool().Despawn(gameObject); }

void Laser::Update() {
  // The beam's texture scrolls towards its target; the line's width breathes with it.
  if (firstFrame_) {
    firstFrame_ = false;
    return;
  }
  offset.x -= kScrollSpeed * world().deltaTime();
  // The width swings between 0.75 and 1.25 of the base, about once every 0.21 s.
  if (lineRender) lineRender->width = baseWidth_ * (1 + 0.25f * std::sin(offset.x * 6));
}
