/*
 * Runs the level store server in-process on a temporary folder and checks what it answers and what
 * it leaves on disk. Well-formed requests go through Call, which blocks until the answer is in;
 * RawClient writes bytes straight to a socket for half-sent or chunked requests, and Tricklers
 * keeps many such sockets busy from a background thread. The last tests, built only when
 * BURSTWOOD_BIN_DIR is defined, start the real program as a child process and judge it by its exit
 * status.
 */
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "engine/Web.h"
#include "tools/LevelStoreServer.h"
#include "TestSupport.h"

namespace fs = std::filesystem;

namespace {

using test::ReadFile;

struct StoreDir : test::TempDir {
  StoreDir() : test::TempDir("store") {}
};

// Sends one request and waits up to 10 seconds for it, so callers can treat the exchange as a
// plain function call. The path travels in the Dropbox-API-Arg header as JSON, and the body holds
// only file content. An empty body changes the content type to text/plain, as for a download.
eng::WebResult Call(const std::string& url, const std::string& method, const std::string& token,
                    const std::string& arg, const std::string& body = "") {
  eng::WebClient web;
  eng::WebRequest req;
  req.method = method;
  req.url = url;
  req.body = body;
  req.headers = {{"Authorization", "Bearer " + token},
                 {"Content-Type", body.empty() ? "text/plain; charset=utf-8" : "application/octet-stream"},
                 {"Dropbox-API-Arg", arg}};
  eng::WebResult out;
  // The callback writes to a local by reference, which works because WaitAll runs before this
  // function returns.
  web.Send(req, [&](const eng::WebResult& r) { out = r; });
  web.WaitAll(10);
  return out;
}

// A raw connection, for what a well-behaved client would never send.
struct RawClient {
  // Stays -1 when the connection fails; the tests that depend on one client assert on it before
  // sending.
  int fd = -1;
  explicit RawClient(int port) {
    fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(static_cast<uint16_t>(port));
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
      ::close(fd);
      fd = -1;
    }
  }
  ~RawClient() {
    if (fd >= 0) ::close(fd);
  }
  // Loops because send() may take only part of the bytes. False means the peer has gone or the
  // socket was never connected.
  bool Send(const std::string& bytes) {
    std::size_t done = 0;
    while (done < bytes.size()) {
      // Without MSG_NOSIGNAL, writing to a connection the server has already cut would raise
      // SIGPIPE and end the whole test process.
      const ssize_t n = ::send(fd, bytes.data() + done, bytes.size() - done, MSG_NOSIGNAL);
      if (n <= 0) return false;
      done += static_cast<std::size_t>(n);
    }
    return true;
  }
  // What the server sends until it closes, or until `seconds` pass without a byte.
  std::string Receive(double seconds) {
    std::string out;
    char buf[4096];
    for (;;) {
      pollfd p{fd, POLLIN, 0};
      // The time-out starts again for each read, so it limits silence and not the total time:
      // Receive(10) waits 10000 ms after the last bytes. A server that keeps the connection open
      // therefore costs the full wait.
      if (::poll(&p, 1, static_cast<int>(seconds * 1000)) <= 0) break;
      const ssize_t n = ::recv(fd, buf, sizeof buf, 0);
      // Zero means the server closed in an orderly way and a negative value means an error; what
      // came before is still returned.
      if (n <= 0) break;
      out.append(buf, static_cast<std::size_t>(n));
    }
    return out;
  }
};

// Ends with the blank line that closes the headers, so the caller goes on with Chunk() pieces and,
// for a complete request, the final "0\r\n\r\n".
std::string UploadHeaders(const std::string& token, const std::string& name) {
  return "POST /2/files/upload HTTP/1.1\r\nHost: 127.0.0.1\r\nAuthorization: Bearer " + token +
         "\r\nDropbox-API-Arg: {\"path\":\"/" + name +
         "\"}\r\nContent-Type: application/octet-stream\r\nTransfer-Encoding: chunked\r\n\r\n";
}

// Chunked encoding gives the size in hexadecimal: 500 bytes of data are preceded by "1f4", 50
// bytes by "32".
std::string Chunk(const std::string& data) {
  char size[32];
  std::snprintf(size, sizeof size, "%zx\r\n", data.size());
  return size + data + "\r\n";
}

