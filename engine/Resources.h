#pragma once
// Built-in text resources of the game, read from the assets folder by a path without extension:
// "Levels/Level_12" is assets/Levels/Level_12.json. Paths are checked: relative, no "..", only
// letters, digits, '_', '-', '.', '/'; anything else is refused with a log line.
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace eng {

class Resources {
 public:
  explicit Resources(std::filesystem::path assetsDir);
  // The text of the resource (tries .json, then .txt); nullopt if missing or refused.
  std::optional<std::string> LoadText(std::string_view path) const;
  bool Exists(std::string_view path) const;
  static bool IsSafePath(std::string_view path);
  const std::filesystem::path& folder() const { return dir_; }

 private:
  std::filesystem::path dir_;
};

}  // namespace eng
