#pragma once
// A local stand-in of the online file store of level files, for tests and level designers. It
// serves and stores files of one folder under the two content requests the game and the editor
// send ("/2/files/download", "/2/files/upload"), checks the bearer token and the argument header,
// and can be told to misbehave (refuse, fail, answer slowly, answer a broken body).
// Binds to 127.0.0.1 only.
#include <atomic>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <mutex>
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
  };

  explicit LevelStoreServer(Options options);
  ~LevelStoreServer();
  LevelStoreServer(const LevelStoreServer&) = delete;
  LevelStoreServer& operator=(const LevelStoreServer&) = delete;

  // Starts answering on a thread; false if the port could not be bound.
  bool Start();
  void Stop();
  // Answers until RequestStop() (the command-line program); false if it could not start.
  bool Run();
  void RequestStop() { stopping_ = true; }  // safe in a signal handler

  int port() const { return port_; }
  std::string url() const { return "http://127.0.0.1:" + std::to_string(port_); }

  void SetMode(Mode mode) { mode_ = mode; }
  void SetSlowSeconds(double s) { slowMs_ = static_cast<int>(s * 1000); }

  // What came in (tests).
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

  // Whether a stored name is acceptable: "Level_12.json" and the like, never a path.
  static bool IsStoredName(const std::string& name);

 private:
  void Routes();
  struct Answer {
    int status;
    std::string body;
    std::string contentType;
  };

  Options options_;
  std::unique_ptr<httplib::Server> server_;
  std::thread thread_;
  int port_ = 0;
  std::atomic<Mode> mode_{Mode::Normal};
  std::atomic<int> slowMs_{2000};
  std::atomic<bool> stopping_{false};
  mutable std::mutex mutex_;
  std::vector<Seen> seen_;
};
