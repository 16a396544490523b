#pragma once
// The sets of kinds that the board, blocks and obstacles test, the new-block rule, the group-size
// tables, and name <-> value helpers of the enumerations.
#include <array>
#include <cstdint>
#include <optional>
#include <string_view>

#include "core/Enums.h"

// ---- Authored settings shared by play and the editor ----

constexpr int kGoalSlotCount = 4;  // goal slots of the editor == goal displays of play
constexpr int kBoardSize = 9;      // the board of play is 9 by 9; positions run 0 to 8
constexpr int kColorCount = 6;     // normal block colours, IDs 0 to 5

// ---- Sets of block kinds ----

// Kinds that form tap groups with one another when their BlockID is equal (jelly birds aside).
constexpr bool IsTapGroupKind(BlockType t) {
  return t == BlockType::NORMAL || t == BlockType::BOMB_TIME || t == BlockType::CHANGE_COLOR;
}

// Whether two blocks join one tap group. Jelly birds join only jelly birds of equal ID and level.
constexpr bool JoinsTapGroup(BlockType a, int idA, int levelA, BlockType b, int idB, int levelB) {
  if (a == BlockType::JELLY_BIRD || b == BlockType::JELLY_BIRD)
    return a == b && idA == idB && levelA == levelB;
  return IsTapGroupKind(a) && IsTapGroupKind(b) && idA == idB;
}

// A tap on these clears their group.
constexpr bool IsGroupClearKind(BlockType t) { return IsTapGroupKind(t); }

// A tap on these fires their skill.
constexpr bool IsSkillKind(BlockType t) {
  return t == BlockType::ROW_ROCKET || t == BlockType::COLUMN_ROCKET || t == BlockType::BOMB ||
         t == BlockType::RAINBOW;
}

// A tap on every other kind goes to the block's own OnClick.
constexpr bool IsOwnClickKind(BlockType t) { return !IsGroupClearKind(t) && !IsSkillKind(t); }

// Kinds moved by a board shuffle.
constexpr bool IsShuffleKind(BlockType t) {
  return t == BlockType::NORMAL || t == BlockType::CHANGE_COLOR || t == BlockType::BOMB_TIME ||
         t == BlockType::JELLY_BIRD;
}

// Goals on these count things of any ID; every other kind's goal needs an equal ID.
constexpr bool GoalIgnoresId(BlockType t) {
  return t == BlockType::BOMB || t == BlockType::EGG || t == BlockType::BALLOON || t == BlockType::GHOST ||
         t == BlockType::HAT || t == BlockType::JELLY_BIRD;
}

// Kinds whose ID enters the level's colour set at set-up.
constexpr bool AddsToColorSet(BlockType t) { return IsTapGroupKind(t); }

// Block kinds a hat can release, in this order.
constexpr std::array<BlockType, 11> kHatBlockKinds = {
    BlockType::ANIMAL,        BlockType::BALLOON,    BlockType::BOMB,   BlockType::CANDY,
    BlockType::COLUMN_ROCKET, BlockType::ROW_ROCKET, BlockType::NORMAL, BlockType::RAINBOW,
    BlockType::GHOST,         BlockType::EGG,        BlockType::BOMB_TIME};

// Cell kinds a hat can release, in this order.
constexpr std::array<CellType, 6> kHatCellKinds = {CellType::BOSS_MINI, CellType::BOX,     CellType::HIVE,
                                                   CellType::LEAF,      CellType::PUMPKIN, CellType::CHOCOLATE};

// The same sets as BlockBase offers them.
constexpr bool IsColorBlock(BlockType t) {
  return t == BlockType::NORMAL || t == BlockType::EGG || t == BlockType::BALLOON || t == BlockType::HAT ||
         t == BlockType::BOMB_TIME || t == BlockType::CHANGE_COLOR;
}
constexpr bool IsSpecial(BlockType t) { return IsSkillKind(t); }
constexpr bool IsNormalOrSpecial(BlockType t) {
  return IsSpecial(t) || t == BlockType::NORMAL || t == BlockType::BOMB_TIME || t == BlockType::CHANGE_COLOR;
}

// ---- New block that drops in on refill ----

struct NewBlockRule {
  enum class Id { Unchanged, RandomColor, Fixed };
  bool setLevel = false;  // false: the level stays as it was
  int level = 0;
  Id id = Id::Unchanged;
  int fixedId = 0;  // for Id::Fixed
};

constexpr NewBlockRule NewBlockRuleFor(BlockType t) {
  using Id = NewBlockRule::Id;
  switch (t) {
    case BlockType::NORMAL:
    case BlockType::BALLOON:
    case BlockType::CHANGE_COLOR: return {true, 1, Id::RandomColor, 0};
    case BlockType::HAT: return {false, 0, Id::RandomColor, 0};
    case BlockType::CANDY: return {true, 1, Id::Unchanged, 0};
    case BlockType::EGG: return {true, 2, Id::Fixed, 6};
    case BlockType::BISCUIT: return {true, 2, Id::Unchanged, 0};
    case BlockType::CAKE: return {true, 3, Id::Unchanged, 0};
    default: return {};
  }
}

