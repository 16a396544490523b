#include "tools/LevelStoreServer.h"

#include <unistd.h>

#include <chrono>
#include <fstream>
#include <sstream>
#include <system_error>

#include <httplib.h>
#include <nlohmann/json.hpp>

#include "engine/Log.h"

namespace {

constexpr std::size_t kMaxUpload = 4u * 1024u * 1024u;

// Same time for every wrong token of a given length.
bool SameSecret(const std::string& a, const std::string& b) {
  if (a.size() != b.size()) return false;
  unsigned char diff = 0;
  for (std::size_t i = 0; i < a.size(); ++i) diff |= static_cast<unsigned char>(a[i] ^ b[i]);
  return diff == 0;
}

std::string ErrorJson(const std::string& summary) {
  nlohmann::json j;
  j["error_summary"] = summary;
  return j.dump();
}

// The stored name named by an argument header {"path": "/Level_3.json", ...}; empty if none.
std::string NameFromArg(const std::string& arg) {
  auto j = nlohmann::json::parse(arg, nullptr, false);
  if (j.is_discarded() || !j.is_object() || !j.contains("path") || !j["path"].is_string()) return {};
  std::string path = j["path"].get<std::string>();
  if (path.empty() || path.front() != '/') return {};
  std::string name = path.substr(1);
  return LevelStoreServer::IsStoredName(name) ? name : std::string();
}

bool WriteAtomically(const std::filesystem::path& file, const std::string& bytes) {
  std::filesystem::path tmp = file;
  tmp += ".upload";
  {
    std::ofstream out(tmp, std::ios::binary | std::ios::trunc);
    out << bytes;
    if (!out.flush()) return false;
  }
  std::error_code ec;
  std::filesystem::rename(tmp, file, ec);
  return !ec;
}

}  // namespace

bool LevelStoreServer::IsStoredName(const std::string& name) {
  if (name.size() < 6 || name.size() > 64 || !name.ends_with(".json")) return false;
  const std::string stem = name.substr(0, name.size() - 5);
  for (char c : stem) {
    const bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '-';
    if (!ok) return false;
  }
  return true;
}

LevelStoreServer::LevelStoreServer(Options options)
    : options_(std::move(options)), server_(std::make_unique<httplib::Server>()) {
  server_->set_payload_max_length(kMaxUpload);
  // One request per connection: a client's idle kept-alive connection would hold Stop() up.
  server_->set_keep_alive_max_count(1);
  Routes();
}

LevelStoreServer::~LevelStoreServer() { Stop(); }

void LevelStoreServer::Routes() {
  auto handle = [this](bool upload) {
    return [this, upload](const httplib::Request& req, httplib::Response& res) {
      Seen seen;
      seen.method = req.method;
      seen.path = req.path;
      seen.apiArg = req.get_header_value("Dropbox-API-Arg");
      seen.contentType = req.get_header_value("Content-Type");
      seen.authorized = !options_.token.empty() &&
                        SameSecret(req.get_header_value("Authorization"), "Bearer " + options_.token);

      Answer a{200, {}, "application/json"};
      const Mode mode = mode_.load();
      if (mode == Mode::Slow) {
        const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(slowMs_.load());
        while (!stopping_ && std::chrono::steady_clock::now() < until)
          std::this_thread::sleep_for(std::chrono::milliseconds(10));
      }
      const std::string name = NameFromArg(seen.apiArg);
      if (mode == Mode::Unauthorized || !seen.authorized) {
        a = {401, ErrorJson("invalid_access_token/"), "application/json"};
      } else if (mode == Mode::Conflict) {
        a = {409, ErrorJson("path/not_found/"), "application/json"};
      } else if (mode == Mode::ServerError) {
        a = {500, ErrorJson("internal_error/"), "application/json"};
      } else if (name.empty()) {
        a = {400, ErrorJson("bad Dropbox-API-Arg"), "application/json"};
      } else if (upload) {
        if (!WriteAtomically(options_.dir / name, req.body)) {
          a = {500, ErrorJson("write_failed/"), "application/json"};
        } else {
          nlohmann::json j;
          j["name"] = name;
          j["path_display"] = "/" + name;
          j["size"] = req.body.size();
          a = {200, j.dump(), "application/json"};
        }
      } else if (mode == Mode::BrokenBody) {
        a = {200, "{\"limitMove\": 20, \"starsScore\": [1, 2", "application/octet-stream"};
      } else {
        std::ifstream in(options_.dir / name, std::ios::binary);
        if (!in) {
          a = {409, ErrorJson("path/not_found/"), "application/json"};
        } else {
          std::stringstream s;
          s << in.rdbuf();
          a = {200, s.str(), "application/octet-stream"};
          nlohmann::json result;
          result["name"] = name;
          res.set_header("Dropbox-API-Result", result.dump());
        }
      }
      res.status = a.status;
      res.set_content(a.body, a.contentType.c_str());
      seen.status = a.status;
      // The token is never written out, only whether it matched.
      eng::LogDebug("LevelStoreServer: ", seen.method, " ", seen.path, " ", name.empty() ? "-" : name, " -> ",
                    a.status);
      std::lock_guard lock(mutex_);
      seen_.push_back(std::move(seen));
    };
  };
  server_->Post("/2/files/download", handle(false));
  server_->Get("/2/files/download", handle(false));
  server_->Post("/2/files/upload", handle(true));
}

bool LevelStoreServer::Start() {
  stopping_ = false;
  if (options_.token.empty()) {
    eng::LogWarning("LevelStoreServer: no token given");
    return false;
  }
  if (options_.port == 0) {
    port_ = server_->bind_to_any_port("127.0.0.1");
  } else {
    port_ = server_->bind_to_port("127.0.0.1", options_.port) ? options_.port : -1;
  }
  if (port_ <= 0) {
    eng::LogWarning("LevelStoreServer: cannot bind 127.0.0.1:", options_.port);
    return false;
  }
  thread_ = std::thread([this] { server_->listen_after_bind(); });
  // A stop before the accept loop runs would be lost.
  while (!server_->is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  return true;
}

bool LevelStoreServer::Run() {
  if (!Start()) return false;
  while (!stopping_) std::this_thread::sleep_for(std::chrono::milliseconds(50));
  Stop();
  return true;
}

void LevelStoreServer::Stop() {
  stopping_ = true;
  if (server_) server_->stop();
  if (thread_.joinable()) thread_.join();
}

std::vector<LevelStoreServer::Seen> LevelStoreServer::requests() const {
  std::lock_guard lock(mutex_);
  return seen_;
}

int LevelStoreServer::requestCount() const {
  std::lock_guard lock(mutex_);
  return static_cast<int>(seen_.size());
}
