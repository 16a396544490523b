/*
 * Fills a table of SDL_mixer function pointers, either from symbols looked up at run time or from
 * the linked functions, as BURSTWOOD_MIXER_DLOPEN decides. The constructor opens the library and
 * passes the handle to Bind. A failure in either step leaves the table null and the reason in
 * error_, so callers must check ok() before using api().
 */
#include "engine/sdl/MixerLibrary.h"

#ifdef BURSTWOOD_MIXER_DLOPEN
#include <dlfcn.h>
#endif

#include <type_traits>

namespace eng::sdl {

#ifdef BURSTWOOD_MIXER_DLOPEN
const char* const MixerLibrary::kFile = "libSDL2_mixer-2.0.so.0";

namespace {

// Every function, or nullptr and the first missing name in `error`.
MixerApi* Bind(void* handle, const std::string& file, std::string& error) {
  auto* api = new MixerApi;
  bool ok = true;
  // Looks up one symbol and stores it in the slot. After the first miss it skips further lookups,
  // so `error` keeps the first missing name.
  auto bind = [&](auto& slot, const char* name) {
    void* symbol = ok ? dlsym(handle, name) : nullptr;
    if (ok && !symbol) {
      ok = false;
      error = std::string("no ") + name + " in " + file;
    }
    slot = reinterpret_cast<std::remove_reference_t<decltype(slot)>>(symbol);
  };
  bind(api->Init, "Mix_Init");
  bind(api->Quit, "Mix_Quit");
  bind(api->OpenAudio, "Mix_OpenAudio");
  bind(api->CloseAudio, "Mix_CloseAudio");
  bind(api->AllocateChannels, "Mix_AllocateChannels");
  bind(api->LoadWAV, "Mix_LoadWAV");
  bind(api->LoadMUS, "Mix_LoadMUS");
  bind(api->FreeChunk, "Mix_FreeChunk");
  bind(api->FreeMusic, "Mix_FreeMusic");
  bind(api->PlayChannel, "Mix_PlayChannel");
  bind(api->PlayMusic, "Mix_PlayMusic");
  bind(api->HaltChannel, "Mix_HaltChannel");
  bind(api->HaltMusic, "Mix_HaltMusic");
  bind(api->Volume, "Mix_Volume");
  bind(api->VolumeMusic, "Mix_VolumeMusic");
  bind(api->Pause, "Mix_Pause");
  bind(api->Resume, "Mix_Resume");
  bind(api->PauseMusic, "Mix_PauseMusic");
  bind(api->ResumeMusic, "Mix_ResumeMusic");
  bind(api->Playing, "Mix_Playing");
  bind(api->PlayingMusic, "Mix_PlayingMusic");
  bind(api->GetChunk, "Mix_GetChunk");
  bind(api->GroupAvailable, "Mix_GroupAvailable");
  if (ok) return api;
  delete api;
  return nullptr;
}

}  // namespace
#else
const char* const MixerLibrary::kFile = "SDL_mixer (linked)";
#endif

const MixerLibrary& MixerLibrary::Process() {
  // C++ initialises a local static once, even when threads race here. A failed opening is kept
  // too, so later calls do not try again.
  static const MixerLibrary library(kFile);
  return library;
}

MixerLibrary::MixerLibrary([[maybe_unused]] const std::string& file) {
#ifdef BURSTWOOD_MIXER_DLOPEN
  // Never closed: its decoders and the audio callback may run to the end of the process.
  void* handle = dlopen(file.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!handle) {
    // dlerror may return null, which must not reach the string concatenation.
    const char* why = dlerror();
    error_ = "cannot open " + file + ": " + (why ? why : "unknown reason");
    return;
  }
  api_ = Bind(handle, file, error_);
#else
  // The order must match the fields of MixerApi. Pause and Resume share a signature, so swapping
  // them would still compile.
  api_ = new MixerApi{&Mix_Init,        &Mix_Quit,         &Mix_OpenAudio,   &Mix_CloseAudio,  &Mix_AllocateChannels,
                      &Mix_LoadWAV,     &Mix_LoadMUS,      &Mix_FreeChunk,   &Mix_FreeMusic,   &Mix_PlayChannel,
                      &Mix_PlayMusic,   &Mix_HaltChannel,  &Mix_HaltMusic,   &Mix_Volume,      &Mix_VolumeMusic,
                      &Mix_Pause,       &Mix_Resume,       &Mix_PauseMusic,  &Mix_ResumeMusic, &Mix_Playing,
                      &Mix_PlayingMusic, &Mix_GetChunk,    &Mix_GroupAvailable};
#endif
}

// Frees only the table, so whoever keeps a pointer from api() must not outlive this object.
MixerLibrary::~MixerLibrary() { delete api_; }

}  // namespace eng::sdl
