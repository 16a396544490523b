/*
 * Keeps a table of configuration texts that starts from built-in defaults and takes over fetched
 * values key by key once each has been checked. Awake has to run before Init, because it supplies
 * the local service when none was passed in. Init hands the table to the service as defaults and
 * starts a fetch, whose completion either leaves the table alone or copies valid values into it.
 * The typed readers at the end look only at the table, so they answer before, during and after a
 * fetch.
 */
#include "services/RemoteConfig.h"

#include <charconv>

#include "engine/Log.h"
#include "engine/PrefStore.h"
#include "engine/Settings.h"
#include "engine/World.h"
#include "services/DeploymentSettings.h"
#include "services/ServiceHub.h"
#include "services/StringValues.h"

namespace {

// The whole text must be one int: "15" gives 15, while "15x", "5.0", " 5", an empty text and a
// number too large for int give nullopt.
std::optional<int> ParseInt(std::string_view s) {
  int v = 0;
  auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
  if (ec != std::errc() || p != s.data() + s.size() || s.empty()) return std::nullopt;
  return v;
}

bool IntIn(std::string_view s, int lo, int hi) {
  auto v = ParseInt(s);
  return v && *v >= lo && *v <= hi;
}

}  // namespace

RemoteConfig::RemoteConfig(std::unique_ptr<RemoteConfigService> service)
    : RemoteDict(Defaults()), service_(std::move(service)) {}

const ConfigValues& RemoteConfig::Defaults() {
  static const ConfigValues d = {
      {std::string(StringValues::ratingLevel), "5"},
      {std::string(StringValues::ratingRepeat), "15"},
      {std::string(StringValues::video_network), std::string(StringValues::secondNetwork)},
      {std::string(StringValues::level_show_fullscreen), "5"},
  };
  return d;
}

// The lower bounds differ: "0" is refused for rating_level but accepted for level_show_fullscreen.
bool RemoteConfig::IsValidValue(std::string_view key, std::string_view value) {
  if (key == StringValues::ratingLevel || key == StringValues::ratingRepeat) return IntIn(value, 1, 100000);
  if (key == StringValues::level_show_fullscreen) return IntIn(value, 0, 100000);
  if (key == StringValues::video_network)
    return value == StringValues::firstNetwork || value == StringValues::secondNetwork ||
           value == StringValues::thirdNetwork || value == StringValues::both;
  return true;
}

void RemoteConfig::Awake() {
  if (!service_) service_ = std::make_unique<JsonRemoteConfigService>(world());
  auto& s = world().settings();
  AndroidUrl = s.GetOr(settings_keys::kStoreUrlAndroid, "");
  IOSUrl = s.GetOr(settings_keys::kStoreUrlIos, "");
}

void RemoteConfig::Init() {
  initCompleted = false;
  ServiceHub* h = hub();
  // Without the hub or its dependencies no fetch starts: initCompleted stays false and the readers
  // answer from the table as it is.
  if (!h || !h->haveDependency) return;
  service_->SetDefaults(RemoteDict);
  service_->ActivateFetched();
  FetchData();
}

void RemoteConfig::FetchData() {
  // The local service can finish inside this call (file source or refused address), so
  // FetchComplete may run before Init returns.
  service_->Fetch([this] { FetchComplete(); });
}

void RemoteConfig::FetchComplete() {
  // Set after a failed fetch too: it tells that the fetch has ended, not that values arrived.
  initCompleted = true;
  const ConfigInfo info = service_->Info();
  switch (info.lastFetchStatus) {
    case LastFetchStatus::Pending:
      return;
    case LastFetchStatus::Failure:
      if (info.lastFetchFailureReason == FetchFailureReason::Throttled)
        eng::LogWarning("RemoteConfig: fetch throttled until ", info.throttledEndTime);
      else if (info.lastFetchFailureReason == FetchFailureReason::Error)
        eng::LogWarning("RemoteConfig: fetch failed; the values in force stay");
      else
        eng::LogDebug("RemoteConfig: nothing fetched; the values in force stay");
      return;
    case LastFetchStatus::Success:
      service_->ActivateFetched();
      SaveToPrefs();
      DisplayAllKeys();
      return;
  }
}

void RemoteConfig::SaveToPrefs() {
  auto& prefs = world().prefs();
  for (const auto& [key, value] : RemoteDict) prefs.SetString(key, value);
  prefs.Save();
}

void RemoteConfig::DisplayAllKeys() {
  for (const std::string& key : service_->Keys()) {
    std::string value = service_->GetValue(key);
    // A refused value skips only its own key; the entry already in the table stays and the loop
    // goes on.
    if (!IsValidValue(key, value)) {
      eng::LogWarning("RemoteConfig: value \"", value.substr(0, 40), "\" is not valid for ", key, "; kept ",
                      RemoteDict.count(key) ? RemoteDict[key] : std::string("nothing"));
      continue;
    }
    eng::LogDebug("RemoteConfig: ", key, " = ", value);
    RemoteDict[key] = std::move(value);
  }
}

int RemoteConfig::ReadInt(std::string_view key, int fallback) const {
  auto it = RemoteDict.find(key);
  if (it == RemoteDict.end()) return fallback;
  // The fallback covers text that is no int as well as a missing key.
  return ParseInt(it->second).value_or(fallback);
}

int RemoteConfig::RatingLevel() const { return ReadInt(StringValues::ratingLevel, 5); }
int RemoteConfig::RatingRepeat() const { return ReadInt(StringValues::ratingRepeat, 2); }
int RemoteConfig::LevelShowFullScreen() const { return ReadInt(StringValues::level_show_fullscreen, 5); }

std::string RemoteConfig::VideoNetwork() const {
  auto it = RemoteDict.find(StringValues::video_network);
  return it == RemoteDict.end() ? std::string(StringValues::secondNetwork) : it->second;
}