// Clients that send a request one byte at a time, each well inside the read time-out, for ever.
struct Tricklers {
  // Held by pointer so that a growing vector moves no RawClient: a copied one would close the same
  // descriptor twice.
  std::vector<std::unique_ptr<RawClient>> clients;
  std::atomic<bool> stop{false};
  std::thread thread;
  Tricklers(int port, int count) {
    for (int i = 0; i < count; ++i) clients.push_back(std::make_unique<RawClient>(port));
    thread = std::thread([this] {
      // The blank line that ends the headers is missing, so the request never becomes complete. At
      // one byte per 100 ms its 4060 bytes last over 400 seconds, far longer than any test here
      // needs.
      const std::string request = "GET /2/files/download HTTP/1.1\r\nHost: 127.0.0.1\r\nX-Padding: " +
                                  std::string(4000, 'a');
      for (std::size_t i = 0; !stop && i < request.size(); ++i) {
        // The result of Send is ignored, because the server is expected to cut these clients; the
        // loop carries on with the others.
        for (auto& c : clients) c->Send(std::string(1, request[i]));
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
      }
    });
  }
  ~Tricklers() {
    // The flag is seen after at most about one 100 ms pause, and the join must come before the
    // members go, since the thread still uses clients.
    stop = true;
    thread.join();
  }
};

const std::string kArg7 = R"({"path":"/Level_7.json"})";

}  // namespace

// Uploads and reads back one file, comparing the bytes on disk as well as the answer. The server's
// own record must list both requests in order, with the argument header kept character for
// character.
TEST(LevelStoreServer, UploadThenDownload) {
  StoreDir dir;
  LevelStoreServer server({dir.path, "tok"});
  ASSERT_TRUE(server.Start());
  const std::string arg =
      R"({"path":"/Level_7.json","mode":"overwrite","autorename":false,"mute":true,"strict_conflict":false})";
  auto up = Call(server.url() + "/2/files/upload", "POST", "tok", arg, "{\"limitMove\":7}");
  EXPECT_EQ(up.status, 200) << up.body;
  EXPECT_EQ(ReadFile(dir.path / "Level_7.json"), "{\"limitMove\":7}");
  auto down = Call(server.url() + "/2/files/download", "GET", "tok", R"({"path":"/Level_7.json"})");
  EXPECT_EQ(down.status, 200);
  EXPECT_EQ(down.body, "{\"limitMove\":7}");
  auto seen = server.requests();
  ASSERT_EQ(seen.size(), 2u);
  EXPECT_EQ(seen[0].contentType, "application/octet-stream");
  EXPECT_EQ(seen[1].apiArg, R"({"path":"/Level_7.json"})");
}

TEST(LevelStoreServer, RefusesWhatItShouldRefuse) {
  StoreDir dir;
  std::ofstream(dir.path / "Level_1.json") << "{}";
  // A real file at the place "/../outside.json" points to, so a server that followed the path
  // would answer 200 and fail the case.
  std::ofstream(dir.path.parent_path() / "outside.json") << "secret";
  LevelStoreServer server({dir.path, "tok"});
  ASSERT_TRUE(server.Start());
  struct Case {
    const char* what;
    const char* token;
    const char* arg;
    long status;
  };
  // The statuses separate three kinds of refusal: 401 for the token, 409 for a well-formed name
  // with no file behind it, and 400 for an argument that is not acceptable at all.
  const Case cases[] = {
      {"good", "tok", R"({"path":"/Level_1.json"})", 200},
      {"wrong token", "nope", R"({"path":"/Level_1.json"})", 401},
      {"empty token", "", R"({"path":"/Level_1.json"})", 401},
      {"missing file", "tok", R"({"path":"/Level_2.json"})", 409},
      {"climbing out", "tok", R"({"path":"/../outside.json"})", 400},
      {"sub folder", "tok", R"({"path":"/a/Level_1.json"})", 400},
      {"no leading slash", "tok", R"({"path":"Level_1.json"})", 400},
      {"not json", "tok", "path=/Level_1.json", 400},
      {"path not a string", "tok", R"({"path":1})", 400},
      {"not a level file name", "tok", R"({"path":"/Level_1.txt"})", 400},
  };
  for (const auto& c : cases) {
    auto r = Call(server.url() + "/2/files/download", "POST", c.token, c.arg);
    EXPECT_EQ(r.status, c.status) << c.what;
  }
}

