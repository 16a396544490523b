/*
 * Turns AudioClipType values into clip names and plays them through the world's audio, at volumes
 * that follow the two switches of the save record. Awake registers the manager as its world's
 * sound output and loads the database; Start then applies the stored switches. The source volumes
 * are the shared state: the status methods write them, and the play methods read them when a clip
 * starts.
 */
#include "ui/SoundManager.h"

#include <algorithm>

#include <nlohmann/json.hpp>

#include "engine/Audio.h"
#include "engine/Components.h"
#include "engine/Log.h"
#include "engine/Resources.h"
#include "engine/World.h"
#include "ui/UiLink.h"

// Undoes the registration made in Awake, which handed out a raw pointer to this object. The world
// is reached through gameObject, so without one there is nothing to undo.
SoundManager::~SoundManager() {
  if (gameObject) SoundOutput::Unregister(&gameObject->world(), this);
}

void SoundManager::Configure(const nlohmann::json& f) {
  if (auto it = f.find("soundDatabase"); it != f.end() && it->is_string()) soundDatabase = it->get<std::string>();
  if (auto it = f.find("sprButtonOn"); it != f.end() && it->is_string()) sprButtonOn = it->get<std::string>();
  if (auto it = f.find("sprButtonOff"); it != f.end() && it->is_string()) sprButtonOff = it->get<std::string>();
}

void SoundManager::Awake() {
  // Comes before the loading, so a failed database still leaves a registered manager, with an
  // empty dictionary and no clips to play.
  SoundOutput::Register(&world(), this);
  AS_MUSIC.volume = kMusicOnVolume;
  AudioDic.clear();
  listAudios.clear();
  auto text = world().resources().LoadText(soundDatabase);
  if (!text) {
    eng::LogWarning("SoundManager: no sound database ", soundDatabase);
    return;
  }
  // Outside the code, so checked as a whole: a malformed database gives no sounds at all.
  nlohmann::json db = nlohmann::json::parse(*text, nullptr, false);
  if (db.is_discarded() || !db.is_object() || !db.contains("listAudios") || !db["listAudios"].is_array()) {
    eng::LogWarning("SoundManager: the sound database ", soundDatabase, " is malformed; no sounds");
    return;
  }
  // Entries gather here and are published only after all have passed: a bad fifth entry leaves no
  // sounds, not the first four.
  std::vector<AudioStruct> entries;
  for (const auto& e : db["listAudios"]) {
    if (!e.is_object() || !e.contains("type") || !e["type"].is_string() || !e.contains("clip") || !e["clip"].is_string()) {
      eng::LogWarning("SoundManager: the sound database ", soundDatabase, " has a malformed entry; no sounds");
      return;
    }
    auto type = AudioClipTypeFromName(e["type"].get<std::string>());
    if (!type) {
      eng::LogWarning("SoundManager: unknown sound type ", e["type"].get<std::string>(), "; no sounds");
      return;
    }
    entries.push_back({*type, e["clip"].get<std::string>()});
  }
  listAudios = std::move(entries);
  for (const auto& a : listAudios) AudioDic.emplace(a.type, a.clip);  // the first entry of a type wins
  loaded_ = true;
}

void SoundManager::Start() {
  GetSoundStatus();
  GetMusicStatus();
}

void SoundManager::Update() {
  auto& audio = world().audio();
  // Music started elsewhere at volume 1 is brought to 0.3 at the next update while the switch is
  // on.
  if (audio.musicVolume != AS_MUSIC.volume) audio.SetMusicVolume(AS_MUSIC.volume);
}

// The pointer leads into AudioDic and holds only until that entry is removed or the dictionary is
// cleared.
const std::string* SoundManager::GetMusicClip(AudioClipType type) const {
  auto it = AudioDic.find(type);
  return it == AudioDic.end() ? nullptr : &it->second;
}

void SoundManager::DoPlaySound(AudioClipType type, float volume, float delay) {
  if (!AudioDic.count(type)) {
    eng::LogWarning("Không tìm thấy âm thanh ", AudioClipTypeName(type));
    return;
  }
  if (delay != 0) {
    // The final volume is worked out when the delay ends, so switching sound off in the meantime
    // silences the effect.
    DelayedCall(delay, [this, type, volume] { PlayNow(type, volume); });
    return;
  }
  PlayNow(type, volume);
}

// The type must be in the dictionary, as at() throws otherwise; DoPlaySound checks this first.
// With sound on, a volume of 0.5 is used as given, while -1 and also 0 fall back to the source's
// 1.0.
void SoundManager::PlayNow(AudioClipType type, float volume) {
  AS_SOUND.maxDistance = 0.1f;
  // With sound switched off the effect still plays, silently, whatever volume was asked.
  const float v = AS_SOUND.volume <= 0 ? 0 : (volume > 0 ? volume : AS_SOUND.volume);
  world().audio().PlaySound(AudioDic.at(type), v);
}

