#pragma once
// SDL_mixer as the audio back end uses it. On the desktop it is opened with the audio device, on
// the audio thread (dlopen of libSDL2_mixer-2.0.so.0), so the program does not load it, nor the
// codec libraries it brings, before its first frame. Where it is linked in (Android) the
// table points at the linked functions.
#include <SDL_mixer.h>

#include <string>

namespace eng::sdl {

// The functions, with SDL_mixer's own signatures.
struct MixerApi {
  decltype(&Mix_Init) Init;
  decltype(&Mix_Quit) Quit;
  decltype(&Mix_OpenAudio) OpenAudio;
  decltype(&Mix_CloseAudio) CloseAudio;
  decltype(&Mix_AllocateChannels) AllocateChannels;
  decltype(&Mix_LoadWAV) LoadWAV;
  decltype(&Mix_LoadMUS) LoadMUS;
  decltype(&Mix_FreeChunk) FreeChunk;
  decltype(&Mix_FreeMusic) FreeMusic;
  decltype(&Mix_PlayChannel) PlayChannel;
  decltype(&Mix_PlayMusic) PlayMusic;
  decltype(&Mix_HaltChannel) HaltChannel;
  decltype(&Mix_HaltMusic) HaltMusic;
  decltype(&Mix_Volume) Volume;
  decltype(&Mix_VolumeMusic) VolumeMusic;
  decltype(&Mix_Pause) Pause;
  decltype(&Mix_Resume) Resume;
  decltype(&Mix_PauseMusic) PauseMusic;
  decltype(&Mix_ResumeMusic) ResumeMusic;
  decltype(&Mix_Playing) Playing;
  decltype(&Mix_PlayingMusic) PlayingMusic;
  decltype(&Mix_GetChunk) GetChunk;
  decltype(&Mix_GroupAvailable) GroupAvailable;
};

class MixerLibrary {
 public:
  // The process's SDL_mixer, opened on the first call (from any thread).
  static const MixerLibrary& Process();
  // Opens SDL_mixer from `file`; check ok(). Tests use it with a missing file.
  explicit MixerLibrary(const std::string& file);
  ~MixerLibrary();
  MixerLibrary(const MixerLibrary&) = delete;
  MixerLibrary& operator=(const MixerLibrary&) = delete;

  bool ok() const { return api_ != nullptr; }
  // Why it could not be opened (empty when ok).
  const std::string& error() const { return error_; }
  // The functions; only when ok().
  const MixerApi& api() const { return *api_; }

  // The library's file name where it is opened at run time.
  static const char* const kFile;

 private:
  MixerApi* api_ = nullptr;
  std::string error_;
};

}  // namespace eng::sdl