TEST(LevelStoreServer, CanBeToldToMisbehave) {
  StoreDir dir;
  std::ofstream(dir.path / "Level_1.json") << R"({"starsScore":[1,2,3]})";
  LevelStoreServer server({dir.path, "tok"});
  ASSERT_TRUE(server.Start());
  const std::string url = server.url() + "/2/files/download";
  const std::string arg = R"({"path":"/Level_1.json"})";
  struct Case {
    LevelStoreServer::Mode mode;
    long status;
  };
  for (const Case& c : {Case{LevelStoreServer::Mode::Unauthorized, 401}, Case{LevelStoreServer::Mode::Conflict, 409},
                        Case{LevelStoreServer::Mode::ServerError, 500}}) {
    server.SetMode(c.mode);
    EXPECT_EQ(Call(url, "GET", "tok", arg).status, c.status);
  }
  // The status is still 200 here, so a client can notice the damage only by looking at the body.
  server.SetMode(LevelStoreServer::Mode::BrokenBody);
  auto broken = Call(url, "GET", "tok", arg);
  EXPECT_EQ(broken.status, 200);
  EXPECT_NE(broken.body, R"({"starsScore":[1,2,3]})");
  server.SetMode(LevelStoreServer::Mode::Slow);
  // Keeps the delay far below the 10 seconds Call waits; the answer must arrive late but intact.
  server.SetSlowSeconds(0.2);
  auto slow = Call(url, "GET", "tok", arg);
  EXPECT_EQ(slow.status, 200);
  EXPECT_EQ(slow.body, R"({"starsScore":[1,2,3]})");
}

TEST(LevelStoreServer, StoredNames) {
  EXPECT_TRUE(LevelStoreServer::IsStoredName("Level_12.json"));
  EXPECT_TRUE(LevelStoreServer::IsStoredName("my-level.json"));
  // Between them these cover a missing stem, a leading dot, a slash, a space, no extension, and an
  // extension that is not at the end.
  for (const char* bad : {"", ".json", "../x.json", "a/b.json", "Level_1", "Level 1.json", "Level_1.json.bak", "..json"})
    EXPECT_FALSE(LevelStoreServer::IsStoredName(bad)) << bad;
}

TEST(LevelStoreServer, NeedsAToken) {
  StoreDir dir;
  LevelStoreServer server({dir.path, ""});
  EXPECT_FALSE(server.Start());
}

TEST(LevelStoreServer, RefusesBeforeReadingTheBodyAndCapsChunkedBodies) {
  StoreDir dir;
  LevelStoreServer::Options o{dir.path, "tok"};
  // A small cap, so that a body of 1001 bytes is already one too many.
  o.maxBody = 1000;
  LevelStoreServer server(o);
  ASSERT_TRUE(server.Start());

  // A wrong token is answered as soon as the headers are in, with the body still to come.
  RawClient intruder(server.port());
  ASSERT_GE(intruder.fd, 0);
  // The closing zero-size chunk is never sent. A server that waited for the whole body would leave
  // Receive with nothing to return.
  ASSERT_TRUE(intruder.Send(UploadHeaders("nope", "Level_7.json") + Chunk(std::string(500, 'x'))));
  EXPECT_NE(intruder.Receive(10).find(" 401 "), std::string::npos);
  EXPECT_FALSE(std::filesystem::exists(dir.path / "Level_7.json"));

  struct Case {
    const char* what;
    std::vector<std::string> chunks;
    int status;
  };
  // A chunked request announces no total length, so the cap has to be applied while reading: 30
  // chunks of 50 bytes make 1500, though each one alone is well under 1000.
  const Case cases[] = {
      {"chunked, within the cap", {"{\"limitMove\":", "7}"}, 200},
      {"chunked, over the cap in small chunks", std::vector<std::string>(30, std::string(50, ' ')), 413},
      {"chunked, one chunk over the cap", {std::string(1001, ' ')}, 413},
  };
  for (const Case& c : cases) {
    // Removes the file of the case before, so that its existence afterwards speaks for this case
    // alone.
    std::filesystem::remove(dir.path / "Level_7.json");
    RawClient client(server.port());
    ASSERT_GE(client.fd, 0) << c.what;
    std::string request = UploadHeaders("tok", "Level_7.json");
    for (const auto& chunk : c.chunks) request += Chunk(chunk);
    request += "0\r\n\r\n";
    // The result is not checked, because the server may refuse and close before it has taken all
    // the bytes.
    client.Send(request);
    const std::string answer = client.Receive(10);
    EXPECT_NE(answer.find(" " + std::to_string(c.status) + " "), std::string::npos) << c.what << ": " << answer;
    EXPECT_EQ(std::filesystem::exists(dir.path / "Level_7.json"), c.status == 200) << c.what;
  }
  // With a length given, the cap holds as before.
  auto big = Call(server.url() + "/2/files/upload", "POST", "tok", kArg7, std::string(1001, ' '));
  EXPECT_EQ(big.status, 413);
}

