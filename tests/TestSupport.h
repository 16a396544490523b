#pragma once
// Small helpers shared by the test programs: a temporary folder, whole-file reads and writes, a
// capture of the developer log, and runs of the headless runner.
#include <stdio.h>
#include <stdlib.h>

#include <algorithm>
#include <array>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "engine/Log.h"

namespace test {

// A fresh folder under /tmp, removed with everything in it at the end of the scope.
struct TempDir {
  std::filesystem::path path;
  explicit TempDir(const std::string& tag = "test") {
    std::string tmpl = "/tmp/burstwood-" + tag + "-XXXXXX";
    path = ::mkdtemp(tmpl.data());
  }
  ~TempDir() {
    std::error_code ec;
    std::filesystem::remove_all(path, ec);
  }
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
};

inline std::string ReadFile(const std::filesystem::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// Writes the whole file, creating its folder if needed.
inline void WriteFile(const std::filesystem::path& p, const std::string& text) {
  if (p.has_parent_path()) std::filesystem::create_directories(p.parent_path());
  std::ofstream(p, std::ios::binary) << text;
}

// The log's level for the scope; the one before comes back at its end, so a quiet test does not
// silence the tests that run after it in the same process.
struct ScopedLogLevel {
  eng::LogLevel before = eng::CurrentLogLevel();
  explicit ScopedLogLevel(eng::LogLevel level) { eng::SetLogLevel(level); }
  ~ScopedLogLevel() { eng::SetLogLevel(before); }
  ScopedLogLevel(const ScopedLogLevel&) = delete;
  ScopedLogLevel& operator=(const ScopedLogLevel&) = delete;
};

// Collects the log lines of `keepFrom` and above. While it lives the log lets through what it
// would by default (information and up), or less when `keepFrom` asks for less, whatever an
// earlier test left set.
struct LogCapture {
  std::vector<std::string> lines;
  ScopedLogLevel level;
  explicit LogCapture(eng::LogLevel keepFrom = eng::LogLevel::Debug)
      : level(std::max(keepFrom, eng::LogLevel::Info)) {
    eng::SetLogSink([this, keepFrom](eng::LogLevel lv, const std::string& line) {
      if (lv >= keepFrom) lines.push_back(line);
    });
  }
  ~LogCapture() { eng::SetLogSink({}); }
  LogCapture(const LogCapture&) = delete;
  LogCapture& operator=(const LogCapture&) = delete;
  bool Contains(const std::string& part) const {
    for (auto& l : lines)
      if (l.find(part) != std::string::npos) return true;
    return false;
  }
};

// The same, with debug lines let through while it lives.
struct VerboseLogCapture : LogCapture {
  ScopedLogLevel verbose{eng::LogLevel::Debug};
};

// What a shell command writes to its standard output ("" when it cannot start).
inline std::string CommandOutput(const std::string& cmd) {
  std::unique_ptr<FILE, int (*)(FILE*)> p(popen(cmd.c_str(), "r"), pclose);
  std::string out;
  if (!p) return out;
  std::array<char, 4096> buf{};
  while (std::size_t n = fread(buf.data(), 1, buf.size(), p.get())) out.append(buf.data(), n);
  return out;
}

#ifdef BURSTWOOD_BIN_DIR
inline bool HaveRunner() { return std::filesystem::exists(std::string(BURSTWOOD_BIN_DIR) + "/burstwood-run"); }

// The standard output of this build's burstwood-run with `args` ("" when it cannot start).
// `env` (e.g. "NAME=value ") goes before the command.
inline std::string RunRunner(const std::string& args, const std::string& env = "") {
  return CommandOutput(env + std::string(BURSTWOOD_BIN_DIR) + "/burstwood-run " + args + " 2>/dev/null");
}
#endif

}  // namespace test
