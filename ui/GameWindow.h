#pragma once
// The three top-level windows of the game scene; used as dictionary keys, stored nowhere.
#include <cstdint>
#include <optional>
#include <string_view>

enum class GameWindow : std::int32_t {
  GW_PLAY = 0,
  GW_SELECT_LEVEL = 1,
  GW_HOME = 2,
};

constexpr std::string_view GameWindowName(GameWindow w) {
  switch (w) {
    case GameWindow::GW_PLAY: return "GW_PLAY";
    case GameWindow::GW_SELECT_LEVEL: return "GW_SELECT_LEVEL";
    case GameWindow::GW_HOME: return "GW_HOME";
  }
  return "?";
}
constexpr std::optional<GameWindow> GameWindowFromName(std::string_view s) {
  for (GameWindow w : {GameWindow::GW_PLAY, GameWindow::GW_SELECT_LEVEL, GameWindow::GW_HOME})
    if (GameWindowName(w) == s) return w;
  return std::nullopt;
}
