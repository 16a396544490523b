#pragma once
// Key-value preference store of the player (string, int and float values by key). Writes change
// the memory at once; Save() writes the whole store to its file atomically (temporary file in the
// same folder, fsync, rename, fsync of the folder), so a crash or a kill at any moment leaves the
// previous file or the new one, never a broken one. A file that does not parse is kept aside under
// a name no earlier one has ("<file>.bad", then "<file>.bad.1", ...) and the store starts empty.
// A file that exists but cannot be read (no permission, not a regular file, over kMaxFileBytes) is
// left untouched: the store starts empty and never saves, so the progress in it is not lost.
#include <cstdint>
#include <filesystem>
#include <map>
#include <string>
#include <string_view>

namespace eng {

class PrefStore {
 public:
  static constexpr std::uintmax_t kMaxFileBytes = 1 << 20;

  explicit PrefStore(std::filesystem::path file);  // loads the file if it exists

  bool HasKey(std::string_view key) const;
  std::string GetString(std::string_view key, std::string_view fallback = "") const;
  int GetInt(std::string_view key, int fallback = 0) const;
  float GetFloat(std::string_view key, float fallback = 0) const;
  void SetString(std::string_view key, std::string_view value);
  void SetInt(std::string_view key, int value);
  void SetFloat(std::string_view key, float value);
  void DeleteKey(std::string_view key);
  void DeleteAll();

  // Writes the store to its file (atomically). False, with a log line, if the write failed; the
  // previous file then stays as it was.
  bool Save();
  bool dirty() const { return dirty_; }
  // The file could not be read: nothing is saved over it. `loadProblem` says why, for the player.
  bool savingDisabled() const { return savingDisabled_; }
  const std::string& loadProblem() const { return loadProblem_; }
  const std::filesystem::path& file() const { return file_; }

 private:
  std::filesystem::path file_;
  std::map<std::string, std::string, std::less<>> values_;
  bool dirty_ = false;
  bool savingDisabled_ = false;
  std::string loadProblem_;
};

}  // namespace eng
