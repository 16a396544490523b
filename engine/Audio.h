#pragma once
// Music and sound effects by name. The SDL back end plays files of assets/sounds; the silent back
// end only remembers what it was asked (tests read it).
#include <string>
#include <vector>

namespace eng {

class Audio {
 public:
  virtual ~Audio() = default;
  virtual void LoadFolder(const std::string& folder) { (void)folder; }
  virtual void PlayMusic(const std::string& name, bool loop = true, float volume = 1);
  virtual void StopMusic();
  virtual void SetMusicVolume(float volume);
  virtual void PlaySound(const std::string& name, float volume = 1);
  virtual void StopAllSounds() {}
  virtual void SetPaused(bool paused) { (void)paused; }
  // Called once a frame by the window loop: a back end that opens its device in the background
  // starts what was asked meanwhile.
  virtual void Poll() {}
  // Makes the whole list of sounds asked (4096 names) now: a world that plays game after game
  // (the simulator) then allocates nothing for its sounds in play.
  void ReserveSoundLog();

  // What was asked, for tests and the headless runner.
  std::string currentMusic;
  float musicVolume = 1;
  std::vector<std::string> soundsPlayed;
};

}  // namespace eng
