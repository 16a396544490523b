#pragma once
// Remote-configuration keys and the values of "video_network".
#include <string_view>

struct StringValues {
  static constexpr std::string_view ratingLevel = "rating_level";
  static constexpr std::string_view ratingRepeat = "rating_repeat";
  static constexpr std::string_view video_network = "video_network";
  // One word per network; the third names a network that serves nothing here.
  static constexpr std::string_view firstNetwork = "orlomob";
  static constexpr std::string_view secondNetwork = "playvid";
  static constexpr std::string_view thirdNetwork = "nonet";
  static constexpr std::string_view both = "both";
  static constexpr std::string_view level_show_fullscreen = "level_show_fullscreen";
};
