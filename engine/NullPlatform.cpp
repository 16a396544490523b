#include <algorithm>
#include <chrono>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "engine/Audio.h"
#include "engine/Draw.h"
#include "engine/Log.h"
#include "engine/Platform.h"

namespace eng {

// --- Audio: the base remembers what it was asked ---

namespace {
constexpr std::size_t kMaxSoundsKept = 4096;  // long headless runs must not grow without end
constexpr std::size_t kSoundNameRoom = 48;     // any clip name, so a reused name never grows
}

void Audio::PlayMusic(const std::string& name, bool /*loop*/, float volume) {
  currentMusic = name;
  musicVolume = volume;
}

void Audio::StopMusic() { currentMusic.clear(); }

void Audio::SetMusicVolume(float volume) { musicVolume = volume; }

namespace {
// The names dropped from the list keep their memory for the names to come, so a long headless
// run stops allocating once the list is full.
std::vector<std::string>& SpareNames() {
  thread_local std::vector<std::string> spare;
  return spare;
}
}  // namespace

void Audio::ReserveSoundLog() {
  soundsPlayed.reserve(kMaxSoundsKept);
  std::vector<std::string>& spare = SpareNames();
  spare.reserve(2 * kMaxSoundsKept);  // a second world on the thread (the lookahead's) hands names back too
  while (soundsPlayed.size() + spare.size() < kMaxSoundsKept) spare.emplace_back().reserve(kSoundNameRoom);
}

void Audio::PlaySound(const std::string& name, float /*volume*/) {
  std::vector<std::string>& spare = SpareNames();
  if (soundsPlayed.capacity() < kMaxSoundsKept) soundsPlayed.reserve(kMaxSoundsKept);
  if (soundsPlayed.size() >= kMaxSoundsKept) {
    const auto half = soundsPlayed.begin() + kMaxSoundsKept / 2;
    spare.insert(spare.end(), std::make_move_iterator(soundsPlayed.begin()), std::make_move_iterator(half));
    soundsPlayed.erase(soundsPlayed.begin(), half);
  }
  if (spare.empty()) {
    std::string kept;
    kept.reserve(std::max(name.size(), kSoundNameRoom));
    kept.assign(name);
    soundsPlayed.push_back(std::move(kept));
    return;
  }
  soundsPlayed.push_back(std::move(spare.back()));
  spare.pop_back();
  soundsPlayed.back().assign(name);
}

// --- Platform defaults ---

void Platform::WaitForEvents(double seconds) {
  if (seconds > 0) std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
}

void Platform::ShowAlert(const std::string& title, const std::string& message) {
  Log("Alert: ", title, ": ", message);
}

bool Platform::IsOpenableUrl(const std::string& url) {
  std::size_t rest = 0;
  if (url.rfind("https://", 0) == 0) rest = 8;
  else if (url.rfind("mailto:", 0) == 0) rest = 7;
  else return false;
  if (url.size() <= rest || url.size() > 2048) return false;
  for (unsigned char c : url) {
    // Printable ASCII only, and none of the characters a shell or a URL parser treats specially.
    if (c <= 0x20 || c >= 0x7f) return false;
    switch (c) {
      case '"': case '\'': case '<': case '>': case '\\': case '^': case '`': case '{': case '|': case '}':
        return false;
      default: break;
    }
  }
  if (rest == 8) {
    const char first = url[8];
    if (first == '/' || first == '@' || first == ':' || first == '?' || first == '#') return false;  // no host
  }
  return true;
}

bool Platform::OpenURL(const std::string& url) {
  if (!IsOpenableUrl(url)) {
    LogWarning("OpenURL refused: not an https: or mailto: address");
    return false;
  }
  // Store and support addresses are deployment settings: the log says only that one was opened.
  Log("OpenURL: an address was opened");
  return true;
}

// --- The null back end ---

namespace {

class NullPlatform final : public Platform {
 public:
  NullPlatform() : start_(std::chrono::steady_clock::now()) {}
  bool headless() const override { return true; }
  bool PollEvents(Input& /*input*/) override { return true; }
  Renderer& renderer() override { return renderer_; }
  Audio& audio() override { return audio_; }
  double RealSeconds() const override {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start_).count();
  }

 private:
  Renderer renderer_;
  Audio audio_;
  std::chrono::steady_clock::time_point start_;
};

}  // namespace

std::unique_ptr<Platform> MakeNullPlatform() { return std::make_unique<NullPlatform>(); }

}  // namespace eng
