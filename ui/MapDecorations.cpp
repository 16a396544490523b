/*
 * Animates the map's scenery and freezes it while a dimming popup is open. MapIdleMotion checks
 * for that on its updates and pauses the object's tweens and skeleton clip. MapDecoration adds
 * calls for entering and leaving the camera's vertical range, which DashBoard and Mine turn into
 * clips. Car and Butterfly move by tweens whose completion starts the next trip.
 */
#include "ui/MapDecorations.h"

#include <cmath>
#include <numbers>

#include <nlohmann/json.hpp>

#include "engine/Tween.h"
#include "engine/World.h"
#include "ui/PopupManager.h"

bool MapIdleMotion::ShouldHold() const { return PopupManager::DimmingOpen(); }

void MapIdleMotion::Update() {
  if (const bool hold = ShouldHold(); hold != held_) Hold(hold);
}

// A map shown again starts its motion afresh; it is held again on its next frame if need be.
void MapIdleMotion::OnDisable() {
  if (held_) Hold(false);
}

// Call it on a change of state only, as Update and OnDisable do: a second hold in a row would save
// the 0 set by the first as the clip's speed, and the release would then restore 0.
void MapIdleMotion::Hold(bool hold) {
  held_ = hold;
  world().tweens().SetPausedOwned(gameObject, hold);
  if (hold) {
    heldClips_ = gameObject->GetComponentInChildren<eng::SkeletonAnimation>(true);
    if (!heldClips_) return;
    clipTimeScale_ = heldClips_->timeScale;
    heldClips_->timeScale = 0;
  } else if (heldClips_) {
    heldClips_->timeScale = clipTimeScale_;
    heldClips_ = nullptr;
  }
}

void MapDecoration::Awake() { ani = gameObject->GetComponent<eng::SkeletonAnimation>(); }

void MapDecoration::Update() {
  MapIdleMotion::Update();
  const auto& cam = world().camera;
  const float y = gameObject->position().y;
  // Tests the object's origin, not its picture, and height alone. With the camera at y 10 and a
  // half-height of 5, it is inside between 5 and 15, both ends excluded.
  const bool inside = y > cam.position.y - cam.orthographicSize && y < cam.position.y + cam.orthographicSize;
  if (inside && !isVisible) {
    isVisible = true;
    OnEnterView();
  } else if (!inside && isVisible) {
    isVisible = false;
    OnLeaveView();
  }
}

void DashBoard::Configure(const nlohmann::json& f) {
  if (auto it = f.find("skinName"); it != f.end() && it->is_string()) skinName = it->get<std::string>();
}

void DashBoard::OnEnterView() {
  Invoke("PlayBoard", 0.5f, [this] {
    if (ani) ani->SetAnimation(0, skinName == "board-1" ? "board-1" : "board-2", false);
  });
}

void DashBoard::OnLeaveView() {
  // A board that leaves within the half second of delay must not start playing out of view.
  CancelInvoke("PlayBoard");
  if (!ani) return;
  ani->ClearTracks();
  ani->SetToSetupPose();
}

void Mine::Awake() {
  MapDecoration::Awake();
  if (!ani) return;
  // Each finished clip starts the next: 2, 3, 4, 5, after which 5 repeats. They are played without
  // looping because this handler does the repeating.
  token_ = ani->onComplete.Add([this](eng::TrackEntry& e) {
    const std::string_view n = e.animationName;
    std::string next = "animation-1";
    if (n == "animation-2") next = "animation-3";
    else if (n == "animation-3") next = "animation-4";
    else if (n == "animation-4") next = "animation-5";
    else if (n == "animation-5") next = "animation-5";
    // A looping first clip completes every loop; it goes on by itself.
    if (n == "animation-1" && e.loop) return;
    ani->SetAnimation(0, next, false);
  });
}

// The handler captures this mine, so it is removed with it; a token of 0 means that none was
// added.
void Mine::OnDestroy() {
  if (ani && token_) ani->onComplete.Remove(token_);
}

void Mine::OnEnterView() {
  if (!ani) return;
  ani->SetToSetupPose();
  ani->SetAnimation(0, "animation-1", true);
  Invoke("PlayMine", 1.0f, [this] {
    ani->SetToSetupPose();
    ani->SetAnimation(0, "animation-2", false);
  });
}

void Mine::OnLeaveView() {
  CancelInvoke("PlayMine");
  if (!ani) return;
  ani->SetToSetupPose();
  ani->SetAnimation(0, "animation-1", true);
}

void Car::Configure(const nlohmann::json& f) {
  if (auto it = f.find("isMoveToRight"); it != f.end() && it->is_boolean()) isMoveToRight = it->get<bool>();
}

void Car::Awake() {
  startPos = gameObject->localPosition;
  gameObject->localScale.x = isMoveToRight ? 1.0f : -1.0f;
}

void Car::OnEnable() { Run(); }

// Skins, speeds and flights are looks: drawn from the effects' generator, so how long the map was
// shown (or held) never shifts the game's own sequence, and with it the next level's board.
void Car::Run() {
  // The old run is stopped before the car goes back to its start; otherwise, when the car is shown
  // again, two tweens would pull at the same position.
  eng::DOKill(gameObject);
  gameObject->localPosition = startPos;
  if (auto* ani = gameObject->GetComponent<eng::SkeletonAnimation>())
    ani->SetSkin("car-" + std::to_string(world().effectsRandom().Range(1, 4)));
  const float time = world().effectsRandom().Range(3.0f, 8.0f);
  eng::DOLocalMoveX(gameObject, isMoveToRight ? kRunX : -kRunX, time)
      ->SetEase(eng::Ease::Linear)
      ->OnComplete([this] { Run(); });
}

void Butterfly::Awake() { startPos = gameObject->localPosition; }

void Butterfly::OnEnable() { Fly(); }

void Butterfly::Fly() {
  eng::Random& rng = world().effectsRandom();
  // The goal is chosen around the start position, not the current one, so the flights stay within
  // 1 unit on each axis and do not drift away.
  const eng::Vec3 to = startPos + eng::Vec3(rng.Range(-1.0f, 1.0f), rng.Range(-1.0f, 1.0f), 0);
  const eng::Vec3 d = to - gameObject->localPosition;
  // The 90 degrees are taken off because the picture points up at angle 0: a flight straight up
  // gives 90 - 90 = 0, one to the right 0 - 90 = -90.
  const float angle = std::atan2(d.y, d.x) * 180.0f / std::numbers::pi_v<float> - 90.0f;
  eng::DOKill(gameObject);
  eng::DOLocalRotate(gameObject, angle, 0.5f);
  eng::DOLocalMove(gameObject, to, rng.Range(2.0f, 3.0f))->SetEase(eng::Ease::Linear)->OnComplete([this] { Fly(); });
}
