/*
 * Drops lines below a minimum level and hands the rest to the installed sink, or to standard error
 * when none is set. The level is atomic and read before locking, so a dropped line takes no lock.
 */
#include "engine/Log.h"

#include <atomic>
#include <cstdio>
#include <mutex>

namespace eng {

namespace {

std::recursive_mutex g_logMutex;  // a sink may log itself
std::function<void(LogLevel, const std::string&)> g_sink;
std::atomic<int> g_minimum{static_cast<int>(LogLevel::Info)};

const char* Tag(LogLevel level) {
  switch (level) {
    case LogLevel::Debug: return "debug";
    case LogLevel::Info: return "info";
    case LogLevel::Warning: return "warning";
    case LogLevel::Error: return "error";
  }
  return "?";
}

}  // namespace

void SetLogSink(std::function<void(LogLevel, const std::string&)> sink) {
  std::lock_guard lock(g_logMutex);
  // Under the lock, so a sink is not swapped while another thread is inside it.
  g_sink = std::move(sink);
}

void SetLogLevel(LogLevel minimum) { g_minimum = static_cast<int>(minimum); }

LogLevel CurrentLogLevel() { return static_cast<LogLevel>(g_minimum.load()); }
// Needs LogLevel in rising severity: at minimum Warning (2), Info (1) fails and Error (3) passes.
bool LogEnabled(LogLevel level) { return static_cast<int>(level) >= g_minimum.load(); }

void LogLine(LogLevel level, const std::string& line) {
  if (!LogEnabled(level)) return;
  std::lock_guard lock(g_logMutex);
  if (g_sink) {
    g_sink(level, line);
    return;
  }
  std::fprintf(stderr, "[%s] %s\n", Tag(level), line.c_str());
}

}  // namespace eng
