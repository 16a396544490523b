#pragma once
// Tutorials at level start: the tutorial database (which level shows which animated hint) and the
// tutorial popup, which cycles the hint's clips until the player closes it.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/Skeleton.h"
#include "ui/PopupBase.h"

namespace eng {
class Resources;
class Button;
}

struct TutorialModule {
  int level = 0;          // the level that shows it
  std::string animData;   // animation data of the hint (assets/anim/<animData>.json)
  int animCount = 1;      // clips "animation-1" .. "animation-<animCount>", or "animation" when 1
  std::string text;       // the line shown under the hint
};

class TutorialDatabas {
 public:
  static constexpr const char* kResource = "databases/TutorialDatabase";
  std::vector<TutorialModule> listTutorials;

  // The first entry for `level`, or null.
  const TutorialModule* Find(int level) const;
  // Parses the authored file; nullopt (with a log line) when it is malformed in any part.
  static std::optional<TutorialDatabas> Parse(std::string_view text);
  // The game's database; empty (with a log line) when the file is missing or malformed.
  static TutorialDatabas Load(const eng::Resources& resources);
};

// The clip names of a tutorial of `count` clips, in playing order.
std::string TutorialClip(int index, int count);

class PopupTutorial : public PopupBase {
 public:
  static constexpr float kHideTime = 0.3f;
  int aniCount = 1;
  int aniCountMax = 1;
  eng::SkeletonAnimation* ani = nullptr;
  eng::TextRenderer* tText = nullptr;

  void Awake() override;
  void OnEnable() override;  // shown
  void Close() override;
  // Shows the tutorial of `entry` (what OnEnable does for the current level's entry).
  void Play(const TutorialModule& entry);

 private:
  void OnClipComplete(eng::TrackEntry& entry);
  eng::Event<eng::TrackEntry&>::Token completeToken_ = 0;
  eng::SkeletonAnimation* subscribed_ = nullptr;
  bool closing_ = false;
};
