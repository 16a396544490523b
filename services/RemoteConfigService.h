#pragma once
// The remote configuration service: defaults, fetched values that become active on Activate, and
// the outcome of the last fetch. The local implementation fetches one JSON object of key -> text
// (or number) from the configured address over the engine's web client, or reads
// "remote_config.json" from the data folder when no address is set.
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace eng {
class World;
}

enum class LastFetchStatus { Success, Failure, Pending };
enum class FetchFailureReason { Unknown, Error, Throttled };

struct ConfigInfo {
  LastFetchStatus lastFetchStatus = LastFetchStatus::Pending;
  FetchFailureReason lastFetchFailureReason = FetchFailureReason::Unknown;
  double throttledEndTime = 0;  // UTC seconds
  double fetchTime = 0;         // UTC seconds of the last successful fetch
};

using ConfigValues = std::map<std::string, std::string, std::less<>>;

class RemoteConfigService {
 public:
  virtual ~RemoteConfigService() = default;
  virtual void SetDefaults(const ConfigValues& defaults) = 0;
  // Makes the values of the last successful fetch active (nothing if none is waiting).
  virtual void ActivateFetched() = 0;
  // Starts a fetch; `done` runs once on the main thread when it has completed either way.
  virtual void Fetch(std::function<void()> done) = 0;
  virtual ConfigInfo Info() const = 0;
  // Every key with a default or an active value, sorted.
  virtual std::vector<std::string> Keys() const = 0;
  // The active value, else the default; empty if the key is unknown.
  virtual std::string GetValue(std::string_view key) const = 0;
};

// Parses a configuration document: a JSON object whose keys are short names and whose values are
// texts, numbers or booleans. Anything else rejects the whole document (nullopt, `why` says why).
std::optional<ConfigValues> ParseConfigDocument(std::string_view text, std::string* why);

class JsonRemoteConfigService : public RemoteConfigService {
 public:
  static constexpr std::size_t kMaxDocumentBytes = 64 * 1024;
  static constexpr const char* kLocalFile = "remote_config.json";

  explicit JsonRemoteConfigService(eng::World& world);
  void SetDefaults(const ConfigValues& defaults) override;
  void ActivateFetched() override;
  void Fetch(std::function<void()> done) override;
  ConfigInfo Info() const override { return info_; }
  std::vector<std::string> Keys() const override;
  std::string GetValue(std::string_view key) const override;

 private:
  void Finish(std::optional<ConfigValues> values, const std::function<void()>& done,
              FetchFailureReason reason = FetchFailureReason::Error);
  eng::World& world_;
  ConfigValues defaults_, active_;
  std::optional<ConfigValues> fetched_;
  ConfigInfo info_;
  bool fetching_ = false;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);  // web completions after we are gone are dropped
};
