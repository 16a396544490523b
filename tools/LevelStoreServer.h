#pragma once
// A local stand-in of the online file store of level files, for tests and level designers. It
// serves and stores files of one folder under the two content requests the game and the editor
// send ("/2/files/download", "/2/files/upload"), checks the bearer token and the argument header,
// and can be told to misbehave (refuse, fail, answer slowly, answer a broken body).
// Binds to 127.0.0.1 only. It holds up under abuse: the token is checked before any body is read,
// bodies are capped however they are sent, a fixed number of workers answers, every connection
// has a deadline (so clients that trickle bytes cannot hold the workers), and the request log
// keeps only the latest requests.
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace httplib {
class Server;
}

class LevelStoreServer {
 public:
  enum class Mode {
    Normal,
    Unauthorized,  // every request: 401
    Conflict,      // every request: 409 (as for a missing file)
    ServerError,   // every request: 500
    Slow,          // waits slowSeconds, then answers normally
    BrokenBody,    // downloads answer 200 with a body that is not JSON
  };

  struct Options {
    std::filesystem::path dir;  // the stored files
    std::string token;          // the bearer token to accept (must not be empty)
    int port = 0;               // 0: any free port
    int workers = 16;                          // connections answered at once
    double connectionSeconds = 30;             // a connection is cut after this long, whatever it does
    std::size_t maxBody = 4u * 1024u * 1024u;  // larger bodies are refused (413), chunked or not
    std::size_t keptRequests = 1000;           // the request log keeps this many of the latest
  };

  explicit LevelStoreServer(Options options);
  ~LevelStoreServer();
  LevelStoreServer(const LevelStoreServer&) = delete;
  LevelStoreServer& operator=(const LevelStoreServer&) = delete;

  // Starts answering on a thread; false if the port could not be bound.
  bool Start();
  void Stop();
  // Answers until RequestStop() (the command-line program), starting first unless started;
  // false if it could not start.
  bool Run();
  void RequestStop() { stopping_ = true; }  // safe in a signal handler

  int port() const { return port_; }
  std::string url() const { return "http://127.0.0.1:" + std::to_string(port_); }

  void SetMode(Mode mode) { mode_ = mode; }
  void SetSlowSeconds(double s) { slowMs_ = static_cast<int>(s * 1000); }

  // What came in (tests): the latest keptRequests requests, oldest first; the count is of all.
  struct Seen {
    std::string method;
    std::string path;
    std::string apiArg;       // Dropbox-API-Arg header
    std::string contentType;
    bool authorized = false;  // the token matched
    int status = 0;           // what was answered
  };
  std::vector<Seen> requests() const;
  int requestCount() const;

  // A request as the store decides on it, and its answer: the whole decision, without the network
  // (the handlers call it; the fuzz target drives it directly).
  struct Request {
    std::string method, path, authorization, apiArg, contentType;
  };
  struct Answer {
    int status = 0;
    std::string body;
    std::string contentType;
    std::string resultHeader;  // Dropbox-API-Result of a download, empty if none
  };
  enum class BodyRead { Whole, TooLarge, Broken };
  // From the headers alone: the refusal of a request that is not let in, or nullopt.
  std::optional<Answer> Screen(const Request& request) const;
  // The answer once the body is read (`read` says whether it could be, whole and within the cap).
  Answer Respond(const Request& request, const std::string& body, BodyRead read) const;

  // Whether a stored name is acceptable: "Level_12.json" and the like, never a path.
  static bool IsStoredName(const std::string& name);
  // A port number as given on a command line: digits only, 0 (any free port) to 65535; -1 if not.
  static int ParsePort(const std::string& text);

 private:
  class WorkerPool;
  void Routes();
  void Record(Seen seen);
  // Cuts the connections to this server that are older than their deadline (all of them while
  // stopping); runs on its own thread.
  void WatchConnections();

  Options options_;
  std::unique_ptr<httplib::Server> server_;
  std::thread thread_;
  int port_ = 0;
  std::atomic<Mode> mode_{Mode::Normal};
  std::atomic<int> slowMs_{2000};
  std::atomic<bool> stopping_{false};
  std::atomic<bool> watchDone_{false};
  std::thread watcher_;
  mutable std::mutex mutex_;
  std::deque<Seen> seen_;
  int seenCount_ = 0;
};
