/*
 * Checks where a setting's value comes from: a JSON file in a data folder, an environment variable
 * that wins over the file, and Set, which wins over the environment. Tests that read values
 * prepare the folder, the file and the variables first and only then construct Settings on that
 * folder. The helpers undo their changes in their destructors, so the tests do not see each
 * other's state. Other cases cover files that are refused and secrets that must stay out of the
 * log.
 */
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/Log.h"
#include "engine/Settings.h"
#include "TestSupport.h"

namespace fs = std::filesystem;

namespace {

using LogCapture = test::VerboseLogCapture;

struct DataDir {
  fs::path path;
  DataDir() {
    // mkdtemp rewrites the X characters in place, so the template has to be a writable array and
    // not a string literal.
    char tmpl[] = "/tmp/burstwood-settings-XXXXXX";
    path = ::mkdtemp(tmpl);
  }
  ~DataDir() {
    // The error_code overload keeps a failed removal from throwing out of a destructor.
    std::error_code ec;
    fs::remove_all(path, ec);
  }
  // The temporary stream is closed at the end of the statement, so a Settings built on the next
  // line reads the full text. A second call replaces the file.
  void WriteSettings(const std::string& text) const { std::ofstream(path / "settings.json") << text; }
};

// Environment variables are shared by the whole process, so the destructor unsets the name to keep
// the value from reaching later tests.
struct EnvVar {
  std::string name;
  EnvVar(std::string n, const std::string& value) : name(std::move(n)) { ::setenv(name.c_str(), value.c_str(), 1); }
  ~EnvVar() { ::unsetenv(name.c_str()); }
};

}  // namespace

TEST(Settings, ReadsTheFileOfTheDataFolder) {
  DataDir dir;
  dir.WriteSettings(R"({"level_store_url": "https://store.example", "support_email": "help@example.com"})");
  eng::Settings s(dir.path);
  EXPECT_EQ(s.Get("level_store_url").value_or("-"), "https://store.example");
  EXPECT_EQ(s.GetOr("support_email", "-"), "help@example.com");
  EXPECT_FALSE(s.Get("level_store_token").has_value());
  EXPECT_EQ(s.GetOr("level_store_token", "none"), "none");
}

TEST(Settings, EnvironmentWinsOverTheFile) {
  DataDir dir;
  dir.WriteSettings(R"({"level_store_url": "https://file.example"})");
  EnvVar url("BURSTWOOD_LEVEL_STORE_URL", "http://127.0.0.1:9999");
  // The file has no token, so this also shows a variable supplying a key by itself.
  EnvVar token("BURSTWOOD_LEVEL_STORE_TOKEN", "tok-from-env");
  eng::Settings s(dir.path);
  EXPECT_EQ(s.Get("level_store_url").value_or("-"), "http://127.0.0.1:9999");
  EXPECT_EQ(s.Get("level_store_token").value_or("-"), "tok-from-env");
}

TEST(Settings, SetOverridesForTestsAndTools) {
  DataDir dir;
  EnvVar url("BURSTWOOD_LEVEL_STORE_URL", "https://env.example");
  eng::Settings s(dir.path);
  s.Set("level_store_url", "http://127.0.0.1:1");
  EXPECT_EQ(s.Get("level_store_url").value_or("-"), "http://127.0.0.1:1");
}

TEST(Settings, MalformedFileIsIgnoredAsAWhole) {
  // In the first case the URL itself is fine; the number beside it is enough to refuse the whole
  // file.
  const std::vector<std::string> cases = {
      R"({"level_store_url": "https://a", "retries": 3})",
      R"(["level_store_url"])",
      R"({"level_store_url": "https://a")",
      "not json",
      // Well-formed but over the size cap: refused before it is read.
      R"({"level_store_url": "https://a", "pad": ")" + std::string(eng::Settings::kMaxFileBytes, 'x') + "\"}",
  };
  for (const auto& text : cases) {
    SCOPED_TRACE(text.substr(0, 60));
    DataDir dir;
    dir.WriteSettings(text);
    LogCapture log;
    eng::Settings s(dir.path);
    EXPECT_FALSE(s.Get("level_store_url").has_value());
    EXPECT_TRUE(log.Contains("settings.json"));
  }
}

TEST(Settings, SecretValuesNeverReachTheLog) {
  DataDir dir;
  // The number under "bad" makes the file malformed, which gives the loader a reason to log while
  // a secret is in its input.
  dir.WriteSettings(R"({"level_store_token": "file-secret-123", "bad": 1})");
  EnvVar token("BURSTWOOD_LEVEL_STORE_TOKEN", "env-secret-456");
  LogCapture log;
  eng::Settings s(dir.path);
  dir.WriteSettings(R"({"level_store_token": "file-secret-789"})");
  eng::Settings s2(dir.path);
  EXPECT_EQ(s2.Get("level_store_token").value_or("-"), "env-secret-456");
  for (const auto& l : log.lines) {
    EXPECT_EQ(l.find("secret-123"), std::string::npos) << l;
    EXPECT_EQ(l.find("secret-456"), std::string::npos) << l;
    EXPECT_EQ(l.find("secret-789"), std::string::npos) << l;
  }
}

TEST(Settings, EnvNameAndSecretKeys) {
  EXPECT_EQ(eng::Settings::EnvName("level_store_url"), "BURSTWOOD_LEVEL_STORE_URL");
  EXPECT_EQ(eng::Settings::EnvName("level_store_token"), "BURSTWOOD_LEVEL_STORE_TOKEN");
  // Letters are upper-cased, and both the dot and the dash become underscores.
  EXPECT_EQ(eng::Settings::EnvName("ads.banner-id"), "BURSTWOOD_ADS_BANNER_ID");
  struct Case {
    const char* key;
    bool secret;
  };
  // "keyboard_layout" contains "key" without being secret, so a plain substring search would be
  // too broad.
  const Case cases[] = {
      {"level_store_token", true}, {"analytics_api_key", true}, {"store_password", true},
      {"client_secret", true},     {"level_store_url", false},  {"support_email", false},
      {"keyboard_layout", false},
  };
  for (const auto& c : cases) EXPECT_EQ(eng::Settings::IsSecret(c.key), c.secret) << c.key;
}

TEST(Settings, NoFileNoSettings) {
  DataDir dir;
  eng::Settings s(dir.path / "missing");
  EXPECT_FALSE(s.Get("level_store_url").has_value());
}
