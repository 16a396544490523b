#include "tools/LevelStoreServer.h"

#include <dirent.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <charconv>
#include <chrono>
#include <condition_variable>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>
#include <system_error>

#include <httplib.h>
#include <nlohmann/json.hpp>

#include "engine/Files.h"
#include "engine/Log.h"

namespace {

using Clock = std::chrono::steady_clock;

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

// Every upload writes a temporary file of its own, created exclusively (so never through a name
// planted beforehand, a symbolic link included), then renames it over the stored name: readers
// and concurrent uploads of the same name only ever see a whole file.
bool WriteAtomically(const std::filesystem::path& file, const std::string& bytes) {
  std::string pattern = (file.parent_path() / ("." + file.filename().string() + ".upload.XXXXXX")).string();
  const int fd = ::mkstemp(pattern.data());
  if (fd < 0) return false;
  bool ok = eng::WriteAll(fd, bytes) && ::fchmod(fd, 0644) == 0 && ::fsync(fd) == 0;
  ok = ::close(fd) == 0 && ok;
  if (ok) ok = ::rename(pattern.c_str(), file.c_str()) == 0;
  if (!ok) ::unlink(pattern.c_str());
  return ok;
}

// Reads a request's body through httplib's reader, giving up at `cap` bytes whatever the transfer
// encoding (httplib itself caps only bodies with a length).
LevelStoreServer::BodyRead ReadCapped(const httplib::Request& req, const httplib::ContentReader& reader,
                                      std::size_t cap, std::string& out) {
  using Body = LevelStoreServer::BodyRead;
  if (req.has_header("Content-Length")) {
    const std::string text = req.get_header_value("Content-Length");
    std::uint64_t length = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), length);
    if (ec != std::errc() || end != text.data() + text.size()) return Body::Broken;
    if (length > cap) return Body::TooLarge;
  }
  bool over = false;
  const bool whole = reader([&](const char* data, std::size_t length) {
    if (out.size() + length > cap) {
      over = true;
      return false;
    }
    out.append(data, length);
    return true;
  });
  return over ? Body::TooLarge : whole ? Body::Whole : Body::Broken;
}

}  // namespace

// A fixed number of workers; when all are busy and the backlog is full, the accepting thread
// waits (the listen queue holds the rest) instead of starting more threads.
class LevelStoreServer::WorkerPool : public httplib::TaskQueue {
 public:
  WorkerPool(int workers, std::size_t backlog) : backlog_(backlog) {
    for (int i = 0; i < std::max(1, workers); ++i) threads_.emplace_back([this] { Work(); });
  }
  ~WorkerPool() override { shutdown(); }

  void enqueue(std::function<void()> fn) override {
    std::unique_lock lock(mutex_);
    // Stopping: take it anyway, so the accepted socket is still closed by its task.
    notFull_.wait(lock, [&] { return jobs_.size() < backlog_ || stopping_; });
    jobs_.push_back(std::move(fn));
    notEmpty_.notify_one();
  }

  void shutdown() override {
    Wake();
    for (auto& t : threads_)
      if (t.joinable()) t.join();
  }

  // Lets a waiting enqueue through and the workers finish what is queued.
  void Wake() {
    std::lock_guard lock(mutex_);
    stopping_ = true;
    notFull_.notify_all();
    notEmpty_.notify_all();
  }

 private:
  void Work() {
    for (;;) {
      std::function<void()> job;
      {
        std::unique_lock lock(mutex_);
        notEmpty_.wait(lock, [&] { return !jobs_.empty() || stopping_; });
        if (jobs_.empty()) return;
        job = std::move(jobs_.front());
        jobs_.pop_front();
        notFull_.notify_one();
      }
      job();
    }
  }

  std::size_t backlog_;
  std::mutex mutex_;
  std::condition_variable notEmpty_, notFull_;
  std::deque<std::function<void()>> jobs_;
  std::vector<std::thread> threads_;
  bool stopping_ = false;
};

bool LevelStoreServer::IsStoredName(const std::string& name) {
  if (name.size() < 6 || name.size() > 64 || !name.ends_with(".json")) return false;
  const std::string stem = name.substr(0, name.size() - 5);
  for (char c : stem) {
    const bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '-';
    if (!ok) return false;
  }
  return true;
}

int LevelStoreServer::ParsePort(const std::string& text) {
  if (text.empty() || text.size() > 5) return -1;
  int port = -1;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), port);
  if (ec != std::errc() || end != text.data() + text.size() || port < 0 || port > 65535) return -1;
  return port;
}

