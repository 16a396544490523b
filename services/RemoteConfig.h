#pragma once
// Remote configuration: built-in defaults, replaced by the values of a successful fetch. Values
// that are not valid for their key are refused where they enter (logged), so the default stays.
#include <memory>
#include <string>
#include <string_view>

#include "services/RemoteConfigService.h"
#include "services/ServiceUnit.h"

class RemoteConfig : public ServiceUnit {
 public:
  explicit RemoteConfig(std::unique_ptr<RemoteConfigService> service = nullptr);

  std::string AndroidUrl, IOSUrl;  // store pages (settings)
  bool initCompleted = false;
  ConfigValues RemoteDict;

  void Awake() override;
  void Init() override;
  void FetchData();
  void FetchComplete();
  void SaveToPrefs();
  void DisplayAllKeys();
  const std::string& GetRateUrl() const { return AndroidUrl; }

  int RatingLevel() const;
  int RatingRepeat() const;
  int LevelShowFullScreen() const;
  std::string VideoNetwork() const;

  static const ConfigValues& Defaults();
  // Whether `value` may stand for `key` (keys without a reader take any text).
  static bool IsValidValue(std::string_view key, std::string_view value);

  RemoteConfigService* service() const { return service_.get(); }

 private:
  int ReadInt(std::string_view key, int fallback) const;
  std::unique_ptr<RemoteConfigService> service_;
};
