/*
 * Plays music and effects through a function table that a background thread prepares while the
 * game runs. The opener thread writes mix_, device_ and channels_, then sets openerDone_; the
 * game's thread uses the mixer only after joining that thread, which Ready() does without
 * blocking. Calls first record the request in the base class and then act on the device if it is
 * ready, so JoinIfOpened can catch up on the pause and the music. LoadFolder supplies the names;
 * its files are decoded or opened only when played.
 */
#include "engine/sdl/SdlAudio.h"

#include <algorithm>
#include <vector>

#include "engine/Clock.h"
#include "engine/Log.h"
#include "engine/sdl/MixerLibrary.h"

namespace eng::sdl {

namespace {
// Adding 0.5 rounds to nearest: with a maximum of 128, 0.7 gives 89.6 + 0.5 and so 90, where plain
// truncation would give 89.
int MixVolume(float v) { return static_cast<int>(std::clamp(v, 0.0f, 1.0f) * MIX_MAX_VOLUME + 0.5f); }
}  // namespace

SdlAudio::SdlAudio(bool openDevice, const MixerLibrary* mixer) : mixer_(mixer) {
  if (!openDevice) {
    // Done without a thread: StartOpening then does nothing and Ready() stays false.
    openerDone_ = true;
    return;
  }
  StartOpening();
}

SdlAudio::SdlAudio(OpenLater) : mixer_(nullptr) {}

void SdlAudio::StartOpening() {
  if (openerDone_ || opener_.joinable()) return;  // opened, opening, or never to be
  opener_ = std::thread([this] {
    OpenDevice();
    SDL_TLSCleanup();  // SDL's per-thread data, which it frees itself only for its own threads
  });
}

// Each failure path undoes the steps that succeeded, in reverse order, and leaves device_ false,
// so the destructor has nothing more to close.
void SdlAudio::OpenDevice() {
  const double started = MillisecondsSinceStart();
  if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
    LogWarning("audio: no audio device (", SDL_GetError(), "), playing silently; ",
               static_cast<int>(MillisecondsSinceStart() - started), " ms spent");
    openerDone_ = true;
    return;
  }
  const MixerLibrary& mixer = mixer_ ? *mixer_ : MixerLibrary::Process();
  if (!mixer.ok()) {
    LogWarning("audio: ", mixer.error(), ", playing silently");
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    openerDone_ = true;
    return;
  }
  mix_ = &mixer.api();
  mix_->Init(MIX_INIT_OGG);
  // Stereo at 44100 Hz in buffers of 1024 sample frames, about 23 ms each.
  if (mix_->OpenAudio(44100, MIX_DEFAULT_FORMAT, 2, 1024) != 0) {
    LogWarning("audio: cannot open the audio device (", Mix_GetError(), "), playing silently; ",
               static_cast<int>(MillisecondsSinceStart() - started), " ms spent");
    mix_->Quit();
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    openerDone_ = true;
    return;
  }
  device_ = true;
  channels_ = mix_->AllocateChannels(kChannels);
  Log("audio: device open in ", static_cast<int>(MillisecondsSinceStart() - started), " ms (in the background)");
  openerDone_ = true;  // publishes device_ and channels_ to the thread that joins
}

// Returns true once at most, on the call that joins the thread, and also when opening failed.
// Later calls find the thread no longer joinable.
bool SdlAudio::JoinIfOpened() {
  if (!openerDone_ || !opener_.joinable()) return false;
  opener_.join();
  if (device_) {
    // What was asked while the device was opening: the pause, and the music.
    if (paused_) {
      mix_->Pause(-1);
      mix_->PauseMusic();
    }
    if (!currentMusic.empty() && Known(currentMusic)) StartMusic();
  }
  return true;
}

bool SdlAudio::Ready() {
  JoinIfOpened();
  return openerDone_ && !opener_.joinable() && device_;
}

// Yields until the opener is done, so the join below is sure to happen. If opening was never
// started it returns false at once.
bool SdlAudio::hasDevice() {
  if (opener_.joinable()) {
    while (!openerDone_) std::this_thread::yield();
    JoinIfOpened();
  }
  return device_;
}

void SdlAudio::Poll() { Ready(); }

