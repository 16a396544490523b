#include "ui/UiTrace.h"

namespace {
// Per thread, like the world: a test that runs several games never mixes their traces.
thread_local std::function<void(const std::string&)> traceSink;
}  // namespace

void SetUiTraceSink(std::function<void(const std::string&)> sink) { traceSink = std::move(sink); }
bool UiTraceEnabled() { return static_cast<bool>(traceSink); }
void UiTraceLine(const std::string& line) {
  if (traceSink) traceSink(line);
}
