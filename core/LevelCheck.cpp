#include "core/LevelCheck.h"

#include <fstream>
#include <sstream>
#include <system_error>

#include "core/LevelData.h"

int CheckLevelFiles(const std::vector<std::filesystem::path>& paths, std::ostream& out) {
  int bad = 0;
  for (const auto& path : paths) {
    std::error_code ec;
    if (!std::filesystem::is_regular_file(path, ec)) {
      out << path.string() << ": not a readable file\n";
      ++bad;
      continue;
    }
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    if (in.bad()) {
      out << path.string() << ": not a readable file\n";
      ++bad;
      continue;
    }
    LevelParseError error;
    if (ParseLevelData(text.str(), path.string(), &error)) {
      out << path.string() << ": ok\n";
    } else {
      out << path.string() << ": " << error.ToString() << "\n";
      ++bad;
    }
  }
  return bad == 0 ? 0 : 1;
}
