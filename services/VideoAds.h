#pragma once
// The game's own cross-promotion ad: a small ad on screen and a full-screen panel, from a bundle
// downloaded at start. Off unless the bundle address is configured; the bundle is size-capped,
// stored in the data folder as "videoplayer" and checked before anything in it is used.
//
// Bundle (JSON): {"AdsModule": {"objFull": {"title": text, "text": text, "sprite": name},
//                               "miniClip": name},
//                 "videoNen": name}
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/GameLocals.h"
#include "engine/GameObject.h"

namespace eng {
class TextRenderer;
class Image;
}  // namespace eng

struct AdsModule {
  struct Full {
    std::string title, text, sprite;
  } objFull;
  std::string miniClip;
};

struct VideoAdsModule {
  eng::GameObject* objFullClip = nullptr;
  std::string miniAdsClip;
};

// The full-screen ad inside the panel, and the small ad.
class FullVideoAds : public eng::Behaviour {
 public:
  std::string clip;
  bool playing = false;
  void OnEnable() override { playing = true; }
  void OnDisable() override { playing = false; }
  void Close();
};

class MiniVideoAds : public eng::Behaviour {
 public:
  std::string clip;
  bool playing = false;
  void Play(const std::string& name) {
    if (playing && clip == name) return;
    clip = name;
    playing = true;
  }
};

class VideoAds : public eng::Behaviour, public eng::GameInstance<VideoAds> {
 public:
  static constexpr const char* kBundleFile = "videoplayer";
  static constexpr std::size_t kMaxBundleBytes = 2 * 1024 * 1024;
  static constexpr float kChangeSeconds = 3;
  // The full-screen panel is an ad too: over every popup and the window fade, under the networks'.
  static constexpr int kPanelCanvasOrder = 4000;

  MiniVideoAds* miniVideoAds = nullptr;
  eng::GameObject* objAds = nullptr;  // the full-screen panel
  std::vector<VideoAdsModule> listAds;

  // The bundle read and checked; nullopt (and `why`) if it is not usable.
  static std::optional<AdsModule> ParseBundle(std::string_view text, std::string* why);

  void Awake() override;
  void Start() override;

  int ShowingAds() const { return _showingAds; }
  void SetShowingAds(int index);
  void ChangeShowingAds();
  void ShowAds();
  void Close();
  bool configured() const { return configured_; }
  bool downloading() const { return downloading_; }

 private:
  void Download(const std::string& url);
  void OnBundle(const std::string& body);
  eng::Routine ChangeCrt();
  int _showingAds = -1;
  bool configured_ = false, downloading_ = false;
};
