// The level store stand-in decides on requests from anyone on the machine: whatever comes in, it
// answers with a status it means, lets nothing in without the token, and stores only files of
// level names inside its folder.
//   input: method, path, authorization, argument header, content type and a mode byte, one per
//   line, then the body
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <set>
#include <string>

#include "engine/Log.h"
#include "tools/LevelStoreServer.h"

namespace {

std::string NextLine(std::string_view& in) {
  const auto end = in.find('\n');
  std::string line(in.substr(0, end));
  in = end == std::string_view::npos ? std::string_view() : in.substr(end + 1);
  return line;
}

std::filesystem::path StoreDir() {
  // Memory-backed where it exists: every stored upload is synced to disk.
  std::string tmpl = (std::filesystem::is_directory("/dev/shm") ? "/dev/shm" : "/tmp") + std::string("/fuzz-store-XXXXXX");
  return ::mkdtemp(tmpl.data());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const std::filesystem::path dir = [] {
    eng::SetLogSink([](eng::LogLevel, const std::string&) {});
    return StoreDir();
  }();
  static LevelStoreServer server({dir, "tok"});
  static int runs = 0;
  std::string_view in(reinterpret_cast<const char*>(data), size);
  LevelStoreServer::Request req;
  req.method = NextLine(in);
  req.path = NextLine(in);
  req.authorization = NextLine(in);
  req.apiArg = NextLine(in);
  req.contentType = NextLine(in);
  const std::string mode = NextLine(in);
  const std::string body(in);
  const int m = mode.empty() ? 0 : static_cast<unsigned char>(mode[0]) % 8;
  server.SetMode(m < 6 ? static_cast<LevelStoreServer::Mode>(m) : LevelStoreServer::Mode::Normal);
  const auto read = static_cast<LevelStoreServer::BodyRead>(m == 6 ? 1 : m == 7 ? 2 : 0);

  const auto screened = server.Screen(req);
  const LevelStoreServer::Answer a = server.Respond(req, body, read);
  static const std::set<int> meant{200, 400, 401, 404, 405, 409, 413, 500};
  if (!meant.count(a.status)) std::abort();
  if (screened && screened->status != a.status) std::abort();  // a refusal from the headers stands
  if (req.authorization != "Bearer tok" && a.status != 401) std::abort();
  if (a.status == 200 && !a.resultHeader.empty() && a.body.empty() && req.path != "/2/files/download") std::abort();

  // Every so often: only level names were stored, all inside the folder; then start afresh.
  if (++runs % 500 == 0) {
    for (const auto& e : std::filesystem::directory_iterator(dir)) {
      if (!LevelStoreServer::IsStoredName(e.path().filename().string())) std::abort();
      std::filesystem::remove(e.path());
    }
  }
  return 0;
}