LevelStoreServer::LevelStoreServer(Options options)
    : options_(std::move(options)), server_(std::make_unique<httplib::Server>()) {
  server_->set_payload_max_length(options_.maxBody);
  // One request per connection: a client's idle kept-alive connection would hold Stop() up.
  server_->set_keep_alive_max_count(1);
  // Each read and write waits at most this long; the connection deadline bounds the whole.
  server_->set_read_timeout(5, 0);
  server_->set_write_timeout(5, 0);
  server_->new_task_queue = [this] {
    return new WorkerPool(options_.workers, static_cast<std::size_t>(std::max(1, options_.workers)) * 4);
  };
  Routes();
}

LevelStoreServer::~LevelStoreServer() { Stop(); }

void LevelStoreServer::Record(Seen seen) {
  std::lock_guard lock(mutex_);
  ++seenCount_;
  seen_.push_back(std::move(seen));
  while (seen_.size() > std::max<std::size_t>(1, options_.keptRequests)) seen_.pop_front();
}

std::optional<LevelStoreServer::Answer> LevelStoreServer::Screen(const Request& req) const {
  const Mode mode = mode_.load();
  const bool authorized = !options_.token.empty() && SameSecret(req.authorization, "Bearer " + options_.token);
  if (mode == Mode::Unauthorized || !authorized) return Answer{401, ErrorJson("invalid_access_token/"), "application/json", {}};
  if (mode == Mode::Conflict) return Answer{409, ErrorJson("path/not_found/"), "application/json", {}};
  if (mode == Mode::ServerError) return Answer{500, ErrorJson("internal_error/"), "application/json", {}};
  if (NameFromArg(req.apiArg).empty()) return Answer{400, ErrorJson("bad Dropbox-API-Arg"), "application/json", {}};
  return std::nullopt;
}

LevelStoreServer::Answer LevelStoreServer::Respond(const Request& req, const std::string& body, BodyRead read) const {
  if (auto refused = Screen(req)) return *refused;
  const std::string name = NameFromArg(req.apiArg);
  if (read != BodyRead::Whole) {
    const bool large = read == BodyRead::TooLarge;
    return {large ? 413 : 400, ErrorJson(large ? "payload_too_large/" : "bad_body/"), "application/json", {}};
  }
  if (req.path == "/2/files/upload") {
    if (req.method != "POST") return {405, ErrorJson("method_not_allowed/"), "application/json", {}};
    if (!WriteAtomically(options_.dir / name, body)) return {500, ErrorJson("write_failed/"), "application/json", {}};
    nlohmann::json j;
    j["name"] = name;
    j["path_display"] = "/" + name;
    j["size"] = body.size();
    return {200, j.dump(), "application/json", {}};
  }
  if (req.path != "/2/files/download") return {404, ErrorJson("not_found/"), "application/json", {}};
  if (mode_.load() == Mode::BrokenBody) return {200, "{\"limitMove\": 20, \"starsScore\": [1, 2", "application/octet-stream", {}};
  std::ifstream in(options_.dir / name, std::ios::binary);
  if (!in) return {409, ErrorJson("path/not_found/"), "application/json", {}};
  std::stringstream s;
  s << in.rdbuf();
  nlohmann::json result;
  result["name"] = name;
  return {200, s.str(), "application/octet-stream", result.dump()};
}

