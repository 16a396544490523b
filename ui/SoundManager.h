#pragma once
// Music and sound effects by AudioClipType. Clips are looked up in a dictionary built from the
// authored sound database (assets/sounds/SoundDatabase.json: {"listAudios": [{"type": "S_CLICK",
// "clip": "click"}, ...]}, a clip being a file name of assets/sounds without extension). The music
// and effect switches live in the save record.
//
// One manager per running game (SoundManager::instance()); the board reaches it as the SoundOutput of
// its world. The static entry points do nothing without a manager.
#include <map>
#include <string>
#include <vector>

#include "core/AudioClipType.h"
#include "core/SoundOutput.h"
#include "engine/GameLocals.h"
#include "engine/GameObject.h"

namespace eng { class Image; }

// One of the manager's audio sources: the engine mixes every effect; a source is its volume and,
// for music, what it plays.
struct AudioSourceState {
  float volume = 1;
  bool loop = false;
  std::string clip;
  float maxDistance = 500;
};

struct AudioStruct {
  AudioClipType type;
  std::string clip;
};

class SoundManager : public eng::Behaviour, public SoundOutput, public eng::GameInstance<SoundManager> {
 public:
  static constexpr float kSoundOnVolume = 1.0f;
  static constexpr float kMusicOnVolume = 0.3f;

  std::vector<eng::Image*> listSoundButtons, listMusicButtons;  // every on/off button of the game
  AudioSourceState AS_MUSIC, AS_SOUND, AS_SOUND_VOLUME, AS_SOUND_ONLY;
  std::string soundDatabase = "sounds/SoundDatabase";  // resource path of the database
  std::vector<AudioStruct> listAudios;                 // the database as read
  std::string sprButtonOn = "ui_toggle_on", sprButtonOff = "ui_toggle_off";
  std::map<AudioClipType, std::string> AudioDic;

  ~SoundManager() override;
  void Configure(const nlohmann::json& fields) override;
  void Awake() override;
  void Start() override;
  // Keeps the music at the switch's volume whoever started the track.
  void Update() override;

  // The effect call used everywhere: volume -1 uses the source's volume; a delay plays it later.
  static void PlaySound(AudioClipType type, float volume = -1, float delay = 0) {
    if (SoundManager* m = instance()) m->DoPlaySound(type, volume, delay);
  }
  static void PlayMusic(AudioClipType type, bool isLoop = true) {
    if (SoundManager* m = instance()) m->DoPlayMusic(type, isLoop);
  }
  static void StopMusic() {
    if (SoundManager* m = instance()) m->DoStopMusic();
  }
  static void PlaySoundOnly(AudioClipType type) {
    if (SoundManager* m = instance()) m->DoPlaySoundOnly(type);
  }
  static void PlaySoundVolume(AudioClipType type, float volume) {
    if (SoundManager* m = instance()) m->DoPlaySoundVolume(type, volume);
  }
  static void StopSound() {
    if (SoundManager* m = instance()) m->DoStopSound();
  }
  // Registers an on/off button so it shows the switch (the settings popup's buttons).
  static void AddSoundButton(eng::Image* img) {
    if (SoundManager* m = instance()) m->DoAddButton(img, false);
  }
  static void AddMusicButton(eng::Image* img) {
    if (SoundManager* m = instance()) m->DoAddButton(img, true);
  }
  static void RemoveButton(eng::Image* img) {
    if (SoundManager* m = instance()) m->DoRemoveButton(img);
  }

  const std::string* GetMusicClip(AudioClipType type) const;  // nullptr when missing

  // The on/off buttons: flip the switch, show it on every button, store the record.
  virtual void ChangeSoundStatus();
  virtual void ChangeMusicStatus();
  // Apply the stored switches to the sources and the buttons.
  virtual void GetSoundStatus();
  virtual void GetMusicStatus();

  // Volumes without storing the record (the switch follows volume > 0).
  void SetVolume();
  void SetSoundVolume(float volume);
  void SetMusicVolume(float volume);
  float SoundVolume() const;
  float MusicVolume() const;

  void DoPlaySound(AudioClipType type, float volume, float delay) override;
  void DoPlayMusic(AudioClipType type, bool isLoop) override;
  void DoStopMusic() override;
  virtual void DoPlaySoundOnly(AudioClipType type);
  virtual void DoPlaySoundVolume(AudioClipType type, float volume);
  virtual void DoStopSound();
  virtual void DoAddButton(eng::Image* img, bool music);
  virtual void DoRemoveButton(eng::Image* img);

 private:
  void PlayNow(AudioClipType type, float volume);
  void ShowButtons();
  bool loaded_ = false;
};
