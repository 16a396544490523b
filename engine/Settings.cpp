#include "engine/Settings.h"

#include <cctype>
#include <fstream>
#include <sstream>
#include <system_error>

#include <nlohmann/json.hpp>

#include "engine/Log.h"

extern char** environ;

namespace eng {

namespace {

constexpr std::string_view kEnvPrefix = "BURSTWOOD_";

std::string LowerKey(std::string_view s) {
  std::string out(s);
  for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

}  // namespace

Settings::Settings(std::filesystem::path dataDir) {
  const auto file = dataDir / "settings.json";
  std::error_code ec;
  const bool present = !dataDir.empty() && std::filesystem::is_regular_file(file, ec);
  const std::uintmax_t size = present ? std::filesystem::file_size(file, ec) : 0;
  if (present && (ec || size > kMaxFileBytes)) {
    LogWarning("Settings: ", file.string(), " ignored (",
               ec ? ec.message() : "larger than " + std::to_string(kMaxFileBytes) + " bytes", "); defaults used");
  } else if (present) {
    std::ifstream in(file, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    nlohmann::json j = nlohmann::json::parse(text.str(), nullptr, false);
    std::string reason;
    if (j.is_discarded()) {
      reason = "not JSON";
    } else if (!j.is_object()) {
      reason = "not a JSON object";
    } else {
      for (auto it = j.begin(); it != j.end(); ++it)
        if (!it.value().is_string()) {
          reason = "value of \"" + it.key() + "\" is not a string";
          break;
        }
    }
    if (reason.empty()) {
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
    if (eq == std::string_view::npos || eq == kEnvPrefix.size()) continue;
    std::string key = LowerKey(entry.substr(kEnvPrefix.size(), eq - kEnvPrefix.size()));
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
  return v ? *v : std::string(fallback);
}

void Settings::Set(std::string_view key, std::string_view value) { values_[LowerKey(key)] = std::string(value); }

std::string Settings::EnvName(std::string_view key) {
  std::string out(kEnvPrefix);
  for (char c : key) {
    unsigned char u = static_cast<unsigned char>(c);
    out += std::isalnum(u) ? static_cast<char>(std::toupper(u)) : '_';
  }
  return out;
}

bool Settings::IsSecret(std::string_view key) {
  const std::string k = LowerKey(key);
  for (std::string_view word : {"token", "secret", "password", "passwd", "credential", "apikey", "api_key"})
    if (k.find(word) != std::string::npos) return true;
  return k == "key" || (k.size() > 4 && k.ends_with("_key"));
}

}  // namespace eng