void SoundManager::DoPlayMusic(AudioClipType type, bool isLoop) {
  const std::string* clip = GetMusicClip(type);
  if (!clip) {
    eng::LogWarning("SoundManager: no music clip for ", AudioClipTypeName(type));
    return;
  }
  auto& audio = world().audio();
  audio.StopMusic();
  AS_MUSIC.loop = isLoop;
  AS_MUSIC.clip = *clip;
  // With music switched off the track still starts, at volume 0, so switching it on later only has
  // to raise the volume.
  audio.PlayMusic(*clip, isLoop, AS_MUSIC.volume);
  audio.SetMusicVolume(AS_MUSIC.volume);
}

void SoundManager::DoStopMusic() {
  AS_MUSIC.clip.clear();
  world().audio().StopMusic();
}

void SoundManager::DoPlaySoundOnly(AudioClipType type) {
  auto it = AudioDic.find(type);
  // An unknown type returns before the stop, so sounds already playing go on.
  if (it == AudioDic.end()) return;
  world().audio().StopAllSounds();
  world().audio().PlaySound(it->second, AS_SOUND_ONLY.volume);
}

void SoundManager::DoPlaySoundVolume(AudioClipType type, float volume) {
  auto it = AudioDic.find(type);
  if (it == AudioDic.end()) return;
  AS_SOUND_VOLUME.volume = volume;
  // The source's volume serves only as the on/off test here; unlike in PlayNow, a requested 0
  // stays 0.
  world().audio().PlaySound(it->second, AS_SOUND.volume > 0 ? volume : 0);
}

void SoundManager::DoStopSound() { world().audio().StopAllSounds(); }

void SoundManager::GetSoundStatus() {
  const bool on = uilink::IsSoundOn();
  AS_SOUND.volume = on ? kSoundOnVolume : 0;
  AS_SOUND_ONLY.volume = AS_SOUND.volume;
  ShowButtons();
}

void SoundManager::GetMusicStatus() {
  const bool on = uilink::IsMusicOn();
  AS_MUSIC.volume = on ? kMusicOnVolume : 0;
  world().audio().SetMusicVolume(AS_MUSIC.volume);
  ShowButtons();
}

void SoundManager::ChangeSoundStatus() {
  // The switch is flipped first because GetSoundStatus reads it back to set the volumes and
  // buttons.
  uilink::SetSoundOn(!uilink::IsSoundOn());
  GetSoundStatus();
  uilink::SaveData();
}

void SoundManager::ChangeMusicStatus() {
  uilink::SetMusicOn(!uilink::IsMusicOn());
  GetMusicStatus();
  uilink::SaveData();
}

void SoundManager::ShowButtons() {
  const bool sound = uilink::IsSoundOn(), music = uilink::IsMusicOn();
  for (eng::Image* img : listSoundButtons) img->sprite = sound ? sprButtonOn : sprButtonOff;
  for (eng::Image* img : listMusicButtons) img->sprite = music ? sprButtonOn : sprButtonOff;
}

void SoundManager::DoAddButton(eng::Image* img, bool music) {
  if (!img) return;
  auto& list = music ? listMusicButtons : listSoundButtons;
  if (std::find(list.begin(), list.end(), img) == list.end()) list.push_back(img);
  ShowButtons();
}

// The caller does not say which list holds the image, so both are cleared of it. This has to
// happen before the image is destroyed, since ShowButtons writes through the stored pointers.
void SoundManager::DoRemoveButton(eng::Image* img) {
  std::erase(listSoundButtons, img);
  std::erase(listMusicButtons, img);
}

void SoundManager::SetVolume() {
  SetSoundVolume(SoundVolume());
  SetMusicVolume(MusicVolume());
}

void SoundManager::SetSoundVolume(float volume) {
  AS_SOUND.volume = volume;
  AS_SOUND_ONLY.volume = volume;
  uilink::SetSoundOn(volume > 0);
}

void SoundManager::SetMusicVolume(float volume) {
  AS_MUSIC.volume = volume;
  world().audio().SetMusicVolume(volume);
  uilink::SetMusicOn(volume > 0);
}

float SoundManager::SoundVolume() const { return uilink::IsSoundOn() ? kSoundOnVolume : 0; }
float SoundManager::MusicVolume() const { return uilink::IsMusicOn() ? kMusicOnVolume : 0; }
