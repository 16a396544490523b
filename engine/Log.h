#pragma once
// Developer log. Lines go to standard error (or a test's sink); they are never shown to players.
#include <functional>
#include <sstream>
#include <string>

namespace eng {

enum class LogLevel { Debug, Info, Warning, Error };

// Replaces where log lines go (tests capture them); an empty function restores standard error.
void SetLogSink(std::function<void(LogLevel, const std::string&)> sink);
void SetLogLevel(LogLevel minimum);
LogLevel CurrentLogLevel();
void LogLine(LogLevel level, const std::string& line);
// Whether a line of this level is written: the line is not even formatted otherwise.
bool LogEnabled(LogLevel level);

namespace detail {
template <class... A>
std::string Concat(const A&... a) {
  std::ostringstream s;
  (s << ... << a);
  return s.str();
}
}  // namespace detail

template <class... A> void Log(const A&... a) {
  if (LogEnabled(LogLevel::Info)) LogLine(LogLevel::Info, detail::Concat(a...));
}
template <class... A> void LogDebug(const A&... a) {
  if (LogEnabled(LogLevel::Debug)) LogLine(LogLevel::Debug, detail::Concat(a...));
}
template <class... A> void LogWarning(const A&... a) {
  if (LogEnabled(LogLevel::Warning)) LogLine(LogLevel::Warning, detail::Concat(a...));
}
template <class... A> void LogError(const A&... a) {
  if (LogEnabled(LogLevel::Error)) LogLine(LogLevel::Error, detail::Concat(a...));
}

}  // namespace eng
