/*
 * Maps a resource path to a file under the assets folder and reads it whole. LoadText and Exists
 * both pass the path through IsSafePath, then probe the same extensions in the same order, so
 * .json wins over a .txt of the same name. Nothing is cached; each call goes to the disk.
 */
#include "engine/Resources.h"

#include <fstream>
#include <sstream>
#include <system_error>

#include "engine/Log.h"

namespace eng {

namespace {

constexpr std::uintmax_t kMaxResourceBytes = 16u * 1024u * 1024u;

bool AllowedChar(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '-' ||
         c == '.' || c == '/';
}

}  // namespace

Resources::Resources(std::filesystem::path assetsDir) : dir_(std::move(assetsDir)) {}

bool Resources::IsSafePath(std::string_view path) {
  if (path.empty() || path.size() > 255) return false;
  for (char c : path)
    if (!AllowedChar(c)) return false;
  if (path.front() == '/' || path.back() == '/') return false;
  // Every segment must be a real name: no empty, "." or ".." segment.
  std::size_t start = 0;
  // For "Levels/Level_12" (15 characters) start goes 0, 7, then 16, which ends the loop; the last
  // segment sets end to the size, so start passes it.
  while (start <= path.size()) {
    std::size_t end = path.find('/', start);
    if (end == std::string_view::npos) end = path.size();
    std::string_view seg = path.substr(start, end - start);
    if (seg.empty() || seg == "." || seg == "..") return false;
    start = end + 1;
  }
  return true;
}

std::optional<std::string> Resources::LoadText(std::string_view path) const {
  if (!IsSafePath(path)) {
    LogWarning("Resources: refused path \"", path, "\"");
    return std::nullopt;
  }
  for (const char* ext : {".json", ".txt"}) {
    std::filesystem::path file = dir_ / std::string(path);
    // Appended, not replaced, so a dot in the name survives: "a.b" becomes "a.b.json".
    file += ext;
    std::error_code ec;
    if (!std::filesystem::is_regular_file(file, ec)) continue;
    const auto size = std::filesystem::file_size(file, ec);
    // An oversized .json ends the search here; the .txt is not tried in its place.
    if (ec || size > kMaxResourceBytes) {
      LogWarning("Resources: ", file.string(), " is unreadable or too large");
      return std::nullopt;
    }
    std::ifstream in(file, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    if (in.bad()) {
      LogWarning("Resources: cannot read ", file.string());
      return std::nullopt;
    }
    return text.str();
  }
  return std::nullopt;
}

// Checks presence only: a file over the size limit still counts, though LoadText refuses it.
bool Resources::Exists(std::string_view path) const {
  if (!IsSafePath(path)) return false;
  for (const char* ext : {".json", ".txt"}) {
    std::filesystem::path file = dir_ / std::string(path);
    file += ext;
    std::error_code ec;
    if (std::filesystem::is_regular_file(file, ec)) return true;
  }
  return false;
}

}  // namespace eng
