#pragma once
// Value animations. A tween moves one value from its value at the start (after the delay) to a
// target over a duration, through an ease; a sequence runs steps one after another, and the
// members of a step side by side. Every tween belongs to an object (its owner): returning the
// object to the pool or destroying it kills its tweens, so no animation outlives its owner.
//
//   eng::DOMove(go, target, 0.1f)->SetEase(eng::Ease::Linear)->OnComplete([this] { Landed(); });
//   auto s = eng::Sequence(go);
//   s->Append(eng::DOScale(go, 1.2f, 0.1f));
//   s->Join(eng::DOFade(sprite, 0, 0.1f));
//   s->AppendInterval(0.2f)->AppendCallback([] { ... });
//
// The default ease, used when none is set, is OutQuad. Sequences, shakes, punches and jumps run
// on Linear unless told otherwise (their own curves carry the motion).
//
// A tween captures its start value when its delay ends, so a move queued behind another starts
// where the first one ended. Tweens created while the manager steps begin on the next frame.
// Ownership: Pool::Despawn and the world (before it frees a destroyed object) call
// TweenManager::KillOwned, which kills every tween owned by the object or by an object below it,
// also inside sequences, so no tween ever touches a freed object. The owner is kept by Ref: a
// tween whose owner's life ended without that kill (started on a copy lying in the pool, which
// then came out for a new life) dies at its next step, untouched.
#include <functional>
#include <memory>
#include <vector>

#include "engine/Callback.h"
#include "engine/Math.h"
#include "engine/Ref.h"
#include "engine/SmallBlocks.h"
#include "engine/TweenFwd.h"

namespace eng {

class GameObject;
class SpriteRenderer;
class Image;
class TextRenderer;
class World;

enum class Ease {
  Linear, InSine, OutSine, InOutSine, InQuad, OutQuad, InOutQuad, InCubic, OutCubic, InOutCubic,
  InBack, OutBack, InOutBack, InElastic, OutElastic, InOutElastic, InBounce, OutBounce, InOutBounce,
};
inline constexpr Ease kDefaultEase = Ease::OutQuad;
float EaseValue(Ease ease, float t);  // 0 -> 0, 1 -> 1

enum class LoopType { Restart, Yoyo };

class Tween : public std::enable_shared_from_this<Tween> {
 public:
  virtual ~Tween() = default;

  TweenPtr SetEase(Ease e);
  TweenPtr SetDelay(float seconds);
  TweenPtr SetLoops(int loops, LoopType type = LoopType::Restart);  // -1: forever
  TweenPtr SetSpeedBased(bool on = true);  // the duration given was a speed (units per second)
  TweenPtr SetUpdate(bool unscaledTime);   // run on real time (popups while the game is paused)
  TweenPtr SetTarget(const void* target);
  TweenPtr OnStart(Callback fn);
  TweenPtr OnUpdate(Callback fn);
  TweenPtr OnComplete(Callback fn);

  // Kill: stops it; with complete, it first jumps to its end and runs its completion.
  void Kill(bool complete = false);
  void Complete() { Kill(true); }
  // A paused tween stays where it is (its delay too) until it plays again, and goes on from there.
  void Pause() { paused_ = true; }
  void Play() { paused_ = false; }
  bool IsPaused() const { return paused_; }
  bool IsActive() const { return !killed_; }
  bool IsPlaying() const { return !killed_ && started_ && !paused_; }
  virtual float Duration() const;  // one loop, without the delay

  GameObject* owner() const { return owner_.Get(); }  // null once its life ended
  const void* target() const { return target_; }

  // Internals, used by the tween manager and sequences.
  void Init(World* world, GameObject* owner, const void* target, float duration);
  bool Advance(float dt);  // true when finished
  void ForceEnd();         // to the end value, completion callbacks run
  bool nested = false;     // owned by a sequence

 protected:
  virtual void Begin() {}               // captures the start value
  virtual void Apply(float /*eased*/) {}
  virtual float SpeedDistance() const { return 0; }
  virtual bool IsSequence() const { return false; }
  virtual void OnLoop(bool /*nowBackwards*/) {}  // a loop wrapped
  virtual void OnKilled() {}
  virtual void ResetPlay();  // back to before its start, keeping the captured start value
  void StartNow();
  void Capture();
  void ResolveSpeed();
  bool Run();
  void Finish();
  void Goto(float localTime);  // shows the value at a time of its play, no callbacks
  bool Backwards() const;
  float Length() const;        // delay + every loop (one loop when infinite)

  World* world_ = nullptr;
  Ref<GameObject> owner_;  // empty: owned by the world
  const void* target_ = nullptr;
  float duration_ = 0;
  float delay_ = 0;
  float elapsed_ = 0;  // time in the current loop, after the delay
  float delayLeft_ = 0;
  int loops_ = 1;
  int loopsDone_ = 0;
  LoopType loopType_ = LoopType::Restart;
  Ease ease_ = kDefaultEase;
  bool speedBased_ = false;
  bool started_ = false;
  bool killed_ = false;
  bool unscaled_ = false;
  bool delayConsumed_ = false;
  bool captured_ = false;       // the start value was read
  bool aborted_ = false;        // killed from outside: a looping parent never revives it
  bool managed_ = false;        // handed to the tween manager
  bool speedResolved_ = false;
  bool paused_ = false;
  float speed_ = 0;             // the duration argument, read as a speed when speed-based
  Callback onStart_, onUpdate_, onComplete_;
  friend class TweenManager;
  friend class TweenSequence;
};

class TweenSequence : public Tween {
 public:
  SequencePtr Append(TweenPtr t);
  SequencePtr Join(TweenPtr t);  // runs beside the last appended step
  SequencePtr Insert(float atTime, TweenPtr t);
  SequencePtr AppendInterval(float seconds);
  SequencePtr PrependInterval(float seconds);
  SequencePtr AppendCallback(Callback fn);
  float Duration() const override;

