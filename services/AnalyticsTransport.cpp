#include "services/AnalyticsTransport.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <fstream>
#include <sstream>

#include <nlohmann/json.hpp>

#include "engine/Files.h"
#include "engine/Log.h"

namespace {

// Where the file's last complete line ends (0: none); the size when it ends with a line end.
off_t EndOfLastLine(int fd) {
  const off_t size = ::lseek(fd, 0, SEEK_END);
  if (size <= 0) return 0;
  char buf[4096];
  for (off_t end = size; end > 0;) {
    const off_t start = end > static_cast<off_t>(sizeof buf) ? end - static_cast<off_t>(sizeof buf) : 0;
    const ssize_t n = ::pread(fd, buf, static_cast<std::size_t>(end - start), start);
    if (n <= 0) return size;  // unreadable: leave the file as it is
    for (ssize_t i = n - 1; i >= 0; --i)
      if (buf[i] == '\n') return start + i + 1;
    end = start;
  }
  return 0;
}

}  // namespace

JsonLinesAnalytics::JsonLinesAnalytics(std::filesystem::path dataDir) {
  if (!dataDir.empty()) file_ = dataDir / kFileName;
}

JsonLinesAnalytics::~JsonLinesAnalytics() {
  if (fd_ >= 0) ::close(fd_);
}

bool JsonLinesAnalytics::Open() {
  if (fd_ >= 0) return true;
  const int fd = ::open(file_.c_str(), O_RDWR | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
  if (fd < 0) return false;
  // A file from an older build may be readable by others; it holds the player's play.
  ::fchmod(fd, 0600);
  // A torn last line would run into the next event: cut it off.
  const off_t size = ::lseek(fd, 0, SEEK_END);
  if (const off_t keep = EndOfLastLine(fd); keep < size) {
    if (::ftruncate(fd, keep) == 0)
      eng::LogWarning("Analytics: an unfinished last line of ", kFileName, " was dropped");
  }
  fd_ = fd;
  return true;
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
  // One write of the whole line, so no event is ever half in the file but by a crash.
  if (!Open() || !eng::WriteAll(fd_, ToJsonLine(event) + '\n')) {
    if (!warned_)
      eng::LogWarning("Analytics: cannot write ", kFileName, " in the data folder; events kept in memory only");
    warned_ = true;
  }
}

std::vector<AnalyticsEvent> JsonLinesAnalytics::ReadFile(const std::filesystem::path& file, int* skipped) {
  std::vector<AnalyticsEvent> out;
  int dropped = 0;
  std::ifstream in(file, std::ios::binary);
  std::stringstream whole;
  whole << in.rdbuf();
  const std::string text = whole.str();
  std::size_t at = 0;
  for (int lineNo = 1; at < text.size(); ++lineNo) {
    const std::size_t end = text.find('\n', at);
    if (end == std::string::npos) {
      ++dropped;  // torn: the game stopped while writing it
      break;
    }
    const std::string line = text.substr(at, end - at);
    at = end + 1;
    // Ordered: the parameters come back in the order they were sent.
    const nlohmann::ordered_json j = nlohmann::ordered_json::parse(line, nullptr, false);
    const bool ok = j.is_object() && j.contains("time") && j["time"].is_number() && j.contains("event") &&
                    j["event"].is_string() && j.contains("params") && j["params"].is_object();
    if (!ok) {
      eng::LogWarning("Analytics: line ", lineNo, " of ", kFileName, " is not an event; skipped");
      ++dropped;
      continue;
    }
    AnalyticsEvent e;
    e.time = j["time"].get<double>();
    e.name = j["event"].get<std::string>();
    const auto& params = j["params"];
    for (auto it = params.begin(); it != params.end(); ++it) {
      if (it->is_number_integer()) e.parameters.push_back({it.key(), it->get<std::int64_t>()});
      else if (it->is_string()) e.parameters.push_back({it.key(), it->get<std::string>()});
    }
    out.push_back(std::move(e));
  }
  if (skipped) *skipped = dropped;
  return out;
}
