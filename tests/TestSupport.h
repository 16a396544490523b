#pragma once
// Small helpers shared by the test programs: a temporary folder, whole-file reads and writes, a
// capture of the developer log, and runs of the headless runner.
#include <stdio.h>
#include <stdlib.h>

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

// Collects the log lines of `keepFrom` and above that the log's level lets through.
struct LogCapture {
  std::vector<std::string> lines;
  explicit LogCapture(eng::LogLevel keepFrom = eng::LogLevel::Debug) {
    eng::SetLogSink([this, keepFrom](eng::LogLevel level, const std::string& line) {
      if (level >= keepFrom) lines.push_back(line);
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
  VerboseLogCapture() { eng::SetLogLevel(eng::LogLevel::Debug); }
  ~VerboseLogCapture() { eng::SetLogLevel(eng::LogLevel::Info); }
};

#ifdef BURSTWOOD_BIN_DIR
inline bool HaveRunner() { return std::filesystem::exists(std::string(BURSTWOOD_BIN_DIR) + "/burstwood-run"); }

// The standard output of this build's burstwood-run with `args` ("" when it cannot start).
inline std::string RunRunner(const std::string& args) {
  const std::string cmd = std::string(BURSTWOOD_BIN_DIR) + "/burstwood-run " + args + " 2>/dev/null";
  std::unique_ptr<FILE, int (*)(FILE*)> p(popen(cmd.c_str(), "r"), pclose);
  std::string out;
  if (!p) return out;
  std::array<char, 4096> buf{};
  while (std::size_t n = fread(buf.data(), 1, buf.size(), p.get())) out.append(buf.data(), n);
  return out;
}
#endif

}  // namespace test
