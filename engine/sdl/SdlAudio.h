#pragma once
// Music and effects through SDL_mixer, by file name without extension. Without an audio device it
// stays silent but still records what was asked, like the base class.
// The device is opened on a thread of its own, so neither a slow nor a failing device holds up the
// first frame; what is asked before it is open is recorded, the music starts once it is (Poll),
// and effects asked for meanwhile are skipped. Effects are decoded on their first use and music is
// streamed, so only what is played takes memory; the decoded effects are held within a budget, the
// least recently played ones not sounding being dropped (and decoded again when next played).
#include <SDL.h>
#include <SDL_mixer.h>

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <thread>

#include "engine/Audio.h"

namespace eng::sdl {

struct MixerApi;  // engine/sdl/MixerLibrary.h
class MixerLibrary;

class SdlAudio : public Audio {
 public:
  // openDevice false: never touch the audio device (tests, benchmarks). `mixer` null: the
  // process's SDL_mixer, opened with the device (on its thread); a missing one plays silently.
  explicit SdlAudio(bool openDevice = true, const MixerLibrary* mixer = nullptr);
  // The device is opened when StartOpening is called (the window's back end: once its renderer is
  // made, so the two do not compete); until then the audio is silent and records what is asked.
  struct OpenLater {};
  explicit SdlAudio(OpenLater);
  void StartOpening();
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
  void Poll() override;

  // Waits for the device to be opened (or to fail).
  bool hasDevice();
  // Effects held decoded, and their bytes.
  int decodedCount() const { return static_cast<int>(chunks_.size()); }
  std::size_t decodedBytes() const { return decodedBytes_; }
  bool IsDecoded(const std::string& name) const {
    auto it = chunks_.find(name);
    return it != chunks_.end() && it->second.chunk;
  }
  // A smaller budget for tests; what is over it is dropped at the next decode.
  void SetDecodedBudget(std::size_t bytes) { decodedBudget_ = bytes; }
  bool HasClip(const std::string& name) const { return files_.count(name) != 0; }
  int clipCount() const { return static_cast<int>(files_.size()); }

  static constexpr int kChannels = 32;
  static constexpr int kMaxChannels = 128;
  // About a third of every effect decoded at once: a level's usual effects stay decoded.
  static constexpr std::size_t kDecodedBudget = 2u << 20;

 private:
  struct Decoded {
    Mix_Chunk* chunk = nullptr;  // null: the file could not be decoded (reported once)
    std::uint64_t lastPlayed = 0;
  };
  Mix_Chunk* Chunk(const std::string& name);
  void DropOverBudget(const Mix_Chunk* keep);
  bool Sounding(const Mix_Chunk* c) const;
  void StartMusic();  // plays currentMusic from its start
  bool Known(const std::string& name);
  void OpenDevice();  // on the opener thread
  // True when the device is open; joins the opener once it is done (never waits for it).
  bool Ready();
  // Joins the opener when it has just finished and starts what was asked meanwhile; true then.
  bool JoinIfOpened();

  std::thread opener_;
  std::atomic<bool> openerDone_{false};
  bool device_ = false;
  bool paused_ = false;
  bool loaded_ = false;  // LoadFolder ran: unknown names are worth a warning from now on
  bool musicLoop_ = true;
  int channels_ = 0;
  std::map<std::string, std::filesystem::path> files_;
  std::map<std::string, Decoded> chunks_;
  std::size_t decodedBytes_ = 0;
  std::size_t decodedBudget_ = kDecodedBudget;
  std::uint64_t plays_ = 0;
  Mix_Music* music_ = nullptr;
  const MixerLibrary* mixer_;
  const MixerApi* mix_ = nullptr;  // SDL_mixer's functions, once the device is open
  std::set<std::string> warned_;
};

}  // namespace eng::sdl
