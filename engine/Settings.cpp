/*
 * Fills one map of text settings from a JSON file and then from the process environment, so the
 * later source replaces the earlier. Keys are lowercased both when stored and when looked up,
 * which makes them case-insensitive. Both sources are read once, in the constructor; after that
 * only Set changes a value.
 */
#include "engine/Settings.h"

#include <cctype>
#include <fstream>
#include <sstream>
#include <system_error>

#include <nlohmann/json.hpp>

#include "engine/Files.h"
#include "engine/Log.h"

extern char** environ;

namespace eng {

namespace {

constexpr std::string_view kEnvPrefix = "BURSTWOOD_";

std::string LowerKey(std::string_view s) {
  std::string out(s);
  // The cast to unsigned char matters: std::tolower is undefined for negative values other than
  // EOF.
  for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

}  // namespace

Settings::Settings(std::filesystem::path dataDir) {
  const auto file = dataDir / "settings.json";
  std::error_code ec;
  // Anything by that name is looked at (a folder or a device is refused, not taken for absent).
  const bool present = !dataDir.empty() && std::filesystem::symlink_status(file, ec).type() !=
                                               std::filesystem::file_type::not_found && !ec;
  const FileText read = present ? ReadRegularFile(file, kMaxFileBytes) : FileText{};
  if (present && !read.text) {
    LogWarning("Settings: ", file.string(), " ignored (", read.error, "); defaults used");
  } else if (present) {
    // With exceptions off, bad JSON comes back as a discarded value.
    nlohmann::json j = nlohmann::json::parse(*read.text, nullptr, false);
    std::string reason;
    if (j.is_discarded()) {
      reason = "not JSON";
    } else if (!j.is_object()) {
      reason = "not a JSON object";
    } else {
      // Every value is checked before one is stored, so a bad entry halfway cannot leave the file
      // half applied.
      for (auto it = j.begin(); it != j.end(); ++it)
        if (!it.value().is_string()) {
          reason = "value of \"" + it.key() + "\" is not a string";
          break;
        }
    }
    if (reason.empty()) {
      // Keys that differ only in case collapse into one. The object iterates in byte order, so
      // "url" comes after "URL" and wins.
      for (auto it = j.begin(); it != j.end(); ++it) values_[LowerKey(it.key())] = it.value().get<std::string>();
      LogDebug("Settings: read ", values_.size(), " settings from ", file.string());
    } else {
      LogWarning("Settings: ", file.string(), " ignored (", reason, ")");
    }
  }
  // The environment wins over the file.
  for (char** e = environ; e && *e; ++e) {
    std::string_view entry(*e);
    if (entry.substr(0, kEnvPrefix.size()) != kEnvPrefix) continue;
    auto eq = entry.find('=');
    // Skips an entry whose name is the bare prefix, which would give an empty key.
    if (eq == std::string_view::npos || eq == kEnvPrefix.size()) continue;
    std::string key = LowerKey(entry.substr(kEnvPrefix.size(), eq - kEnvPrefix.size()));
    // Only the first '=' splits: BURSTWOOD_A_B=x=y sets "a_b" to "x=y".
    values_[key] = std::string(entry.substr(eq + 1));
    LogDebug("Settings: ", key, " set from the environment");  // names only, never values
  }
}

std::optional<std::string> Settings::Get(std::string_view key) const {
  auto it = values_.find(LowerKey(key));
  if (it == values_.end()) return std::nullopt;
  return it->second;
}

std::string Settings::GetOr(std::string_view key, std::string_view fallback) const {
  auto v = Get(key);
  // The fallback serves absent keys only; a key set to empty text returns that empty text.
  return v ? *v : std::string(fallback);
}

void Settings::Set(std::string_view key, std::string_view value) { values_[LowerKey(key)] = std::string(value); }

std::string Settings::EnvName(std::string_view key) {
  std::string out(kEnvPrefix);
  for (char c : key) {
    unsigned char u = static_cast<unsigned char>(c);
    // Anything but a letter or digit becomes '_', so "log-level" and "log_level" share one name.
    out += std::isalnum(u) ? static_cast<char>(std::toupper(u)) : '_';
  }
  return out;
}

bool Settings::IsSecret(std::string_view key) {
  const std::string k = LowerKey(key);
  for (std::string_view word : {"token", "secret", "password", "passwd", "credential", "apikey", "api_key"})
    if (k.find(word) != std::string::npos) return true;
  // A bare "key" counts only as the whole name or as an ending: "store_key" is secret, "keyboard"
  // is not.
  return k == "key" || (k.size() > 4 && k.ends_with("_key"));
}

}  // namespace eng
