// Downloaded service documents (remote configuration, cross-promotion bundle) are outside input:
// reading them must never crash, and what is accepted must hold only what the readers allow.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "engine/Log.h"

#include "services/RemoteConfig.h"
#include "services/RemoteConfigService.h"
#include "services/VideoAds.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const bool quiet = [] {
    eng::SetLogSink([](eng::LogLevel, const std::string&) {});
    return true;
  }();
  (void)quiet;
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  std::string why;
  if (auto values = ParseConfigDocument(text, &why)) {
    if (values->size() > 64) std::abort();
    for (const auto& [key, value] : *values) {
      if (key.empty() || key.size() > 64 || value.size() > 256) std::abort();
      for (char c : key)
        if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_')) std::abort();
      (void)RemoteConfig::IsValidValue(key, value);
    }
  } else if (why.empty()) {
    std::abort();  // a rejection always says why
  }
  if (auto bundle = VideoAds::ParseBundle(text, &why)) {
    if (bundle->miniClip.empty() || bundle->miniClip.find('/') != std::string::npos) std::abort();
    if (bundle->objFull.sprite.find('.') != std::string::npos) std::abort();
  }
  return 0;
}
