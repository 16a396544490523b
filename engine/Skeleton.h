#pragma once
// Skeletal-animation stand-in: named clips on tracks, looping or once, with completion events
// carrying the clip name, skins by name and exchangeable animation data. The data is authored
// (assets/anim/<name>.json): parts (sprites per skin) and clips that move, scale, turn and fade
// the parts over time. The game only names clips; an unknown clip logs and completes on the next
// frame so nothing waits for it forever. The format is described in assets/anim/README.md.
//
// A clip that plays once leaves its track empty when it ends, unless something is queued: the
// queued entry starts `delay` seconds after the previous one finished a play (a looping clip
// finishes at the end of its current loop), the previous one holding its last pose meanwhile.
// Returned entries live until their clip leaves the track. Higher tracks override the parts they
// key. Data files are read once per process and shared; the clips' keys only when the figure is
// first posed (drawn), so headless programs never parse them and timing never depends on them.
#include <cstdint>
#include <cstring>
#include <ostream>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "engine/Components.h"
#include "engine/Event.h"
#include "engine/SmallBlocks.h"

namespace eng {

struct SkeletonData;

// A clip's name, held in place up to 39 characters: an entry is made (and copied for its event)
// at every clip played, and the longer clip names would otherwise allocate each time.
class ClipName {
 public:
  ClipName() = default;
  ClipName(std::string_view s) { Assign(s); }
  ClipName(const char* s) : ClipName(std::string_view(s)) {}
  ClipName(const std::string& s) : ClipName(std::string_view(s)) {}
  ClipName& operator=(std::string_view s) {
    Assign(s);
    return *this;
  }

  std::string_view view() const { return long_.empty() ? std::string_view(buf_, size_) : std::string_view(long_); }
  operator std::string_view() const { return view(); }
  operator std::string() const { return std::string(view()); }
  bool empty() const { return view().empty(); }

  // One for each kind of name it meets, so no comparison has to choose between two conversions.
  friend bool operator==(const ClipName& a, const ClipName& b) { return a.view() == b.view(); }
  friend bool operator==(const ClipName& a, std::string_view b) { return a.view() == b; }
  friend bool operator==(const ClipName& a, const std::string& b) { return a.view() == b; }
  friend bool operator==(const ClipName& a, const char* b) { return a.view() == b; }
  friend std::ostream& operator<<(std::ostream& out, const ClipName& n) { return out << n.view(); }

 private:
  void Assign(std::string_view s) {
    if (s.size() < sizeof buf_) {
      std::memcpy(buf_, s.data(), s.size());
      size_ = static_cast<std::uint8_t>(s.size());
      long_.clear();
    } else {
      size_ = 0;
      long_.assign(s);
    }
  }
  char buf_[40] = {};
  std::uint8_t size_ = 0;
  std::string long_;
};

struct TrackEntry {
  int trackIndex = 0;
  ClipName animationName;
  bool loop = false;
  float duration = 0;  // of one play of the clip
  float time = 0;      // into the clip
  float delay = 0;     // queued entries wait this long after the previous one ends
  bool unknown = false;
  float timeScale = 1;
  // Every clip played makes one: they live in the thread's small blocks.
  static void* operator new(std::size_t bytes) { return AllocateSmall(bytes); }
  static void operator delete(void* p, std::size_t bytes) noexcept { FreeSmall(p, bytes); }
};

class SkeletonAnimation : public Component, public SortingInfo {
 public:
  SkeletonAnimation() : Component(DrawRole::Skeleton) {}
  std::string dataName;  // animation data asset
  std::string skin = "default";
  Color color = Color::White();
  float timeScale = 1;
  float scale = 1;       // size of the skeleton in world units (or pixels under a canvas)
  bool enabled = true;
  void Configure(const nlohmann::json& f) override;

  // Plays `clip` on a track now, replacing what was on it and what was queued.
  TrackEntry* SetAnimation(int track, std::string_view clip, bool loop);
  // Queues `clip` after the track's current and queued entries.
  TrackEntry* AddAnimation(int track, std::string_view clip, bool loop, float delay = 0);
  void ClearTrack(int track);
  void ClearTracks();
  TrackEntry* GetCurrent(int track);
  void SetSkin(const std::string& name);
  void SetToSetupPose();
  // Swaps the animation data (and clears the tracks).
  void SetSkeletonData(const std::string& name);
  bool HasAnimation(const std::string& clip) const;
  float ClipDuration(const std::string& clip) const;  // 0 for an unknown clip

  Event<TrackEntry&> onComplete;  // every time a clip finishes one play (each loop, too)

  // Called by the world once per frame.
  void Step(float dt);
  // Whether a step would move it: a clip on a track (or queued), time passing for it.
  bool IsAnimating() const;

  // What to draw this frame: one entry per part, by `order` (an empty sprite draws nothing).
  // Offsets and sizes are in skeleton units and the colour is the part's own fade: the drawer
  // multiplies them by `scale` and `color`.
  struct PartPose {
    std::string sprite;
    Vec3 offset;
    Vec2 size;
    float rotation;
    Vec2 scale;
    Color color;
    int order;
  };
  void Pose(std::vector<PartPose>& out) const;
  // The same into the first entries of `out`, which only grows (a buffer shared by skeletons of
  // different sizes keeps its strings' buffers); returns how many.
  std::size_t PoseInto(std::vector<PartPose>& out) const;

 private:
  struct Track {
    std::unique_ptr<TrackEntry> current;
    std::vector<std::unique_ptr<TrackEntry>> queue;
    bool ending = false;  // current played to its end; the queue's first waits its delay
  };
  std::vector<Track> tracks_;
  std::shared_ptr<const SkeletonData> data_;
  std::string loadedName_;
  std::uint64_t changes_ = 0;  // bumped by every change of the tracks (handlers may make them)
  void LoadData();
  void EnsureData();
  Track* TrackAt(int track, const char* what);
  TrackEntry* MakeEntry(int track, std::string_view clip, bool loop);
  void StepTrack(std::size_t index, float dt);
  bool Fire(std::size_t index, TrackEntry entry);  // false when a handler changed the tracks
};

// Forgets the loaded animation data (tests that rewrite files, tools that reload).
void ClearSkeletonDataCache();

}  // namespace eng
