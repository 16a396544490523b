#pragma once
// Web requests over libcurl's multi interface, polled on the main thread by the world each frame.
// TLS verification stays on; plain http is refused unless the host is a loopback address.
// Headers are sent in the order given. The result keeps the HTTP status, the body and a transport
// error apart.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace eng {

struct WebRequest {
  std::string method = "GET";
  std::string url;
  std::vector<std::pair<std::string, std::string>> headers;  // in this order
  std::string body;
  double timeoutSeconds = 15;
  double connectTimeoutSeconds = 5;
  std::size_t maxBodyBytes = 8 * 1024 * 1024;  // larger answers fail
};

struct WebResult {
  long status = 0;        // HTTP status; 0 when nothing came back
  std::string body;
  std::string error;      // transport error (refused, time-out, TLS...); empty if none
  bool ok() const { return error.empty() && status >= 200 && status < 300; }
};

using WebRequestId = std::uint64_t;

class CurlLibrary;

class WebClient {
 public:
  WebClient();  // the process's libcurl, opened with the first request
  explicit WebClient(const CurlLibrary& library);  // tests: a given (or missing) libcurl
  ~WebClient();
  WebClient(const WebClient&) = delete;
  WebClient& operator=(const WebClient&) = delete;

  // Starts a request; `done` runs on the main thread from Poll(), exactly once (also when the
  // URL is refused: then on the next Poll()).
  WebRequestId Send(WebRequest request, std::function<void(const WebResult&)> done);
  void Cancel(WebRequestId id);  // `done` never runs
  void Poll();                   // called by the world every frame
  int PendingCount() const;
  // Tests and tools: polls until nothing is pending or the time is up; false on time-out.
  bool WaitAll(double timeoutSeconds);
  // Whether a URL may be requested: https, or http on a loopback host.
  static bool IsAllowedUrl(const std::string& url);

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace eng
