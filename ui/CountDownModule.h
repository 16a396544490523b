#pragma once
// A counter that runs in whole seconds, one tick a second (the lives' regeneration).
#include <cstdint>
#include <functional>
#include <optional>
#include <string_view>

#include "engine/Event.h"

enum class CountDownName : std::int32_t {
  HeartTime = 0,
};

constexpr std::optional<CountDownName> CountDownNameFromString(std::string_view s) {
  if (s == "HeartTime") return CountDownName::HeartTime;
  return std::nullopt;
}

struct CountDownModule {
  CountDownName name = CountDownName::HeartTime;
  std::function<void()> initMethod;  // run once when the counters start
  eng::Event<> onStartNewCount;
  int countValue = 0;        // seconds left in the running period; 0: none runs
  int startCountValue = 0;   // the period in seconds (authored)
  eng::Event<> onCountComplete;
  eng::Event<> onCounter;    // after every tick, for the display
};
