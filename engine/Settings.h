#pragma once
// Deployment settings (endpoints, tokens, ids, addresses): read from "settings.json" in the data
// folder, overridden by the environment (key "level_store_url" <- BURSTWOOD_LEVEL_STORE_URL).
// Never compiled in. Values of secret keys are never written to the log.
#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>

namespace eng {

class Settings {
 public:
  // A settings file over this size is refused whole (defaults used), like a malformed one.
  static constexpr std::uintmax_t kMaxFileBytes = 1 << 20;

  explicit Settings(std::filesystem::path dataDir);
  std::optional<std::string> Get(std::string_view key) const;
  std::string GetOr(std::string_view key, std::string_view fallback) const;
  void Set(std::string_view key, std::string_view value);  // tests and tools
  static std::string EnvName(std::string_view key);        // "BURSTWOOD_" + upper case
  static bool IsSecret(std::string_view key);              // tokens, keys, passwords

 private:
  std::map<std::string, std::string, std::less<>> values_;
};

}  // namespace eng
