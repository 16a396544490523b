#pragma once
// Where analytics events go. The local transport appends each event as one JSON line to
// "analytics.jsonl" in the data folder and keeps it in memory (tests read `events`).
#include <cstdint>
#include <filesystem>
#include <string>
#include <variant>
#include <vector>

struct AnalyticsParam {
  std::string name;
  std::variant<std::int64_t, std::string> value;
  bool operator==(const AnalyticsParam&) const = default;
};

struct AnalyticsEvent {
  std::string name;
  std::vector<AnalyticsParam> parameters;  // in the order sent
  double time = 0;                         // UTC seconds
};

class AnalyticsTransport {
 public:
  virtual ~AnalyticsTransport() = default;
  // Each returns false when the service refused it.
  virtual bool SetAnalyticsCollectionEnabled(bool enabled) = 0;
  virtual bool SetUserProperty(const std::string& name, const std::string& value) = 0;
  virtual bool SetUserId(const std::string& id) = 0;
  virtual void LogEvent(const AnalyticsEvent& event) = 0;
};

// The file is the player's own (created 0600) and holds only complete lines: each event is
// one write of one line, and a line torn by a crash is cut off before the next event is added.
class JsonLinesAnalytics : public AnalyticsTransport {
 public:
  static constexpr const char* kFileName = "analytics.jsonl";
  explicit JsonLinesAnalytics(std::filesystem::path dataDir);  // empty: memory only
  ~JsonLinesAnalytics() override;
  JsonLinesAnalytics(const JsonLinesAnalytics&) = delete;
  JsonLinesAnalytics& operator=(const JsonLinesAnalytics&) = delete;

  bool SetAnalyticsCollectionEnabled(bool enabled) override;
  bool SetUserProperty(const std::string& name, const std::string& value) override;
  bool SetUserId(const std::string& id) override;
  void LogEvent(const AnalyticsEvent& event) override;

  std::vector<AnalyticsEvent> events;
  bool collectionEnabled = false;
  std::string userId;
  std::vector<std::pair<std::string, std::string>> userProperties;
  const std::filesystem::path& file() const { return file_; }

  // One line of the file for an event (ordered parameters).
  static std::string ToJsonLine(const AnalyticsEvent& event);
  // The events of a file written by this transport, in order. A last line without its end (the
  // game stopped while writing it) is skipped quietly; any other line that is not an event is
  // skipped with a log line. `skipped` (if given) counts both.
  static std::vector<AnalyticsEvent> ReadFile(const std::filesystem::path& file, int* skipped = nullptr);

 private:
  bool Open();
  std::filesystem::path file_;
  int fd_ = -1;
  bool warned_ = false;
};
