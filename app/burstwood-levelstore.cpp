// Local stand-in of the online level store, for level designers:
//   burstwood-levelstore --dir DIR --port P --token T
// The token may also come from BURSTWOOD_LEVEL_STORE_TOKEN, which keeps it out of the process list.
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <string>

#include "tools/LevelStoreServer.h"

namespace {

LevelStoreServer* g_server = nullptr;

void OnSignal(int) {
  if (g_server) g_server->RequestStop();
}

int Usage() {
  std::cerr << "usage: burstwood-levelstore --dir DIR --port P --token T\n";
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  LevelStoreServer::Options options;
  if (const char* t = std::getenv("BURSTWOOD_LEVEL_STORE_TOKEN")) options.token = t;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    if (i + 1 >= argc) return Usage();
    const std::string v = argv[++i];
    if (a == "--dir") options.dir = v;
    else if (a == "--port") {
      options.port = LevelStoreServer::ParsePort(v);
      if (options.port < 0) {
        std::cerr << "burstwood-levelstore: --port wants a number from 0 to 65535, not '" << v << "'\n";
        return 2;
      }
    }
    else if (a == "--token") options.token = v;
    else return Usage();
  }
  if (options.dir.empty() || options.token.empty()) return Usage();
  std::error_code ec;
  if (!std::filesystem::is_directory(options.dir, ec)) {
    std::cerr << options.dir.string() << " is not a folder\n";
    return 2;
  }
  LevelStoreServer server(options);
  g_server = &server;
  std::signal(SIGINT, OnSignal);
  std::signal(SIGTERM, OnSignal);
  if (!server.Start()) return 1;
  std::cout << "level store on " << server.url() << ", serving " << options.dir.string() << " (Ctrl-C stops)"
            << std::endl;
  const bool ok = server.Run();
  g_server = nullptr;
  return ok ? 0 : 1;
}
