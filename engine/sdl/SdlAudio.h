#pragma once
// Music and effects through SDL_mixer, by file name without extension. Without an audio device it
// stays silent but still records what was asked, like the base class.
#include <SDL.h>
#include <SDL_mixer.h>

#include <filesystem>
#include <map>
#include <set>
#include <string>

#include "engine/Audio.h"

namespace eng::sdl {

class SdlAudio : public Audio {
 public:
  // openDevice false: never touch the audio device (tests, benchmarks).
  explicit SdlAudio(bool openDevice = true);
  ~SdlAudio() override;
  SdlAudio(const SdlAudio&) = delete;
  SdlAudio& operator=(const SdlAudio&) = delete;

  void LoadFolder(const std::string& folder) override;
  void PlayMusic(const std::string& name, bool loop = true, float volume = 1) override;
  void StopMusic() override;
  void SetMusicVolume(float volume) override;
  void PlaySound(const std::string& name, float volume = 1) override;
  void StopAllSounds() override;
  void SetPaused(bool paused) override;

  bool hasDevice() const { return device_; }
  bool HasClip(const std::string& name) const { return files_.count(name) != 0; }
  int clipCount() const { return static_cast<int>(files_.size()); }

  static constexpr int kChannels = 32;
  static constexpr int kMaxChannels = 128;

 private:
  Mix_Chunk* Chunk(const std::string& name);
  void StartMusic();  // plays currentMusic from its start
  bool Known(const std::string& name);

  bool device_ = false;
  bool loaded_ = false;  // LoadFolder ran: unknown names are worth a warning from now on
  bool musicLoop_ = true;
  int channels_ = 0;
  std::map<std::string, std::filesystem::path> files_;
  std::map<std::string, Mix_Chunk*> chunks_;
  Mix_Music* music_ = nullptr;
  std::set<std::string> warned_;
};

}  // namespace eng::sdl
