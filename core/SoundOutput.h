#pragma once
// Where the board's sounds and music go: the sound manager implements this and registers it for
// its world, so its switches apply. A world without one (the headless harness) plays by the
// identifier's name on the engine's audio; the board decides that, not this interface.
#include "core/AudioClipType.h"
#include "engine/GameLocals.h"

namespace eng {
class World;
}

class SoundOutput {
 public:
  virtual ~SoundOutput() = default;

  // volume -1 uses the output's own volume; a delay plays it later.
  virtual void DoPlaySound(AudioClipType type, float volume, float delay) = 0;
  virtual void DoPlayMusic(AudioClipType type, bool isLoop) = 0;
  virtual void DoStopMusic() = 0;

  static void Register(const eng::World* w, SoundOutput* s) {
    if (w) w->locals().SetInstance<SoundOutput>(s);
  }
  static void Unregister(const eng::World* w, const SoundOutput* s) {
    if (w) w->locals().ClearInstance<SoundOutput>(s);
  }
  static SoundOutput* Of(const eng::World* w) {
    return w ? w->locals().Instance<SoundOutput>() : nullptr;
  }
};
