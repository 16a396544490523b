#pragma once
// The game's enumerations. Their integer values are stored in level files, the level catalogue,
// the save record and analytics: never renumber them.
#include <cstdint>

enum class BlockType : std::int32_t {
  NOONE = 0,
  NORMAL = 1,
  ROW_ROCKET = 2,     // clears its row
  COLUMN_ROCKET = 3,  // clears its column
  BOMB = 4,
  RAINBOW = 5,
  CANDY = 6,
  EGG = 7,
  ANIMAL = 8,
  ANIMAL_BIG = 9,
  BALLOON = 10,
  GHOST = 11,
  HAT = 12,
  BOMB_TIME = 13,
  CHANGE_COLOR = 14,
  BISCUIT = 15,
  CAKE = 16,
  CANDY_SHIELD = 17,
  JELLY_BIRD = 18,
  CLOUD = 19,
  GHOST_GREEN = 20,
};

enum class CellType : std::int32_t {
  NOONE = 0,  // a hole in the board's shape
  NORMAL = 1,
  FLOWER = 2,
  LEAF = 3,
  PUMPKIN = 4,
  BUBBLE = 5,  // editor palette entry / play overlay; never stored as a cell's kind
  BOSS = 6,
  MUSHROOM = 7,
  CHAIN = 8,
  BOX = 9,
  NEST_BALLOON = 10,
  ICE = 11,
  CAGE_BIG = 12,
  GHOST_HOUSE = 13,
  CHOCOLATE = 14,
  HIVE = 15,
  BOSS_MINI = 16,
  JELLY_BOX = 17,
  TELEPORT = 18,  // editor palette entry; stored as the cell attributes tI / tO
  PUMPKIN_HOUSE = 19,
  CANDY_BOX = 20,
  CAKE_3 = 21,
  WIND_WHEEL = 22,
  EGG_NEST = 23,
};

enum class ColorID : std::int32_t {
  COLOR_0 = 0,
  COLOR_1 = 1,
  COLOR_2 = 2,
  COLOR_3 = 3,
  COLOR_4 = 4,
  COLOR_5 = 5,
  ALL = 6,
};

enum class LevelType : std::int32_t {
  Animal = 0,
  Boss = 1,
  Candy = 2,
};

enum class GameState : std::int32_t {
  Home = 0,
  Map = 1,
  Playing = 2,
  Win = 3,
  Lose = 4,
  Pause = 5,
  ShowingMission = 6,
  Tutorial = 7,
  MoreMove = 8,
};

enum class LevelFailType : std::int32_t {
  Out_Of_Move = 0,
  No_More_Match = 1,
  User_Exit = 2,
};

// The stored integer of any of the enumerations above.
template <class E>
constexpr std::int32_t ToInt(E e) {
  return static_cast<std::int32_t>(e);
}
