/*
 * One macro list is the source of both the enum and the table of names, so a sound's number and
 * spelling are written side by side. Conversion to a name indexes the table by the enum's value,
 * while conversion from a name searches it. Both depend on the list running from 0 upwards without
 * gaps and on the separate count matching it.
 */
#pragma once
// Identifiers of the game's music (M_) and sound effects (S_). The sound database maps them to
// clips by name; the values are fixed.
#include <cstdint>
#include <optional>
#include <string_view>

// Each row calls whatever macro is passed as X, so the same rows expand into enumerators or
// strings. Rows must stay in value order: a row's position becomes its index in the name table,
// and swapping two rows with their numbers would give both sounds the wrong name.
#define BURSTWOOD_AUDIO_CLIP_TYPES(X) \
  X(M_MAP, 0) \
  X(M_MAP_1, 1) \
  X(M_MAP_2, 2) \
  X(M_GAME_1, 3) \
  X(M_GAME_2, 4) \
  X(M_GAME_3, 5) \
  X(S_CLICK, 6) \
  X(S_POPUP_OUT, 7) \
  X(S_POPUP_IN, 8) \
  X(S_GIFT_BOX_APPEAR, 9) \
  X(S_GIFT_BOX_OPEN, 10) \
  X(S_REWARD_BOOSTER, 11) \
  X(S_LOADING_OUT, 12) \
  X(S_LOADING_IN, 13) \
  X(S_SHOW_MISSION, 14) \
  X(S_SHUFFLE_BOARD, 15) \
  X(S_MISS, 16) \
  X(S_BLOCK_NORMAL_BREAK, 17) \
  X(S_BLOCK_NORMAL_DROP, 18) \
  X(S_HINT, 19) \
  X(S_CREATE_SPECIAL_BLOCK, 20) \
  X(S_ROCKET, 21) \
  X(S_BIG_BOMB, 22) \
  X(S_BOMB, 23) \
  X(S_RAINBOW, 24) \
  X(S_CROSS_ROCKET, 25) \
  X(S_CROSS_ROCKET_BIG, 26) \
  X(S_RAINBOW_RAINBOW, 27) \
  X(S_TARGET, 28) \
  X(S_TARGET_COMPLETE, 29) \
  X(S_FIREWORK, 30) \
  X(S_FIREWORK_BUST, 31) \
  X(S_START_WIN, 32) \
  X(S_WIN, 33) \
  X(S_LOSE, 34) \
  X(S_STAR_1, 35) \
  X(S_STAR_2, 36) \
  X(S_STAR_3, 37) \
  X(S_FLOWER_APPEAR, 38) \
  X(S_FLOWER_TOUCH, 39) \
  X(S_FLOWER_CUT, 40) \
  X(S_LOST_HEART, 41) \
  X(S_DOG_TOUCH, 42) \
  X(S_DOG_TARGET, 43) \
  X(S_CAT_TOUCH, 44) \
  X(S_CAT_TARGET, 45) \
  X(S_OWL_TOUCH, 46) \
  X(S_OWL_TARGET, 47) \
  X(S_BIG_ELEPHANT_TOUCH, 48) \
  X(S_BIG_ELEPHANT_TARGET, 49) \
  X(S_BIG_ANIMAL_DROP, 50) \
  X(S_BIG_HIPPO_TOUCH, 51) \
  X(S_BIG_HIPPO_TARGET, 52) \
  X(S_BEAR_TOUCH, 53) \
  X(S_BEAR_TARGET, 54) \
  X(S_BOSS_APPEAR, 55) \
  X(S_BOSS_HIT, 56) \
  X(S_BOSS_ATTACK, 57) \
  X(S_BOSS_CRAZY, 58) \
  X(S_BOSS_CRINGE, 59) \
  X(S_BOSS_DIE, 60) \
  X(S_MINI_BOSS_TOUCH, 61) \
  X(S_MINI_BOSS_ATTACK, 62) \
  X(S_MINI_BOSS_HIT, 63) \
  X(S_MINI_BOSS_DIE, 64) \
  X(S_BIRD_IN_EGG_TARGET, 65) \
  X(S_BUBBLE, 66) \
  X(S_HIVE_TOUCH, 67) \
  X(S_HIVE_BEE_TARGET, 68) \
  X(S_CHAIN, 69) \
  X(S_BALLOON_TOUCH, 70) \
  X(S_BALLOON_BREAK, 71) \
  X(S_BALLOON_TARGET, 72) \
  X(S_MOVE_LEFT, 73) \
  X(S_GHOST_TOUCH, 74) \
  X(S_GHOST_BREAK, 75) \
  X(S_CHOCOLATE, 76) \
  X(S_JELLY_BOX_TOUCH, 77) \
  X(S_JELLY_BOX_ATTACK, 78) \
  X(S_JELLY_BOX_TARGET, 79) \
  X(S_WOODBOX_TOUCH, 80) \
  X(S_WOODBOX_BREAK, 81) \
  X(S_WOOD_CAGE_TOUCH, 82) \
  X(S_WOOD_CAGE_BREAK, 83) \
  X(S_PUMPKIN_TOUCH, 84) \
  X(S_PUMPKIN_ATTACK, 85) \
  X(S_PUMPKIN_BREAK, 86) \
  X(S_EGG_TOUCH, 87) \
  X(S_EGG_BREAK, 88) \
  X(S_EGG_CREATE_BIRD, 89) \
  X(S_CAKE_TOUCH, 90) \
  X(S_CAKE_BREAK, 91) \
  X(S_CHOCOLATE_TOUCH, 92) \
  X(S_CHOCOLATE_BREAK, 93) \
  X(S_BOOSTER_STAR, 94) \
  X(S_BOOSTER_HAMMER, 95) \
  X(S_BOOSTER_PINWHEEL, 96) \
  X(S_ICE_TOUCH, 97) \
  X(S_ICE_BREAK, 98) \
  X(S_BISCUIT_BREAK, 99) \
  X(S_BISCUIT_CHANGE_LEVEL, 100) \
  X(S_CHANGE_COLOR_EFFECT, 101) \
  X(S_HAT_TOUCH, 102) \
  X(S_HAT_CREATE_ITEM, 103) \
  X(S_SHOW_CANDY_SHIELD, 104) \
  X(S_HIDE_CANDY_SHIELD, 105) \
  X(S_CANDY_BOX_TOUCH, 106) \
  X(S_CANDY_BOX_CREATE_CANDY, 107) \
  X(S_GROUP_PUMPKIN_TOUCH, 108) \
  X(S_GROUP_CAKE_TOUCH, 109) \
  X(S_FAN_TOUCH, 110) \
  X(S_FAN_CREATE_BUBBLE, 111) \
  X(S_COUNT_DOWN, 112) \
  X(S_BOOSTER_APPEAR, 113)

