/*
 * Runs eng::WebClient over real loopback sockets and checks what its callbacks receive. Most tests
 * start a server on its own thread, queue requests through Send, and let WaitAll or Poll run the
 * callbacks on the test's thread. Each callback adds to a call count and usually copies its result
 * into an Outcome, which the assertions read afterwards. One server keeps the raw request bytes
 * for checks on header order, the other answers by route with fixed replies.
 */
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>
#include <httplib.h>

#include "TestSupport.h"
#include "engine/CurlLibrary.h"
#include "engine/Web.h"

namespace {

// Answers one request with a fixed reply and keeps the raw bytes it received (header order is
// lost by ordinary servers, which index headers by name).
class RawCaptureServer {
 public:
  RawCaptureServer() {
    fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // Port 0 lets the kernel pick a free port; getsockname then reads back the one it chose.
    addr.sin_port = 0;
    ::bind(fd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
    ::listen(fd_, 4);
    socklen_t len = sizeof addr;
    ::getsockname(fd_, reinterpret_cast<sockaddr*>(&addr), &len);
    port_ = ntohs(addr.sin_port);
    // Started last, because Serve uses fd_. A client may connect before accept runs, since the
    // listen queue holds the connection until then.
    thread_ = std::thread([this] { Serve(); });
  }
  // On Linux, shutdown wakes an accept that is still blocked when no client ever came, so the join
  // can return.
  ~RawCaptureServer() {
    ::shutdown(fd_, SHUT_RDWR);
    ::close(fd_);
    thread_.join();
  }
  int port() const { return port_; }
  // Joining first means request_ is read only after Serve has finished writing it, so no lock is
  // needed. The call blocks until a client has been served, so use it after the exchange.
  std::string request() {
    thread_.join();
    // An empty thread keeps thread_ joinable. Without it the join in the destructor, or in a
    // second request() call, would throw std::system_error.
    thread_ = std::thread([] {});
    return request_;
  }

 private:
  void Serve() {
    int c = ::accept(fd_, nullptr, nullptr);
    if (c < 0) return;
    char buf[4096];
    // TCP may deliver the headers in several pieces. Searching the whole text gathered so far also
    // finds a blank line that is split between two reads. A request body is not waited for.
    while (request_.find("\r\n\r\n") == std::string::npos) {
      ssize_t n = ::recv(c, buf, sizeof buf, 0);
      if (n <= 0) break;
      request_.append(buf, static_cast<std::size_t>(n));
    }
    const std::string reply = "HTTP/1.1 200 OK\r\nContent-Length: 5\r\nConnection: close\r\n\r\nhello";
    ::send(c, reply.data(), reply.size(), MSG_NOSIGNAL);
    ::close(c);
  }
  int fd_ = -1;
  int port_ = 0;
  std::thread thread_;
  std::string request_;
};

// Listens for as long as the object lives. The port is bound on the constructing thread, so url()
// is usable once the constructor returns.
class HttpServer {
 public:
  HttpServer() {
    server.Get("/ok", [](const httplib::Request&, httplib::Response& res) { res.set_content("fine", "text/plain"); });
    server.Get("/conflict", [](const httplib::Request&, httplib::Response& res) {
      res.status = 409;
      res.set_content("{\"error\":\"path/not_found\"}", "application/json");
    });
    server.Get("/slow", [](const httplib::Request&, httplib::Response& res) {
      // Five times the 0.3 s limit of the time-out test. The handler sleeps on even when its
      // client has given up.
      std::this_thread::sleep_for(std::chrono::milliseconds(1500));
      res.set_content("late", "text/plain");
    });
    server.Get("/big", [](const httplib::Request&, httplib::Response& res) {
      // 4000 bytes lies between the limits of 1000 and 5000 that the size test sets.
      res.set_content(std::string(4000, 'x'), "text/plain");
    });
    server.Post("/echo", [](const httplib::Request& req, httplib::Response& res) {
      res.set_content(req.method + ":" + req.body, "text/plain");
    });
    port = server.bind_to_any_port("127.0.0.1");
    thread = std::thread([this] { server.listen_after_bind(); });
    // stop() before the accept loop runs would be lost and the join would hang.
    while (!server.is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  ~HttpServer() {
    // Makes listen_after_bind return; the join would otherwise wait forever.
    server.stop();
    thread.join();
  }
  std::string url(const std::string& path) const { return "http://127.0.0.1:" + std::to_string(port) + path; }
  httplib::Server server;
  int port = 0;
  std::thread thread;
};

// The defaults, 15 seconds and 8 MiB, are far above what the quick routes need, so a limit is only
// met by a test that passes its own.
eng::WebRequest Req(std::string url, double timeout = 15, std::size_t maxBody = 8 * 1024 * 1024) {
  eng::WebRequest r;
  r.url = std::move(url);
  r.timeoutSeconds = timeout;
  r.maxBodyBytes = maxBody;
  return r;
}

// The count tells a callback that never ran from one that ran twice, which the result alone could
// not show.
struct Outcome {
  int calls = 0;
  eng::WebResult result;
};

// The callback holds out by reference, so out must stay alive until the callback has run or the
// request is cancelled. The returned id is what Cancel takes.
eng::WebRequestId SendTo(eng::WebClient& web, eng::WebRequest req, Outcome& out) {
  return web.Send(std::move(req), [&out](const eng::WebResult& r) {
    ++out.calls;
    out.result = r;
  });
}

}  // namespace

TEST(WebClient, AllowedUrls) {
  struct Case {
    const char* url;
    bool allowed;
  };
  const Case cases[] = {
      {"https://content.example.com/2/files/download", true},
      {"HTTPS://Example.com", true},
      {"https://[2001:db8::1]:8443/x", true},
      {"http://127.0.0.1:8080/2/files/download", true},
      {"http://localhost/x", true},
      {"http://LocalHost:99", true},
      {"http://[::1]:8080/x", true},
      {"http://example.com/x", false},
      {"http://127.0.0.1.example.com/x", false},
      {"http://localhost.example.com/", false},
      {"http://127.0.0.1@example.com/", false},
      {"http://user@127.0.0.1/", false},
      {"http://[::1].example.com/", false},
      {"http://10.0.0.1/", false},
      {"ftp://127.0.0.1/x", false},
      {"file:///etc/passwd", false},
      {"https://", false},
      {"https://host with space/", false},
      {"https://host/\r\nX-Injected: 1", false},
      {"127.0.0.1/x", false},
      {"", false},
  };
  for (const auto& c : cases) EXPECT_EQ(eng::WebClient::IsAllowedUrl(c.url), c.allowed) << c.url;
}

TEST(WebClient, SendsHeadersInTheGivenOrder) {
  RawCaptureServer raw;
  eng::WebClient web;
  eng::WebRequest req;
  req.url = "http://127.0.0.1:" + std::to_string(raw.port()) + "/2/files/download";
  req.headers = {{"Authorization", "Bearer abc"},
                 {"Content-Type", "text/plain; charset=utf-8"},
                 {"Dropbox-API-Arg", "{\"path\":\"/Level_3.json\"}"}};
  Outcome out;
  SendTo(web, req, out);
  ASSERT_TRUE(web.WaitAll(10));
  EXPECT_EQ(out.calls, 1);
  EXPECT_TRUE(out.result.ok()) << out.result.error;
  EXPECT_EQ(out.result.status, 200);
  EXPECT_EQ(out.result.body, "hello");
  const std::string got = raw.request();
  // rfind with position 0 can only match at the very start, so this tests that the request begins
  // with this line.
  EXPECT_EQ(got.rfind("GET /2/files/download HTTP/1.1\r\n", 0), 0u) << got;
  // The line breaks on both sides tie the match to one whole header line, name and value.
  const auto a = got.find("\r\nAuthorization: Bearer abc\r\n");
  const auto b = got.find("\r\nContent-Type: text/plain; charset=utf-8\r\n");
  const auto c = got.find("\r\nDropbox-API-Arg: {\"path\":\"/Level_3.json\"}\r\n");
  // npos is the largest value of its type, so a missing last header would pass the order checks
  // below; presence has to be asserted first.
  ASSERT_NE(a, std::string::npos) << got;
  ASSERT_NE(b, std::string::npos) << got;
  ASSERT_NE(c, std::string::npos) << got;
  EXPECT_LT(a, b);
  EXPECT_LT(b, c);
}

TEST(WebClient, StatusBodyAndErrorAreKeptApart) {
  HttpServer http;
  eng::WebClient web;
  Outcome ok, conflict, missing;
  SendTo(web, Req(http.url("/ok")), ok);
  SendTo(web, Req(http.url("/conflict")), conflict);
  // No route matches, so the server itself answers 404.
  SendTo(web, Req(http.url("/nothing-here")), missing);
  ASSERT_TRUE(web.WaitAll(10));

  EXPECT_EQ(ok.calls, 1);
  EXPECT_TRUE(ok.result.ok());
  EXPECT_EQ(ok.result.body, "fine");

  EXPECT_EQ(conflict.calls, 1);
  EXPECT_FALSE(conflict.result.ok());
  EXPECT_EQ(conflict.result.status, 409);
  EXPECT_TRUE(conflict.result.error.empty()) << "a refusal of the server is not a transport error";
  EXPECT_EQ(conflict.result.body, "{\"error\":\"path/not_found\"}");

  EXPECT_EQ(missing.calls, 1);
  EXPECT_EQ(missing.result.status, 404);
  EXPECT_FALSE(missing.result.ok());
}

TEST(WebClient, PostCarriesItsBody) {
  HttpServer http;
  eng::WebClient web;
  Outcome out;
  eng::WebRequest req = Req(http.url("/echo"));
  req.method = "POST";
  req.body = "level bytes";
  SendTo(web, req, out);
  ASSERT_TRUE(web.WaitAll(10));
  EXPECT_EQ(out.result.body, "POST:level bytes");
}

TEST(WebClient, TimeOutIsATransportError) {
  HttpServer http;
  eng::WebClient web;
  Outcome out;
  SendTo(web, Req(http.url("/slow"), 0.3), out);
  ASSERT_TRUE(web.WaitAll(10));
  EXPECT_EQ(out.calls, 1);
  EXPECT_FALSE(out.result.ok());
  // The test depends on the word "time-out" in the message, so rewording the error means changing
  // this too.
  EXPECT_NE(out.result.error.find("time-out"), std::string::npos) << out.result.error;
  EXPECT_TRUE(out.result.body.empty());
}

// The same 4000-byte answer is fetched under two limits. At 1000 it fails with an empty body
// rather than the first 1000 bytes; at 5000 it arrives whole.
TEST(WebClient, AnswerLargerThanTheLimitFails) {
  HttpServer http;
  eng::WebClient web;
  Outcome small, big;
  SendTo(web, Req(http.url("/big"), 15, 1000), small);
  SendTo(web, Req(http.url("/big"), 15, 5000), big);
  ASSERT_TRUE(web.WaitAll(10));
  EXPECT_FALSE(small.result.ok());
  EXPECT_FALSE(small.result.error.empty());
  EXPECT_TRUE(small.result.body.empty());
  EXPECT_TRUE(big.result.ok());
  EXPECT_EQ(big.result.body.size(), 4000u);
}

TEST(WebClient, RefusedConnectionIsATransportError) {
  int port = 0;
  {
    HttpServer gone;  // take a free port, then close it
    // The destructor closes the listener at the end of this block, so a later connect finds nobody
    // there. Status 0 below means that no HTTP answer came.
    port = gone.port;
  }
  eng::WebClient web;
  Outcome out;
  SendTo(web, Req("http://127.0.0.1:" + std::to_string(port) + "/x"), out);
  ASSERT_TRUE(web.WaitAll(10));
  EXPECT_EQ(out.calls, 1);
  EXPECT_EQ(out.result.status, 0);
  EXPECT_FALSE(out.result.error.empty());
}

// Uses Poll instead of WaitAll so that the state between queuing and delivery can be seen: one
// request pending, no call yet. The second Poll shows that the failure is not delivered again.
TEST(WebClient, PlainHttpToARemoteHostIsRefusedWithoutSending) {
  eng::WebClient web;
  Outcome out;
  SendTo(web, Req("http://example.com/2/files/download"), out);
  EXPECT_EQ(out.calls, 0) << "done runs from Poll, never inside Send";
  EXPECT_EQ(web.PendingCount(), 1);
  web.Poll();
  EXPECT_EQ(out.calls, 1);
  EXPECT_EQ(out.result.status, 0);
  EXPECT_FALSE(out.result.error.empty());
  web.Poll();
  EXPECT_EQ(out.calls, 1);
  EXPECT_EQ(web.PendingCount(), 0);
}

// Covers two stages of cancelling: a is a request to a slow route, b was refused at once and only
// waits for delivery. The third request shows that the others still complete.
TEST(WebClient, CancelledRequestNeverCallsBack) {
  HttpServer http;
  eng::WebClient web;
  Outcome slow, refused, kept;
  auto a = SendTo(web, Req(http.url("/slow")), slow);
  auto b = SendTo(web, Req("http://example.com/"), refused);
  SendTo(web, Req(http.url("/ok")), kept);
  web.Cancel(a);
  web.Cancel(b);
  ASSERT_TRUE(web.WaitAll(10));
  EXPECT_EQ(slow.calls, 0);
  EXPECT_EQ(refused.calls, 0);
  EXPECT_EQ(kept.calls, 1);
}

// WaitAll must also wait for a request queued by a callback that it runs itself, otherwise second
// would still be at zero calls.
TEST(WebClient, ACallbackMaySendAnotherRequest) {
  HttpServer http;
  eng::WebClient web;
  Outcome second;
  int firstCalls = 0;
  web.Send(Req(http.url("/ok")), [&](const eng::WebResult&) {
    ++firstCalls;
    SendTo(web, Req(http.url("/conflict")), second);
  });
  ASSERT_TRUE(web.WaitAll(10));
  EXPECT_EQ(firstCalls, 1);
  EXPECT_EQ(second.calls, 1);
  EXPECT_EQ(second.result.status, 409);
}

TEST(WebClient, HeaderWithALineBreakIsDropped) {
  RawCaptureServer raw;
  eng::WebClient web;
  eng::WebRequest req;
  req.url = "http://127.0.0.1:" + std::to_string(raw.port()) + "/";
  // Sent as it stands, the second value would end its own line and put X-Injected on a new one.
  // The good header must still arrive, so the request as a whole goes out.
  req.headers = {{"X-Good", "1"}, {"X-Bad", "a\r\nX-Injected: 1"}};
  Outcome out;
  SendTo(web, req, out);
  ASSERT_TRUE(web.WaitAll(10));
  const std::string got = raw.request();
  EXPECT_NE(got.find("X-Good: 1"), std::string::npos);
  EXPECT_EQ(got.find("X-Injected"), std::string::npos);
}

TEST(WebClient, ACallbackMayCancelAnotherFinishedRequest) {
  eng::WebClient web;
  Outcome second;
  // Captured by reference because the id is not known until the second Send returns. That is early
  // enough, as callbacks run only from Poll.
  eng::WebRequestId secondId = 0;
  int firstCalls = 0;
  // Both are refused, so both finish in the same Poll; the first cancels the second.
  web.Send(Req("http://example.com/a"), [&](const eng::WebResult&) {
    ++firstCalls;
    web.Cancel(secondId);
  });
  secondId = SendTo(web, Req("http://example.com/b"), second);
  web.Poll();
  // A second round would bring out a cancelled result that had merely been put off.
  web.Poll();
  EXPECT_EQ(firstCalls, 1);
  EXPECT_EQ(second.calls, 0);
  EXPECT_EQ(web.PendingCount(), 0);
}

TEST(WebClient, WithoutLibcurlEveryRequestFailsWithTheReasonAndALogLine) {
  const eng::CurlLibrary missing("libburstwood-no-such-curl.so.4");
  ASSERT_FALSE(missing.ok());
  EXPECT_NE(missing.error().find("libburstwood-no-such-curl.so.4"), std::string::npos) << missing.error();

  // Set up before the client and its requests, so that warnings from either are caught.
  test::LogCapture log(eng::LogLevel::Warning);
  eng::WebClient web(missing);
  Outcome first, second, refused;
  // The query is there for the log check at the end: host and path must show up, the token must
  // not.
  SendTo(web, Req("http://127.0.0.1:9/state?token=secret"), first);
  SendTo(web, Req("https://example.com/b"), second);
  // Fails for its address, not for the absent library, which shows the order of the two checks.
  SendTo(web, Req("http://example.com/c"), refused);
  EXPECT_EQ(first.calls, 0) << "done runs from Poll, never inside Send";
  ASSERT_TRUE(web.WaitAll(1));
  for (const Outcome* o : {&first, &second}) {
    EXPECT_EQ(o->calls, 1);
    EXPECT_EQ(o->result.status, 0);
    EXPECT_NE(o->result.error.find("libburstwood-no-such-curl.so.4"), std::string::npos) << o->result.error;
  }
  EXPECT_NE(refused.result.error.find("refused address"), std::string::npos) << "the address is checked first";
  EXPECT_TRUE(log.Contains("127.0.0.1:9/state")) << "the failure is logged with the address";
  EXPECT_FALSE(log.Contains("secret")) << "without its query";
}
