#pragma once
// Trace of the screens for the real-window test: windows shown, popups opened and closed, levels
// started and ended. Nothing is written unless the game's entry installs a sink for the running
// game (it does when BURSTWOOD_UI_TRACE names a file).
#include <functional>
#include <string>

#include "engine/Log.h"

void SetUiTraceSink(std::function<void(const std::string&)> sink);
bool UiTraceEnabled();
void UiTraceLine(const std::string& line);

template <class... A>
void UiTrace(const A&... a) {
  if (UiTraceEnabled()) UiTraceLine(eng::detail::Concat(a...));
}
