#pragma once
// Tutorials at level start: the tutorial database (which level shows which animated hint). The
// goal board reads it to know whether a level opens the tutorial popup.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace eng {
class Resources;
}

struct TutorialModule {
  int level = 0;          // the level that shows it
  std::string animData;   // animation data of the hint (assets/anim/<animData>.json)
  int animCount = 1;      // clips "animation-1" .. "animation-<animCount>", or "animation" when 1
  std::string text;       // the line shown under the hint
};

class TutorialDatabase {
 public:
  static constexpr const char* kResource = "databases/TutorialDatabase";
  std::vector<TutorialModule> listTutorials;

  // The first entry for `level`, or null.
  const TutorialModule* Find(int level) const;
  // Parses the authored file; nullopt (with a log line) when it is malformed in any part.
  static std::optional<TutorialDatabase> Parse(std::string_view text);
  // The game's database; empty (with a log line) when the file is missing or malformed.
  static TutorialDatabase Load(const eng::Resources& resources);
};

// The clip names of a tutorial of `count` clips, in playing order.
std::string TutorialClip(int index, int count);
