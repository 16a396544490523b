/*
 * Plays a blast on child objects of its template: Awake gathers the rings and the flash, and each
 * spawn resets their scale and alpha, because the previous play left them grown and transparent.
 */
#include "blocks/BombEffect.h"

#include <string>

#include <nlohmann/json.hpp>

#include "engine/Pool.h"
#include "engine/Tween.h"
#include "engine/World.h"

void BombEffect::Configure(const nlohmann::json& f) {
  eng::ReadField(f, "radius", radius);
  eng::ReadField(f, "growTime", growTime);
  eng::ReadField(f, "ringDelay", ringDelay);
  eng::ReadField(f, "lifeTime", lifeTime);
}

void BombEffect::Awake() {
  // Rings are numbered from ring0 without gaps: the search stops at the first missing number.
  rings_.clear();
  for (int i = 0;; ++i) {
    eng::GameObject* r = gameObject->Find("ring" + std::to_string(i));
    if (!r) break;
    rings_.push_back(r);
  }
  flash_ = gameObject->Find("flash");
}

void BombEffect::OnSpawned() {
  for (std::size_t i = 0; i < rings_.size(); ++i) {
    eng::GameObject* r = rings_[i];
    auto* sprite = r->GetComponent<eng::SpriteRenderer>();
    // With the default fields ring 1 starts 0.12 s after ring 0 and grows to 2.72 units across,
    // against 3.2.
    const float delay = ringDelay * static_cast<float>(i);
    // The ring sprite is one unit across: its scale is the blast's diameter.
    const float reach = 2 * radius * (1 - 0.15f * static_cast<float>(i));
    r->localScale = eng::Vec3(0.3f, 0.3f, 1);
    eng::DOScale(r, eng::Vec3(reach, reach, 1), growTime)->SetDelay(delay)->SetEase(eng::Ease::OutQuad);
    if (sprite) {
      sprite->color.a = 1;
      eng::DOFade(sprite, 0, growTime)->SetDelay(delay + growTime * 0.5f);
    }
  }
  if (flash_) {
    flash_->localScale = eng::Vec3(0.5f, 0.5f, 1);
    eng::DOScale(flash_, eng::Vec3(radius * 1.6f, radius * 1.6f, 1), growTime * 0.6f);
    if (auto* sprite = flash_->GetComponent<eng::SpriteRenderer>()) {
      sprite->color.a = 1;
      eng::DOFade(sprite, 0, growTime * 0.8f)->SetDelay(growTime * 0.3f);
    }
  }
  // lifeTime has to outlast the last ring's fade, which with two rings and the defaults ends at
  // 0.645 s.
  Invoke("Despawn", lifeTime, [this] { world().pool().Despawn(gameObject); });
}