void LevelStoreServer::Routes() {
  auto requestOf = [](const httplib::Request& req) {
    return Request{req.method, req.path, req.get_header_value("Authorization"), req.get_header_value("Dropbox-API-Arg"),
                   req.get_header_value("Content-Type")};
  };
  auto send = [this](const Request& req, const Answer& a, httplib::Response& res) {
    res.status = a.status;
    res.set_content(a.body, a.contentType.c_str());
    if (!a.resultHeader.empty()) res.set_header("Dropbox-API-Result", a.resultHeader);
    const std::string name = NameFromArg(req.apiArg);
    // The token is never written out, only whether it matched.
    eng::LogDebug("LevelStoreServer: ", req.method, " ", req.path, " ", name.empty() ? "-" : name, " -> ", a.status);
    Seen seen{req.method, req.path, req.apiArg, req.contentType,
              !options_.token.empty() && SameSecret(req.authorization, "Bearer " + options_.token), a.status};
    Record(std::move(seen));
  };

  // Runs once the headers are in and before any body is read: a request that will be refused
  // is answered without reading what it sends.
  server_->set_pre_routing_handler([this, requestOf, send](const httplib::Request& httpReq, httplib::Response& res) {
    if (mode_.load() == Mode::Slow) {
      const auto until = Clock::now() + std::chrono::milliseconds(slowMs_.load());
      while (!stopping_ && Clock::now() < until) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    const Request req = requestOf(httpReq);
    if (auto refused = Screen(req)) {
      send(req, *refused, res);
      return httplib::Server::HandlerResponse::Handled;
    }
    return httplib::Server::HandlerResponse::Unhandled;
  });

  auto plain = [this, requestOf, send](const httplib::Request& httpReq, httplib::Response& res) {
    const Request req = requestOf(httpReq);
    send(req, Respond(req, httpReq.body, BodyRead::Whole), res);
  };
  // A body is read only through this reader, so its cap holds for chunked bodies too.
  auto withBody = [this, requestOf, send](const httplib::Request& httpReq, httplib::Response& res,
                                          const httplib::ContentReader& reader) {
    const Request req = requestOf(httpReq);
    std::string body;
    const BodyRead read = ReadCapped(httpReq, reader, options_.maxBody, body);
    send(req, Respond(req, body, read), res);
  };
  server_->Get("/2/files/download", plain);
  server_->Post("/2/files/download", withBody);
  server_->Post("/2/files/download", plain);
  server_->Post("/2/files/upload", withBody);
  server_->Post("/2/files/upload", plain);
}

namespace {

// The sockets of this process whose local port is `port`, with whether each listens.
template <class F>
void ForEachSocketOnPort(int port, F&& f) {
  DIR* fds = ::opendir("/proc/self/fd");
  if (!fds) return;
  while (dirent* e = ::readdir(fds)) {
    int fd = -1;
    const std::string_view n = e->d_name;
    if (std::from_chars(n.data(), n.data() + n.size(), fd).ec != std::errc() || fd < 0) continue;
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISSOCK(st.st_mode)) continue;
    sockaddr_in local{};
    socklen_t len = sizeof local;
    if (::getsockname(fd, reinterpret_cast<sockaddr*>(&local), &len) != 0 || local.sin_family != AF_INET ||
        ntohs(local.sin_port) != port)
      continue;
    int listening = 0;
    socklen_t optLen = sizeof listening;
    if (::getsockopt(fd, SOL_SOCKET, SO_ACCEPTCONN, &listening, &optLen) != 0) continue;
    f(fd, st.st_ino, listening != 0);
  }
  ::closedir(fds);
}

}  // namespace

void LevelStoreServer::WatchConnections() {
  // Connections to this server are the sockets of this process whose local port is ours and
  // that do not listen; each is known by its inode, so a reused descriptor starts afresh.
  std::map<ino_t, Clock::time_point> born;
  const auto deadline = std::chrono::duration_cast<Clock::duration>(
      std::chrono::duration<double>(std::max(0.05, options_.connectionSeconds)));
  for (;;) {
    const bool stopping = stopping_.load();
    const auto now = Clock::now();
    std::map<ino_t, Clock::time_point> alive;
    ForEachSocketOnPort(port_, [&](int fd, ino_t inode, bool listening) {
      if (listening) return;
      const auto it = born.find(inode);
      const auto since = it == born.end() ? now : it->second;
      alive[inode] = since;
      // Its worker sees the end of the stream at once and closes the connection.
      if (stopping || now - since > deadline) ::shutdown(fd, SHUT_RDWR);
    });
    born.swap(alive);
    // Only once the workers are gone: until then a connection accepted late still needs cutting.
    if (watchDone_) return;
    std::this_thread::sleep_for(std::chrono::milliseconds(stopping ? 5 : 50));
  }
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
  // The HTTP library listens with a queue of 5: a burst of clients (uploads in parallel) would
  // overflow it and have their connections reset, so the queue is widened on the bound socket.
  ForEachSocketOnPort(port_, [](int fd, ino_t, bool listening) {
    if (listening) ::listen(fd, SOMAXCONN);
  });
  thread_ = std::thread([this] { server_->listen_after_bind(); });
  // A stop before the accept loop runs would be lost.
  while (!server_->is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  watchDone_ = false;
  watcher_ = std::thread([this] { WatchConnections(); });
  return true;
}

bool LevelStoreServer::Run() {
  if (!thread_.joinable() && !Start()) return false;
  while (!stopping_) std::this_thread::sleep_for(std::chrono::milliseconds(50));
  Stop();
  return true;
}

void LevelStoreServer::Stop() {
  // The watcher cuts every open connection from now on, so the workers finish whatever the
  // clients do; the accept loop then ends and its pool is joined.
  stopping_ = true;
  if (server_) server_->stop();
  if (thread_.joinable()) thread_.join();
  watchDone_ = true;
  if (watcher_.joinable()) watcher_.join();
}

std::vector<LevelStoreServer::Seen> LevelStoreServer::requests() const {
  std::lock_guard lock(mutex_);
  return {seen_.begin(), seen_.end()};
}

int LevelStoreServer::requestCount() const {
  std::lock_guard lock(mutex_);
  return seenCount_;
}