SdlAudio::~SdlAudio() {
  // The opener writes to this object's members, so it must end before they are read or destroyed.
  if (opener_.joinable()) opener_.join();
  if (!device_) return;
  mix_->HaltMusic();
  mix_->HaltChannel(-1);
  if (music_) mix_->FreeMusic(music_);
  for (auto& [name, d] : chunks_)
    if (d.chunk) mix_->FreeChunk(d.chunk);
  mix_->CloseAudio();
  mix_->Quit();
  SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

void SdlAudio::LoadFolder(const std::string& folder) {
  std::error_code ec;
  std::vector<std::filesystem::path> found;
  for (const auto& e : std::filesystem::directory_iterator(folder, ec)) {
    const auto ext = e.path().extension();
    if (e.is_regular_file() && (ext == ".wav" || ext == ".ogg")) found.push_back(e.path());
  }
  // loaded_ stays false here, so Known does not warn about each name as well.
  if (ec) {
    LogWarning("audio: cannot read the sound folder ", folder, ": ", ec.message());
    return;
  }
  // Directory order is unspecified; sorting makes the choice between files of the same name
  // repeatable.
  std::sort(found.begin(), found.end());
  for (const auto& p : found) files_.emplace(p.stem().string(), p);  // first of a name wins (a.ogg over a.wav)
  loaded_ = true;
  Log("audio: ", files_.size(), " clips known");
  // Music asked for before the clips were known starts now.
  if (!currentMusic.empty() && Known(currentMusic) && Ready() && !mix_->PlayingMusic()) StartMusic();
}

// insert reports whether the name is new to warned_, which limits the warning to one per name.
bool SdlAudio::Known(const std::string& name) {
  if (files_.count(name)) return true;
  if (loaded_ && warned_.insert(name).second) LogWarning("audio: no clip named \"", name, "\"");
  return false;
}

// The name must be in files_ and the device open, as PlaySound checks first. A failed load leaves
// a null entry behind, so the file is not tried again.
Mix_Chunk* SdlAudio::Chunk(const std::string& name) {
  auto [it, added] = chunks_.try_emplace(name);
  Decoded& d = it->second;
  d.lastPlayed = ++plays_;
  if (!added) return d.chunk;  // decoded, or failed before (reported once)
  d.chunk = mix_->LoadWAV(files_.at(name).string().c_str());
  if (!d.chunk) {
    LogWarning("audio: cannot load ", files_.at(name).filename().string(), ": ", Mix_GetError());
    return nullptr;
  }
  decodedBytes_ += d.chunk->alen;
  // The new chunk is on no channel yet, so it is passed as `keep`; otherwise it could be freed
  // before it is returned.
  DropOverBudget(d.chunk);
  return d.chunk;
}

// GetChunk can still report a channel's last chunk after it has finished, hence the Playing test.
bool SdlAudio::Sounding(const Mix_Chunk* c) const {
  for (int ch = 0; ch < channels_; ++ch)
    if (mix_->Playing(ch) && mix_->GetChunk(ch) == c) return true;
  return false;
}

// With the budget of 2097152 bytes, 2300000 held bytes are over it; dropping an effect of 250000
// leaves 2050000 and ends the loop. Entries without a chunk hold no bytes and are passed over.
void SdlAudio::DropOverBudget(const Mix_Chunk* keep) {
  while (decodedBytes_ > decodedBudget_) {
    // The least recently played effect that is not sounding now.
    auto oldest = chunks_.end();
    for (auto it = chunks_.begin(); it != chunks_.end(); ++it) {
      const Decoded& d = it->second;
      if (!d.chunk || d.chunk == keep || Sounding(d.chunk)) continue;
      if (oldest == chunks_.end() || d.lastPlayed < oldest->second.lastPlayed) oldest = it;
    }
    if (oldest == chunks_.end()) return;  // all are sounding: over the budget for a moment
    // The size is read from the chunk, so it must be subtracted before the chunk is freed.
    decodedBytes_ -= oldest->second.chunk->alen;
    mix_->FreeChunk(oldest->second.chunk);
    chunks_.erase(oldest);
  }
}

void SdlAudio::PlayMusic(const std::string& name, bool loop, float volume) {
  Audio::PlayMusic(name, loop, volume);
  musicLoop_ = loop;
  // The name and the loop flag must be set before this call, which may start the music itself;
  // startedNow prevents a second start.
  const bool startedNow = JoinIfOpened();  // which starts the music just asked for
  if (!Known(name) || !Ready() || startedNow) return;
  StartMusic();
}

// Callers make sure the device is open and the name is in files_. A failed load leaves music_
// null, so the next call does not free the old music twice.
void SdlAudio::StartMusic() {
  const std::string& name = currentMusic;
  mix_->HaltMusic();
  if (music_) mix_->FreeMusic(music_);
  music_ = mix_->LoadMUS(files_.at(name).string().c_str());
  if (!music_) {
    LogWarning("audio: cannot load music ", name, ": ", Mix_GetError());
    return;
  }
  mix_->VolumeMusic(MixVolume(musicVolume));
  // For music, 1 means play once and -1 repeat without end; PlayChannel below counts extra
  // repeats, so there 0 means once.
  mix_->PlayMusic(music_, musicLoop_ ? -1 : 1);
}

void SdlAudio::StopMusic() {
  Audio::StopMusic();
  if (Ready()) mix_->HaltMusic();
}

void SdlAudio::SetMusicVolume(float volume) {
  Audio::SetMusicVolume(volume);
  if (Ready()) mix_->VolumeMusic(MixVolume(musicVolume));
}

void SdlAudio::PlaySound(const std::string& name, float volume) {
  Audio::PlaySound(name, volume);
  if (!Known(name) || !Ready()) return;
  Mix_Chunk* c = Chunk(name);
  if (!c) return;
  // Effects overlap freely: take a free channel, adding channels when all are busy.
  int ch = mix_->GroupAvailable(-1);
  // Doubling takes the channels from 32 to 64 and then to kMaxChannels, 128.
  if (ch < 0 && channels_ < kMaxChannels) {
    channels_ = mix_->AllocateChannels(std::min(kMaxChannels, channels_ * 2));
    ch = mix_->GroupAvailable(-1);
  }
  if (ch < 0) return;  // a hundred and more at once: the newest is dropped
  // A channel keeps the volume of its previous effect, so it is set before playing. A negative
  // volume means full.
  mix_->Volume(ch, MixVolume(volume < 0 ? 1.0f : volume));
  mix_->PlayChannel(ch, c, 0);
}

void SdlAudio::StopAllSounds() {
  Audio::StopAllSounds();
  if (Ready()) mix_->HaltChannel(-1);
}

void SdlAudio::SetPaused(bool paused) {
  Audio::SetPaused(paused);
  // Stored before Ready(), which may join the opener and apply paused_ to the newly opened device.
  paused_ = paused;
  if (!Ready()) return;
  if (paused) {
    mix_->Pause(-1);
    mix_->PauseMusic();
  } else {
    mix_->Resume(-1);
    mix_->ResumeMusic();
  }
}

}  // namespace eng::sdl
