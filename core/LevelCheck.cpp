/*
 * Takes each path through reading, parsing, the test for kinds without a template and the optional
 * record check, writing the outcome to the stream as it goes. A failure at one stage skips the
 * later ones for that file, counts it as bad and moves on to the next path.
 */
#include "core/LevelCheck.h"

#include "core/LevelData.h"
#include "core/LevelLimits.h"
#include "core/PlayableKinds.h"
#include "engine/Files.h"

int CheckLevelFiles(const std::vector<std::filesystem::path>& paths, std::ostream& out,
                    const LevelRecordCheck& recordCheck, const LevelNotes& notes) {
  int bad = 0;
  for (const auto& path : paths) {
    const eng::FileText file = eng::ReadRegularFile(path, kMaxLevelFileBytes);
    if (!file.text) {
      out << path.string() << ": not a readable file (" << file.error << ")\n";
      ++bad;
      continue;
    }
    LevelParseError error;
    if (auto record = ParsePlayableLevel(*file.text, path.string(), &error)) {
      std::string problem;
      // The record check sees only records whose kinds all have a template. An empty std::function
      // tests false and must not be called, since that throws.
      if (const std::string kinds = UnplayableKindsText(*record); !kinds.empty())
        problem = "cannot be played in this version, no template for " + kinds;
      else if (recordCheck)
        problem = recordCheck(*record);
      if (problem.empty()) {
        out << path.string() << ": ok\n";
        if (notes)
          for (const std::string& note : notes(*record)) out << path.string() << ": warning: " << note << "\n";
      } else {
        out << path.string() << ": " << problem << "\n";
        ++bad;
      }
    } else {
      out << path.string() << ": " << error.ToString() << "\n";
      ++bad;
    }
  }
  return bad == 0 ? 0 : 1;
}
