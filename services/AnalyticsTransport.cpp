#include "services/AnalyticsTransport.h"

#include <nlohmann/json.hpp>

#include "engine/Log.h"

JsonLinesAnalytics::JsonLinesAnalytics(std::filesystem::path dataDir) {
  if (!dataDir.empty()) file_ = dataDir / kFileName;
}

bool JsonLinesAnalytics::SetAnalyticsCollectionEnabled(bool enabled) {
  collectionEnabled = enabled;
  return true;
}

bool JsonLinesAnalytics::SetUserProperty(const std::string& name, const std::string& value) {
  userProperties.emplace_back(name, value);
  return true;
}

bool JsonLinesAnalytics::SetUserId(const std::string& id) {
  userId = id;
  return true;
}

std::string JsonLinesAnalytics::ToJsonLine(const AnalyticsEvent& event) {
  nlohmann::ordered_json params = nlohmann::ordered_json::object();
  for (const auto& p : event.parameters) {
    if (const auto* i = std::get_if<std::int64_t>(&p.value)) params[p.name] = *i;
    else params[p.name] = std::get<std::string>(p.value);
  }
  nlohmann::ordered_json line;
  line["time"] = event.time;
  line["event"] = event.name;
  line["params"] = std::move(params);
  return line.dump();
}

void JsonLinesAnalytics::LogEvent(const AnalyticsEvent& event) {
  events.push_back(event);
  if (file_.empty()) return;
  if (!out_.is_open()) out_.open(file_, std::ios::app | std::ios::binary);
  if (!out_) {
    if (!warned_) eng::LogWarning("Analytics: cannot write ", file_.string(), "; events kept in memory only");
    warned_ = true;
    return;
  }
  out_ << ToJsonLine(event) << '\n';
  out_.flush();
}