TEST(LevelStoreServer, ConcurrentUploadsOfOneNameLeaveOneWholeFile) {
  StoreDir dir;
  test::TempDir outside("outside");
  LevelStoreServer::Options o{dir.path, "tok"};
  o.workers = 16;
  LevelStoreServer server(o);
  ASSERT_TRUE(server.Start());
  // A name planted where a fixed temporary name would be written must not be written through.
  std::ofstream(outside.path / "victim.txt") << "keep";
  std::filesystem::create_symlink(outside.path / "victim.txt", dir.path / "Level_7.json.upload");

  std::set<std::string> bodies;
  // Pads grow by 3000 characters a step, from 0 to 69000, so the 24 bodies differ in both number
  // and length and a mix of two would match none in the set.
  for (int i = 0; i < 24; ++i) bodies.insert("{\"limitMove\":" + std::to_string(i) + ",\"pad\":\"" + std::string(i * 3000, 'p') + "\"}");
  // From the second round on, the uploads replace a file that already exists.
  for (int round = 0; round < 4; ++round) {
    std::vector<std::thread> uploads;
    std::atomic<int> ok{0};
    for (const auto& body : bodies)
      uploads.emplace_back([&, body] {
        const auto r = Call(server.url() + "/2/files/upload", "POST", "tok", kArg7, body);
        if (r.status == 200) ++ok;
        else ADD_FAILURE() << "status " << r.status << " error " << r.error << " size " << body.size();
      });
    // All uploads must be over before the file is read; whichever finished last is fine, as long
    // as it is whole.
    for (auto& t : uploads) t.join();
    EXPECT_EQ(ok.load(), static_cast<int>(bodies.size()));
    EXPECT_TRUE(bodies.count(ReadFile(dir.path / "Level_7.json"))) << "round " << round << ": a torn or mixed file";
  }
  EXPECT_EQ(ReadFile(outside.path / "victim.txt"), "keep");
  // Only the level and the planted link may remain, which shows that temporary files are gone
  // after use.
  for (const auto& e : std::filesystem::directory_iterator(dir.path)) {
    const std::string name = e.path().filename().string();
    EXPECT_TRUE(name == "Level_7.json" || name == "Level_7.json.upload") << "left behind: " << name;
  }
}

TEST(LevelStoreServer, ClientsThatTrickleCannotStarveTheOthersOrHoldUpTheStop) {
  StoreDir dir;
  std::ofstream(dir.path / "Level_7.json") << "{}";
  LevelStoreServer::Options o{dir.path, "tok"};
  // Eight tricklers on two workers with half a second each need about 2 seconds to clear if they
  // are served in turn, which fits in the 10 seconds Call allows.
  o.workers = 2;
  o.connectionSeconds = 0.5;
  auto server = std::make_unique<LevelStoreServer>(o);
  ASSERT_TRUE(server->Start());
  {
    Tricklers slow(server->port(), 8);
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    // Every worker is taken by a trickler at first; the deadline frees them.
    auto r = Call(server->url() + "/2/files/download", "GET", "tok", kArg7);
    EXPECT_EQ(r.status, 200);
    EXPECT_EQ(r.body, "{}");
    // Stopping cuts whatever is still connected (the test would hang here otherwise).
    Tricklers more(server->port(), 4);
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    // Called while both groups are still connected and sending; they are only stopped at the end
    // of this block.
    server->Stop();
  }
  server.reset();
}

TEST(LevelStoreServer, KeepsOnlyTheLatestRequests) {
  StoreDir dir;
  LevelStoreServer::Options o{dir.path, "tok"};
  o.keptRequests = 5;
  LevelStoreServer server(o);
  ASSERT_TRUE(server.Start());
  // Call waits for each answer, so the order is fixed. None of these files exists, which shows
  // that refused requests are recorded too.
  for (int i = 0; i < 12; ++i)
    Call(server.url() + "/2/files/download", "GET", "tok", R"({"path":"/Level_)" + std::to_string(i) + R"(.json"})");
  const auto seen = server.requests();
  ASSERT_EQ(seen.size(), 5u);
  EXPECT_EQ(server.requestCount(), 12);
  // Twelve requests, 0 to 11, with five kept: 12 - 5 = 7 is the oldest one left, while
  // requestCount still counts all twelve.
  EXPECT_EQ(seen.front().apiArg, R"({"path":"/Level_7.json"})");
  EXPECT_EQ(seen.back().apiArg, R"({"path":"/Level_11.json"})");
}