// ---- Group sizes ----

constexpr int kMinGroupSize = 2;  // a tap clears a group of at least this many

// Special left by a tapped group of n blocks (NORMAL: none).
constexpr BlockType SpecialForGroupSize(int n) {
  if (n >= 10) return BlockType::RAINBOW;
  if (n >= 7) return BlockType::BOMB;
  if (n == 6) return BlockType::COLUMN_ROCKET;
  if (n == 5) return BlockType::ROW_ROCKET;
  return BlockType::NORMAL;
}

// Icon shown on the blocks of a group of n beforehand (NORMAL: no icon).
constexpr BlockType IconForGroupSize(int n) { return SpecialForGroupSize(n); }

// Colour word of a colour ID in asset names.
constexpr std::string_view IdToColor(int id) {
  switch (id) {
    case 0: return "blue";
    case 1: return "green";
    case 2: return "pink";
    case 3: return "violet";
    case 4: return "red";
    case 5: return "yellow";
    default: return "all";
  }
}

// ---- Names and values ----
// Every enumeration runs without gaps from 0; its names are listed in value order. The item
// catalogue and the template names ("Block_ROW_ROCKET") spell kinds by these names; level files and
// the save record keep the integers.

template <class E> struct EnumNames;

template <> struct EnumNames<BlockType> {
  static constexpr std::array<std::string_view, 21> names = {
      "NOONE",        "NORMAL",  "ROW_ROCKET", "COLUMN_ROCKET", "BOMB",       "RAINBOW", "CANDY",
      "EGG",          "ANIMAL",  "ANIMAL_BIG", "BALLOON",       "GHOST",      "HAT",     "BOMB_TIME",
      "CHANGE_COLOR", "BISCUIT", "CAKE",       "CANDY_SHIELD",  "JELLY_BIRD", "CLOUD",   "GHOST_GREEN"};
};
template <> struct EnumNames<CellType> {
  static constexpr std::array<std::string_view, 24> names = {
      "NOONE",     "NORMAL",    "FLOWER",       "LEAF",          "PUMPKIN",   "BUBBLE",      "BOSS",       "MUSHROOM",
      "CHAIN",     "BOX",       "NEST_BALLOON", "ICE",           "CAGE_BIG",  "GHOST_HOUSE", "CHOCOLATE",  "HIVE",
      "BOSS_MINI", "JELLY_BOX", "TELEPORT",     "PUMPKIN_HOUSE", "CANDY_BOX", "CAKE_3",      "WIND_WHEEL", "EGG_NEST"};
};
template <> struct EnumNames<ColorID> {
  static constexpr std::array<std::string_view, 7> names = {"COLOR_0", "COLOR_1", "COLOR_2", "COLOR_3",
                                                            "COLOR_4", "COLOR_5", "ALL"};
};
template <> struct EnumNames<LevelType> {
  static constexpr std::array<std::string_view, 3> names = {"Animal", "Boss", "Candy"};
};
template <> struct EnumNames<GameState> {
  static constexpr std::array<std::string_view, 9> names = {
      "Home", "Map", "Playing", "Win", "Lose", "Pause", "ShowingMission", "Tutorial", "MoreMove"};
};
template <> struct EnumNames<LevelFailType> {
  static constexpr std::array<std::string_view, 3> names = {"Out_Of_Move", "No_More_Match", "User_Exit"};
};

// Whether v is a value of E.
template <class E>
constexpr bool IsDefined(std::int64_t v) {
  return v >= 0 && v < static_cast<std::int64_t>(EnumNames<E>::names.size());
}

template <class E>
constexpr std::optional<E> FromInt(std::int64_t v) {
  if (!IsDefined<E>(v)) return std::nullopt;
  return static_cast<E>(v);
}

// Name of a value; "?" for a value outside the enumeration.
template <class E>
constexpr std::string_view Name(E e) {
  const auto v = static_cast<std::int64_t>(e);
  return IsDefined<E>(v) ? EnumNames<E>::names[static_cast<std::size_t>(v)] : std::string_view("?");
}

template <class E>
constexpr std::optional<E> FromName(std::string_view name) {
  for (std::size_t i = 0; i < EnumNames<E>::names.size(); ++i)
    if (EnumNames<E>::names[i] == name) return static_cast<E>(i);
  return std::nullopt;
}

// Game state as reports print it ("Playing").
constexpr std::string_view GameStateName(GameState s) { return Name(s); }
