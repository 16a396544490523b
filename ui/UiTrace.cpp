/*
 * Looks up the trace sink of the current world on each call, so lines follow whichever game is
 * running and are dropped when there is none.
 */
#include "ui/UiTrace.h"

#include "engine/GameLocals.h"
#include "engine/World.h"

namespace {
// One sink per game: a test that runs several games never mixes their traces.
struct TraceSink {
  std::function<void(const std::string&)> write;
};

const std::function<void(const std::string&)>* Sink() {
  const eng::World* w = eng::World::current();
  const TraceSink* sink = w ? w->locals().Find<TraceSink>() : nullptr;
  // An empty function counts as no sink, so installing one turns the trace off.
  return sink && sink->write ? &sink->write : nullptr;
}
}  // namespace

void SetUiTraceSink(std::function<void(const std::string&)> sink) {
  if (eng::World* w = eng::World::current()) w->locals().Get<TraceSink>().write = std::move(sink);
  else eng::LogWarning("UiTrace: no running game for the trace sink");
}
bool UiTraceEnabled() { return Sink() != nullptr; }
void UiTraceLine(const std::string& line) {
  if (const auto* write = Sink()) (*write)(line);
}