 protected:
  void Begin() override;
  void Apply(float eased) override;
  bool IsSequence() const override { return true; }
  void OnLoop(bool nowBackwards) override;
  void OnKilled() override;
  void ResetPlay() override;

 private:
  struct Item {
    float start;
    TweenPtr tween;                // null for a callback
    Callback callback;
    bool begun = false, done = false;
    bool rewound = false;  // shown again by a backward seek (an ease that overshoots)
  };
  std::vector<Item, SmallBlockAllocator<Item>> items_;
  float lastStepStart_ = 0;
  float cursor_ = 0;   // end of the sequence so far
  float lastTime_ = -1;
  void Seek(float t);
  bool AddMember(const TweenPtr& t, const char* how);
  using IndexList = std::vector<std::size_t, SmallBlockAllocator<std::size_t>>;
  IndexList Order() const;  // items by start time, then by insertion
  // Order(), kept from frame to frame; a walk in progress (seeking_) keeps the one it started with.
  const IndexList& SortedOrder(IndexList& spare);
  void ResetItems(bool rewind);
  IndexList order_;
  bool orderStale_ = true;
  int seeking_ = 0;
  friend class TweenManager;
};

// The tween manager of a world: steps every live tween once per frame.
class TweenManager {
 public:
  explicit TweenManager(World* world) : world_(world) {}
  ~TweenManager();  // kills what is left, without completing
  TweenManager(const TweenManager&) = delete;
  TweenManager& operator=(const TweenManager&) = delete;
  void Add(TweenPtr t);
  void Step(float dt, float unscaledDt);
  int Kill(const void* target, bool complete = false);       // tweens with this target
  int KillOwned(const GameObject* owner, bool complete = false);  // tweens owned by this object
  void KillAll(bool complete = false);
  int Count() const;
  bool IsTweening(const void* target) const;
  // Pauses (or plays again) the top-level tweens owned by this object or an object below it.
  int SetPausedOwned(const GameObject* owner, bool paused);
  // Seconds until a tween may change something: 0 while one runs (or starts from a delay this
  // frame), the shortest delay left otherwise, infinity with none (or all paused). Scaled tweens
  // count their time at `timeScale` (none pass at 0).
  double SecondsToNextChange(float timeScale) const;

 private:
  World* world_;
  std::vector<TweenPtr> tweens_;
  std::vector<TweenPtr> pending_;  // added while stepping: start on the next frame
  std::vector<TweenPtr> found_;    // KillWhere's matches, as a stack (completions nest kills)
  bool stepping_ = false;
  void Compact();
  int KillWhere(const std::function<bool(const Tween&)>& pred, bool complete);
  static void Collect(const TweenPtr& t, const std::function<bool(const Tween&)>& pred,
                      std::vector<TweenPtr>& out);
  static bool HasTarget(const TweenPtr& t, const void* target);  // Collect's walk, without a list
};

// --- Value tweens. Positions are world positions unless the name says Local. ---
TweenPtr DOMove(GameObject* go, Vec3 to, float duration);
TweenPtr DOMoveX(GameObject* go, float to, float duration);
TweenPtr DOMoveY(GameObject* go, float to, float duration);
TweenPtr DOLocalMove(GameObject* go, Vec3 to, float duration);
TweenPtr DOLocalMoveX(GameObject* go, float to, float duration);
TweenPtr DOLocalMoveY(GameObject* go, float to, float duration);
TweenPtr DOScale(GameObject* go, Vec3 to, float duration);
TweenPtr DOScale(GameObject* go, float to, float duration);
TweenPtr DORotate(GameObject* go, float toDegrees, float duration);
TweenPtr DOLocalRotate(GameObject* go, float toDegrees, float duration);
TweenPtr DOFade(SpriteRenderer* r, float toAlpha, float duration);
TweenPtr DOColor(SpriteRenderer* r, Color to, float duration);
TweenPtr DOFade(Image* img, float toAlpha, float duration);
TweenPtr DOColor(Image* img, Color to, float duration);
TweenPtr DOFillAmount(Image* img, float to, float duration);
TweenPtr DOFade(TextRenderer* t, float toAlpha, float duration);
// A number through a setter (score counters, bars). The owner's return to the pool kills it.
TweenPtr DOFloat(GameObject* owner, float from, float to, float duration, SmallFunction<void(float)> setter);
// Shake of the position around where it is; ends where it started.
TweenPtr DOShakePosition(GameObject* go, float duration, float strength, int vibrato = 10,
                         float randomness = 90, bool fadeOut = true);
// Shake of the scale around what it is (a "punch").
TweenPtr DOPunchScale(GameObject* go, Vec3 punch, float duration, int vibrato = 10, float elasticity = 1);
TweenPtr DOPunchPosition(GameObject* go, Vec3 punch, float duration, int vibrato = 10, float elasticity = 1);
// Jumps to a position in numJumps arcs of the given height.
TweenPtr DOJump(GameObject* go, Vec3 to, float jumpPower, int numJumps, float duration);
// A tween that only waits (use with OnComplete).
TweenPtr DODelay(GameObject* owner, float seconds);
SequencePtr Sequence(GameObject* owner);

// Kills the tweens whose target is this object's transform (not its renderers).
int DOKill(GameObject* go, bool complete = false);
int DOKill(const void* target, bool complete = false);

}  // namespace eng
