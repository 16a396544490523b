/*
 * Fetches one configuration document, from the configured web address or else from a local file,
 * and holds its values back until they are activated. Both sources go through the same parser and
 * end in Finish, which records the outcome and then calls the caller's callback. Accepted values
 * wait in fetched_, move to active_ on ActivateFetched, and from then on hide the defaults of the
 * same keys. A failed fetch leaves the waiting and active values as they were.
 */
#include "services/RemoteConfigService.h"

#include <fstream>
#include <sstream>
#include <system_error>

#include <nlohmann/json.hpp>

#include "engine/Log.h"
#include "engine/Settings.h"
#include "engine/Web.h"
#include "engine/World.h"
#include "services/DeploymentSettings.h"

namespace {

constexpr std::size_t kMaxKeys = 64;
constexpr std::size_t kMaxKeyLength = 64;
constexpr std::size_t kMaxValueLength = 256;

bool IsKeyName(std::string_view key) {
  if (key.empty() || key.size() > kMaxKeyLength) return false;
  for (char c : key) {
    const bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
    if (!ok) return false;
  }
  return true;
}

}  // namespace

// All or nothing: {"rating_level": 7} gives the text "7", but adding a second key with a null
// value rejects both.
std::optional<ConfigValues> ParseConfigDocument(std::string_view text, std::string* why) {
  auto fail = [why](std::string reason) -> std::optional<ConfigValues> {
    if (why) *why = std::move(reason);
    return std::nullopt;
  };
  if (text.size() > JsonRemoteConfigService::kMaxDocumentBytes) return fail("document too large");
  // The last argument turns exceptions off, so malformed text comes back as a discarded value,
  // tested next.
  nlohmann::json j = nlohmann::json::parse(text.begin(), text.end(), nullptr, false);
  if (j.is_discarded()) return fail("not JSON");
  if (!j.is_object()) return fail("not a JSON object");
  if (j.size() > kMaxKeys) return fail("too many keys");
  ConfigValues out;
  for (auto it = j.begin(); it != j.end(); ++it) {
    if (!IsKeyName(it.key())) return fail("bad key name");
    const auto& v = it.value();
    std::string s;
    // Each kind becomes text: 7 is "7", true is "true", 0.5 is "0.5". Null, arrays and objects
    // fall to the last branch.
    if (v.is_string()) s = v.get<std::string>();
    else if (v.is_number_integer()) s = std::to_string(v.get<long long>());
    else if (v.is_boolean()) s = v.get<bool>() ? "true" : "false";
    else if (v.is_number()) s = v.dump();
    else return fail("value of \"" + it.key() + "\" is not a text, number or boolean");
    if (s.size() > kMaxValueLength) return fail("value of \"" + it.key() + "\" too long");
    out[it.key()] = std::move(s);
  }
  return out;
}

JsonRemoteConfigService::JsonRemoteConfigService(eng::World& world) : world_(world) {}

void JsonRemoteConfigService::SetDefaults(const ConfigValues& defaults) { defaults_ = defaults; }

void JsonRemoteConfigService::ActivateFetched() {
  if (!fetched_) return;
  // Replaces the whole active set, so a key missing from the new document falls back to its
  // default. The reset is needed because a moved-from optional still counts as filled, and a
  // second call would activate what the move left behind.
  active_ = std::move(*fetched_);
  fetched_.reset();
}

void JsonRemoteConfigService::Fetch(std::function<void()> done) {
  if (fetching_) {
    eng::LogWarning("RemoteConfig: a fetch is already running");
    return;
  }
  // Stays set until Finish clears it, so every path below has to end in Finish or no later fetch
  // could start.
  fetching_ = true;
  info_.lastFetchStatus = LastFetchStatus::Pending;
  const auto url = world_.settings().Get(settings_keys::kRemoteConfigUrl);
  if (url && !url->empty()) {
    if (!eng::WebClient::IsAllowedUrl(*url)) {
      eng::LogWarning("RemoteConfig: the configured address is refused (https only)");
      // A refused address counts as a failed fetch; the local file is not tried instead.
      Finish(std::nullopt, done);
      return;
    }
    eng::WebRequest req;
    req.url = *url;
    req.maxBodyBytes = kMaxDocumentBytes;
    req.timeoutSeconds = 10;
    world_.web().Send(std::move(req), [this, done, alive = std::weak_ptr<bool>(alive_)](const eng::WebResult& r) {
      // Tested before any member is touched: alive_ dies with the service, which makes this weak
      // pointer expire.
      if (alive.expired()) return;
      if (!r.ok()) {
        eng::LogWarning("RemoteConfig: fetch failed (status ", r.status, r.error.empty() ? "" : ", ", r.error, ")");
        Finish(std::nullopt, done);
        return;
      }
      std::string why;
      auto values = ParseConfigDocument(r.body, &why);
      if (!values) eng::LogWarning("RemoteConfig: fetched document rejected: ", why);
      Finish(std::move(values), done);
    });
    return;
  }
  const auto file = world_.dataDir() / kLocalFile;
  std::error_code ec;
  // An empty data folder is ruled out because the path would then be relative to the working
  // directory.
  if (world_.dataDir().empty() || !std::filesystem::is_regular_file(file, ec)) {
    eng::LogDebug("RemoteConfig: no remote address and no local file; defaults stay");
    Finish(std::nullopt, done, FetchFailureReason::Unknown);  // no source is not an error
    return;
  }
  // On an error file_size returns the largest possible value and sets ec, so an unreadable size is
  // refused as well. Exactly 65536 bytes still pass.
  if (std::filesystem::file_size(file, ec) > kMaxDocumentBytes || ec) {
    eng::LogWarning("RemoteConfig: ", file.string(), " rejected: document too large");
    Finish(std::nullopt, done);
    return;
  }
  std::ifstream in(file, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  std::string why;
  auto values = ParseConfigDocument(text.str(), &why);
  if (!values) eng::LogWarning("RemoteConfig: ", file.string(), " rejected: ", why);
  Finish(std::move(values), done);
}

void JsonRemoteConfigService::Finish(std::optional<ConfigValues> values, const std::function<void()>& done,
                                     FetchFailureReason reason) {
  // The flag and the outcome are set before the callback runs, so the callback can read Info,
  // activate the values or start another fetch.
  fetching_ = false;
  if (values) {
    fetched_ = std::move(values);
    info_.lastFetchStatus = LastFetchStatus::Success;
    info_.lastFetchFailureReason = FetchFailureReason::Unknown;
    info_.fetchTime = world_.wallClock.Now();
  } else {
    info_.lastFetchStatus = LastFetchStatus::Failure;
    info_.lastFetchFailureReason = reason;
  }
  if (done) done();
}

std::vector<std::string> JsonRemoteConfigService::Keys() const {
  // Overlaying the active values in a map lists a key found in both sets once and keeps the order
  // sorted.
  ConfigValues all = defaults_;
  for (auto& [k, v] : active_) all[k] = v;
  std::vector<std::string> keys;
  for (auto& [k, v] : all) keys.push_back(k);
  return keys;
}

std::string JsonRemoteConfigService::GetValue(std::string_view key) const {
  // An active value wins even when it is an empty text.
  if (auto it = active_.find(key); it != active_.end()) return it->second;
  if (auto it = defaults_.find(key); it != defaults_.end()) return it->second;
  return {};
}
