#pragma once
// The popups of the game. The value is the key of the popup dictionary; names are what the
// authored popup list uses.
#include <cstdint>
#include <optional>
#include <string_view>

enum class PopupName : std::int32_t {
  POPUP_WIN = 0,
  POPUP_LEVEL = 1,
  POPUP_LOSE = 2,
  POPUP_CONTINUE = 3,
  POPUP_REWARD_BOOSTER = 4,
  POPUP_PAUSE = 5,
  POPUP_LOSE_HEART = 6,
  POPUP_TUTORIAL = 7,
  POPUP_SETTING = 8,
  POPUP_EXIT = 9,
  POPUP_RATE = 10,
  POPUP_MORE_HEART = 11,
  POPUP_WATCH_FOR_HEART = 12,  // out of lives: a video for a life? (asked before the video plays)
  POPUP_NO_ADS = 13,           // no rewarded video is ready (GameManager::ShowNoAds)
};

inline constexpr int kPopupNameCount = 14;

inline constexpr std::string_view kPopupNames[kPopupNameCount] = {
    "POPUP_WIN",     "POPUP_LEVEL",      "POPUP_LOSE",     "POPUP_CONTINUE",
    "POPUP_REWARD_BOOSTER", "POPUP_PAUSE", "POPUP_LOSE_HEART", "POPUP_TUTORIAL",
    "POPUP_SETTING", "POPUP_EXIT",       "POPUP_RATE",     "POPUP_MORE_HEART",
    "POPUP_WATCH_FOR_HEART", "POPUP_NO_ADS",
};

// "POPUP_WIN" for POPUP_WIN; "?" for a value outside the list.
constexpr std::string_view PopupNameToString(PopupName name) {
  const int v = static_cast<int>(name);
  return v >= 0 && v < kPopupNameCount ? kPopupNames[v] : std::string_view("?");
}
constexpr std::optional<PopupName> PopupNameFromString(std::string_view text) {
  for (int i = 0; i < kPopupNameCount; ++i)
    if (kPopupNames[i] == text) return static_cast<PopupName>(i);
  return std::nullopt;
}