enum class AudioClipType : std::int32_t {
#define BURSTWOOD_AUDIO_ENUM(n, v) n = v,
  BURSTWOOD_AUDIO_CLIP_TYPES(BURSTWOOD_AUDIO_ENUM)
#undef BURSTWOOD_AUDIO_ENUM
};

// One more than the last value, 113. It is not derived from the list, so it has to grow with it:
// too small fails to compile, as the table gets excess initializers, and too large leaves empty
// names at the end.
inline constexpr int kAudioClipTypeCount = 114;

inline constexpr std::string_view kAudioClipTypeNames[kAudioClipTypeCount] = {
#define BURSTWOOD_AUDIO_NAME(n, v) #n,
    BURSTWOOD_AUDIO_CLIP_TYPES(BURSTWOOD_AUDIO_NAME)
#undef BURSTWOOD_AUDIO_NAME
};

// "S_CLICK" for S_CLICK; "?" outside the list.
constexpr std::string_view AudioClipTypeName(AudioClipType type) {
  // An enum variable can carry a number outside its list, such as one cast from an integer, so the
  // index is checked before use.
  const int v = static_cast<int>(type);
  return v >= 0 && v < kAudioClipTypeCount ? kAudioClipTypeNames[v] : std::string_view("?");
}
// Linear, exact and case-sensitive: "S_CLICK" matches at index 6, which is cast straight to the
// enum value, while "s_click" gives nullopt.
constexpr std::optional<AudioClipType> AudioClipTypeFromName(std::string_view name) {
  for (int i = 0; i < kAudioClipTypeCount; ++i)
    if (kAudioClipTypeNames[i] == name) return static_cast<AudioClipType>(i);
  return std::nullopt;
}
// Relies on the music tracks holding 0 to 5. A track added after 113 would count as a sound effect
// unless this test changes.
inline constexpr bool IsMusic(AudioClipType t) { return static_cast<int>(t) <= 5; }
