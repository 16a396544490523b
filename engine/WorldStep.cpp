// The frame: its steps in the order documented in World.h, the Start and Update passes over the
// behaviours of active objects, and the window's frame loop.
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <utility>
#include <vector>

#include "engine/Audio.h"
#include "engine/Components.h"
#include "engine/DelayedCalls.h"
#include "engine/Draw.h"
#include "engine/FramePacer.h"
#include "engine/Input.h"
#include "engine/Log.h"
#include "engine/RoutineScheduler.h"
#include "engine/Skeleton.h"
#include "engine/Tween.h"
#include "engine/Web.h"
#include "engine/World.h"

namespace eng {

// --- The list of live behaviours ---

namespace {

template <class List>
auto LiveFind(List& live, std::uint64_t order) {
  return std::lower_bound(live.begin(), live.end(), order,
                          [](const auto& e, std::uint64_t v) { return e.order < v; });
}

}  // namespace

void World::LiveAdd(Behaviour* b) {
  if (b->live_) return;
  b->live_ = true;
  if (!b->started_) ++liveUnstarted_;
  auto it = LiveFind(live_, b->order_);
  if (it != live_.end() && it->order == b->order_) {
    it->behaviour = b;  // came back before its place was dropped
    return;
  }
  const auto pos = static_cast<std::size_t>(it - live_.begin());
  live_.insert(it, LiveEntry{b->order_, b});
  // Inserted before the pass's place: the pass keeps its entry (the newcomer is behind it, as it
  // would be in creation order).
  if (inPass_ && pos <= liveCursor_) ++liveCursor_;
}

void World::LiveRemove(Behaviour* b) {
  if (!b->live_) return;
  b->live_ = false;
  if (!b->started_) --liveUnstarted_;
  auto it = LiveFind(live_, b->order_);
  if (it == live_.end() || it->order != b->order_) return;
  it->behaviour = nullptr;
  liveHoles_ = true;
}

void World::CompactLive() {
  if (!liveHoles_ || inPass_) return;
  std::erase_if(live_, [](const LiveEntry& e) { return e.behaviour == nullptr; });
  liveHoles_ = false;
}

// --- The frame ---

void World::Step(double realDelta, double maxStep) {
  if (stepping_) {
    LogError("World::Step called inside a frame; ignored");
    return;
  }
  stepping_ = true;
  World* const outer = current();
  SetCurrent(this);

  clock.Advance(realDelta, maxStep);                              // 1
  input_->BeginFrame();                                           // 2
  DispatchPointer();
  RunBehaviourPasses();                                           // 3
  calls_->Step();                                                 // 4
  routines_->Step();                                              // 5
  tweens_->Step(clock.deltaTime, clock.unscaledDeltaTime);        // 6
  StepAnimations(clock.deltaTime);                                // 7
  FreeDestroyed();                                                // 8
  if (web_) web_->Poll();
  input_->EndFrame();

  SetCurrent(outer);
  stepping_ = false;
}

void World::RunBehaviourPasses() {
  // Only behaviours on active objects are walked, in creation order; those created from here on
  // wait for the next frame.
  CompactLive();
  const std::uint64_t lastOrder = lastBehaviourOrder_;
  inPass_ = true;
  for (liveCursor_ = 0; liveUnstarted_ > 0 && liveCursor_ < live_.size(); ++liveCursor_) {
    const LiveEntry e = live_[liveCursor_];
    if (e.order > lastOrder) break;
    Behaviour* b = e.behaviour;
    if (b && b->awoken_ && !b->started_ && b->isActiveAndEnabled()) {
      b->started_ = true;
      --liveUnstarted_;  // a live entry: the object is active
      b->Start();
    }
  }
  for (liveCursor_ = 0; liveCursor_ < live_.size(); ++liveCursor_) {
    const LiveEntry e = live_[liveCursor_];
    if (e.order > lastOrder) break;
    Behaviour* b = e.behaviour;
    if (b && b->started_ && b->awoken_ && b->isActiveAndEnabled()) b->Update();
  }
  inPass_ = false;
}

void World::StepSeconds(double seconds) {
  const double frames = std::ceil(seconds / GameClock::kFixedStep - 1e-6);
  for (int i = 0; i < static_cast<int>(frames); ++i) Step();
}

void World::StepAnimations(float dt) {
  const std::size_t ns = skeletons_.size();
  for (std::size_t i = 0; i < ns; ++i) {
    SkeletonAnimation* s = skeletons_[i];
    if (s && s->enabled && s->gameObject->activeInHierarchy()) s->Step(dt);
  }
  const std::size_t nb = bursts_.size();
  for (std::size_t i = 0; i < nb; ++i) {
    ParticleBurst* p = bursts_[i];
    if (p && !p->particles.empty() && p->gameObject->activeInHierarchy()) p->StepParticles(dt);
  }
}

double World::SecondsToNextChange() const {
  if (liveUnstarted_ > 0 || !pendingAwake_.empty() || !destroyQueue_.empty()) return 0;
  if (web_ && web_->PendingCount() > 0) return 0;
  for (const SkeletonAnimation* s : skeletons_)
    if (s && s->IsAnimating() && s->gameObject->activeInHierarchy()) return 0;
  for (const ParticleBurst* p : bursts_)
    if (p && p->isPlaying() && p->gameObject->activeInHierarchy()) return 0;
  const float scale = std::max(0.0f, clock.timeScale);
  double next = tweens_->SecondsToNextChange(scale);
  if (next <= 0) return 0;
  next = std::min(next, routines_->SecondsToNextResume(scale));
  if (next <= 0) return 0;
  if (scale > 0) next = std::min(next, calls_->SecondsToNextDue() / scale);
  return std::max(0.0, next);
}

namespace {

// The wall clock goes in the line so a script that started the program can time the whole start.
void LogFirstFrame() {
  const double wall =
      std::chrono::duration<double>(std::chrono::system_clock::now().time_since_epoch()).count();
  char line[128];
  std::snprintf(line, sizeof line, "window: first frame presented at %.6f, %.1f ms after start", wall,
                MillisecondsSinceStart());
  Log(line);
}

}  // namespace

void World::Run(int maxFrames) {
  if (headless()) {
    for (int f = 0; !quitRequested && (maxFrames <= 0 || f < maxFrames); ++f) Step();
    return;
  }
  if (!mediaLoaded_) {
    Log("window: the scene is built ", static_cast<int>(MillisecondsSinceStart()), " ms after start");
    renderer().LoadSprites((assetsDir_ / "art").string());
    audio().LoadFolder((assetsDir_ / "sounds").string());
    mediaLoaded_ = true;
  }
  std::vector<DrawItem> items;
  FramePacer pacer;
  FramePacer::Pace pace;
  double last = platform_->RealSeconds();
  for (int f = 0; !quitRequested && (maxFrames <= 0 || f < maxFrames); ++f) {
    if (pace.asleep) {
      // After a sleep the clock catches up in a frame of its own (nothing is due in it), so what
      // this frame starts for the event or the timer that ended the sleep (a popup's slide, a
      // clip) begins with one frame's step rather than with the whole sleep.
      const double catchUp = platform_->RealSeconds() - last - GameClock::kFixedStep;
      if (catchUp > 0) {
        Step(catchUp, pace.maxStep);
        last += catchUp;
      }
    }
    const double frameStart = platform_->RealSeconds();
    if (!platform_->PollEvents(*input_)) {
      NotifyQuit();
      break;
    }
    if (int focus = platform_->TakeFocusChange(); focus != 0) NotifyFocus(focus > 0);
    audio().Poll();
    const double now = platform_->RealSeconds();
    Step(now - last, pace.maxStep);
    last = now;
    CollectDrawList(*this, items);
    renderer().Draw(items, camera);
    platform_->Present();
    if (f == 0) LogFirstFrame();
    // A still picture needs no frame every 1/60 s: the loop sleeps until the next timer that can
    // change it (its timers and countdowns still run, the clock losing nothing), and any event
    // wakes it at once. Without vertical sync the loop would spin: it holds to about 60 frames a
    // second. The world is asked what comes next only when the frame was still.
    const double end = platform_->RealSeconds();
    const bool changed = renderer().LastFrameChanged(), held = input_->GetMouseButton();
    const double due = changed || held ? 0 : SecondsToNextChange();
    const double next = due > 0 ? std::max(1e-6, due - (end - now)) : 0;  // a timer nearly due is still one
    pace = pacer.Next(changed, held, next, end - frameStart);
    if (pace.wait > 0.001) platform_->WaitForEvents(pace.wait);
  }
}

// --- Pointer ---

void World::DispatchPointer() {
  const auto& events = input_->pointerEvents();
  if (events.empty() && !input_->GetMouseButton()) {
    input_->SetOverUI(false);
    return;
  }
  auto buttonOf = [](GameObject* hit) -> GameObject* {
    for (GameObject* g = hit; g; g = g->parent())
      if (g->GetComponent<Button>()) return g;
    return nullptr;
  };
  bool over = false, sawDown = false;
  for (std::size_t i = 0; i < events.size(); ++i) {
    const Input::PointerEvent ev = events[i];
    if (ev.kind == Input::PointerEvent::Down) {
      GameObject* hit = UIHit(ev.screen);
      sawDown = true;
      over = over || hit != nullptr;
      pressedButton_ = Ref<GameObject>(buttonOf(hit));
    } else if (ev.kind == Input::PointerEvent::Up) {
      GameObject* hit = UIHit(ev.screen);
      if (!sawDown) over = over || hit != nullptr;
      GameObject* pressed = std::exchange(pressedButton_, nullptr).Get();
      if (pressed && buttonOf(hit) == pressed && pressed->activeInHierarchy()) {
        Button* button = pressed->GetComponent<Button>();
        if (button && button->interactable) button->onClick.Invoke();
      }
    }
  }
  if (!sawDown && !over && input_->GetMouseButton()) over = UIHit(input_->mousePosition()) != nullptr;
  input_->SetOverUI(over);
}

}  // namespace eng
