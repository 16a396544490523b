/*
 * Keeps the game's remotely tunable values in RemoteDict, which starts from built-in defaults and
 * takes over fetched values that pass a check for their key. Init goes on only when the hub
 * reports its dependencies present; it then gives the defaults to the service and starts a fetch.
 * FetchComplete acts on the status, and only a success leads to new values. The typed getters read
 * the dictionary and fall back when an entry is absent or is not a number.
 */
#include "services/OrloRemoteConfig.h"

#include <charconv>

#include "engine/Log.h"
#include "engine/PrefStore.h"
#include "engine/Settings.h"
#include "engine/World.h"
#include "services/DeploymentSettings.h"
#include "services/OrloGame.h"
#include "services/StringValuables.h"

namespace {

std::optional<int> ParseInt(std::string_view s) {
  int v = 0;
  auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
  // from_chars stops at the first character that does not fit without calling it an error, so the
  // end pointer is compared as well: "12" gives 12, while "5x", "+5", an empty string and a number
  // too large for int give nothing.
  if (ec != std::errc() || p != s.data() + s.size() || s.empty()) return std::nullopt;
  return v;
}

bool IntIn(std::string_view s, int lo, int hi) {
  auto v = ParseInt(s);
  // Both bounds are allowed values.
  return v && *v >= lo && *v <= hi;
}

}  // namespace

OrloRemoteConfig::OrloRemoteConfig(std::unique_ptr<RemoteConfigService> service)
    : RemoteDict(Defaults()), service_(std::move(service)) {}

const ConfigValues& OrloRemoteConfig::Defaults() {
  // Built once, on the first call; the constructor copies it, so later changes to RemoteDict leave
  // the defaults as they were.
  static const ConfigValues d = {
      {std::string(StringValuables::ratingLevel), "5"},
      {std::string(StringValuables::ratingRepeat), "15"},
      {std::string(StringValuables::video_network), std::string(StringValuables::secondNetwork)},
      {std::string(StringValuables::level_show_fullscreen), "5"},
  };
  return d;
}

bool OrloRemoteConfig::IsValidValue(std::string_view key, std::string_view value) {
  if (key == StringValuables::ratingLevel || key == StringValuables::ratingRepeat) return IntIn(value, 1, 100000);
  // Zero is accepted here, unlike for the two rating values, which start at 1.
  if (key == StringValuables::level_show_fullscreen) return IntIn(value, 0, 100000);
  if (key == StringValuables::video_network)
    return value == StringValuables::firstNetwork || value == StringValuables::secondNetwork ||
           value == StringValuables::thirdNetwork || value == StringValuables::both;
  // A key without a rule of its own passes with whatever text it has.
  return true;
}

void OrloRemoteConfig::Awake() {
  if (!service_) service_ = std::make_unique<JsonRemoteConfigService>(world());
  auto& s = world().settings();
  AndroidUrl = s.GetOr(settings_keys::kStoreUrlAndroid, "");
  IOSUrl = s.GetOr(settings_keys::kStoreUrlIos, "");
}

void OrloRemoteConfig::Init() {
  initCompleted = false;
  OrloGame* h = hub();
  // Leaving here keeps initCompleted false and starts no fetch, so the defaults remain in force.
  if (!h || !h->haveDependency) return;
  service_->SetDefaults(RemoteDict);
  service_->ActivateFetched();
  FetchData();
}

void OrloRemoteConfig::FetchData() {
  service_->Fetch([this] { FetchComplete(); });
}

void OrloRemoteConfig::FetchComplete() {
  // Set for every status, so it says that the fetch has reported back, not that it succeeded.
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

void OrloRemoteConfig::SaveToPrefs() {
  auto& prefs = world().prefs();
  for (const auto& [key, value] : RemoteDict) prefs.SetString(key, value);
  prefs.Save();
}

// Besides logging, this is where fetched values enter RemoteDict. An invalid one is skipped and
// the earlier value stays: "-1" for level_show_fullscreen fails the range of 0 to 100000 and
// leaves the default "5" in place.
void OrloRemoteConfig::DisplayAllKeys() {
  for (const std::string& key : service_->Keys()) {
    std::string value = service_->GetValue(key);
    if (!IsValidValue(key, value)) {
      // The rejected text is cut to 40 characters to keep the log line short, and the count test
      // stops operator[] from adding an empty entry.
      eng::LogWarning("RemoteConfig: value \"", value.substr(0, 40), "\" is not valid for ", key, "; kept ",
                      RemoteDict.count(key) ? RemoteDict[key] : std::string("nothing"));
      continue;
    }
    eng::LogDebug("RemoteConfig: ", key, " = ", value);
    // Moving empties value, so this has to follow the log line that prints it.
    RemoteDict[key] = std::move(value);
  }
}

// Does no range check, since fetched values were checked before they were stored; the fallback
// covers a missing key and text that ParseInt refuses.
int OrloRemoteConfig::ReadInt(std::string_view key, int fallback) const {
  auto it = RemoteDict.find(key);
  if (it == RemoteDict.end()) return fallback;
  return ParseInt(it->second).value_or(fallback);
}

int OrloRemoteConfig::RatingLevel() const { return ReadInt(StringValuables::ratingLevel, 5); }
int OrloRemoteConfig::RatingRepeat() const { return ReadInt(StringValuables::ratingRepeat, 2); }
int OrloRemoteConfig::LevelShowFullScreen() const { return ReadInt(StringValuables::level_show_fullscreen, 5); }

std::string OrloRemoteConfig::VideoNetwork() const {
  auto it = RemoteDict.find(StringValuables::video_network);
  return it == RemoteDict.end() ? std::string(StringValuables::secondNetwork) : it->second;
}
