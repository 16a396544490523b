#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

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
  web.Send(req, [&](const eng::WebResult& r) { out = r; });
  web.WaitAll(10);
  return out;
}

}  // namespace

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
  std::ofstream(dir.path.parent_path() / "outside.json") << "secret";
  LevelStoreServer server({dir.path, "tok"});
  ASSERT_TRUE(server.Start());
  struct Case {
    const char* what;
    const char* token;
    const char* arg;
    long status;
  };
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
  server.SetMode(LevelStoreServer::Mode::BrokenBody);
  auto broken = Call(url, "GET", "tok", arg);
  EXPECT_EQ(broken.status, 200);
  EXPECT_NE(broken.body, R"({"starsScore":[1,2,3]})");
  server.SetMode(LevelStoreServer::Mode::Slow);
  server.SetSlowSeconds(0.2);
  auto slow = Call(url, "GET", "tok", arg);
  EXPECT_EQ(slow.status, 200);
  EXPECT_EQ(slow.body, R"({"starsScore":[1,2,3]})");
}

TEST(LevelStoreServer, StoredNames) {
  EXPECT_TRUE(LevelStoreServer::IsStoredName("Level_12.json"));
  EXPECT_TRUE(LevelStoreServer::IsStoredName("my-level.json"));
  for (const char* bad : {"", ".json", "../x.json", "a/b.json", "Level_1", "Level 1.json", "Level_1.json.bak", "..json"})
    EXPECT_FALSE(LevelStoreServer::IsStoredName(bad)) << bad;
}

TEST(LevelStoreServer, NeedsAToken) {
  StoreDir dir;
  LevelStoreServer server({dir.path, ""});
  EXPECT_FALSE(server.Start());
}