TEST(LevelStoreServer, PortNumbers) {
  struct Case {
    const char* text;
    int port;
  };
  // 0 is a valid port and -1 marks a refusal. Leading blanks, a plus sign or trailing letters,
  // which atoi would let through, must be refused as well.
  for (const Case& c : {Case{"8080", 8080}, Case{"0", 0}, Case{"65535", 65535}, Case{"abc", -1}, Case{"", -1},
                        Case{"65536", -1}, Case{"-1", -1}, Case{"80x", -1}, Case{" 80", -1}, Case{"+80", -1},
                        Case{"0x50", -1}, Case{"99999999999", -1}})
    EXPECT_EQ(LevelStoreServer::ParsePort(c.text), c.port) << c.text;
}

#ifdef BURSTWOOD_BIN_DIR
namespace {

// Starts burstwood-levelstore with `args`; its pid, and a pipe with its standard output.
pid_t StartStore(const std::vector<std::string>& args, int& out) {
  int fds[2];
  if (::pipe(fds) != 0) return -1;
  const std::string program = std::string(BURSTWOOD_BIN_DIR) + "/burstwood-levelstore";
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::dup2(fds[1], 1);
    ::close(fds[0]);
    // execv wants the program name first and a null pointer last. The pointers refer to strings
    // owned by program and args, which live until the new program takes over; if it cannot be
    // started, the child exits with 127.
    std::vector<char*> argv{const_cast<char*>(program.c_str())};
    for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    ::execv(program.c_str(), argv.data());
    ::_exit(127);
  }
  ::close(fds[1]);
  // The caller owns this read end and must close it. The parent has closed its write end, so
  // reading reaches the end once the child is gone.
  out = fds[0];
  return pid;
}

// The exit status of `pid`, waiting at most `seconds` (then the process is killed, -1).
int WaitExit(pid_t pid, double seconds) {
  const auto until = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
  int status = 0;
  while (std::chrono::steady_clock::now() < until) {
    // WNOHANG lets the loop keep its deadline. A process ended by a signal gives 128, so it cannot
    // be mistaken for a normal exit with 0 or 2.
    if (::waitpid(pid, &status, WNOHANG) == pid) return WIFEXITED(status) ? WEXITSTATUS(status) : 128;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  ::kill(pid, SIGKILL);
  ::waitpid(pid, &status, 0);
  // The killed child has been waited for by now, so no zombie process remains.
  return -1;
}

}  // namespace

TEST(LevelStoreProgram, RefusesAPortThatIsNotANumber) {
  StoreDir dir;
  int out = -1;
  const pid_t pid = StartStore({"--dir", dir.path.string(), "--port", "abc", "--token", "t"}, out);
  ASSERT_GT(pid, 0);
  EXPECT_EQ(WaitExit(pid, 60), 2);
  ::close(out);
}

TEST(LevelStoreProgram, EndsOnSigtermWhateverItsClientsDo) {
  StoreDir dir;
  int out = -1;
  // Port 0 lets the system pick a free one, so the test has to learn the number from the program's
  // first line of output.
  const pid_t pid = StartStore({"--dir", dir.path.string(), "--port", "0", "--token", "t"}, out);
  ASSERT_GT(pid, 0);
  // "level store on http://127.0.0.1:PORT, ..."
  std::string line;
  // Read one byte at a time up to the newline; the loop also ends if the program exits without
  // printing one.
  char c;
  while (line.find('\n') == std::string::npos && ::read(out, &c, 1) == 1) line += c;
  ::close(out);
  const auto colon = line.find("127.0.0.1:");
  ASSERT_NE(colon, std::string::npos) << line;
  const int port = std::atoi(line.c_str() + colon + 10);
  ASSERT_GT(port, 0) << line;
  {
    Tricklers slow(port, 20);
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    ::kill(pid, SIGTERM);
    // Status 0 means the program caught the signal and shut down by itself, with 20 clients still
    // sending; dying from SIGTERM would give 128 and hanging would give -1.
    EXPECT_EQ(WaitExit(pid, 60), 0);
  }
}
#endif
