#pragma once
// The booster catalogue: for each of the seven boosters its icon, the number of uses a granted
// booster brings and the effect template spawned on the tapped cell. Authored data:
// assets/databases/BoosterDatabase.json.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

enum class BoosterType : std::int32_t {
  ROCKET_ROW = 0,
  ROCKET_COLUMN = 1,
  ROCKET_CROSS = 2,
  BOMB = 3,
  HAMMER = 4,
  PINWHEEL = 5,
  STAR = 6,
};
inline constexpr int kBoosterTypeCount = 7;
inline constexpr int kBoosterSlotCount = 2;  // booster slots on the play screen

// What a booster slot shows: the offer of a video, a booster, the booster selected, or a lock.
enum class BoosterItemStatus : std::int32_t {
  VIEW_AD = 0,
  BOOSTER = 1,
  USE = 2,
  LOCK = 3,
};

// "ROCKET_ROW" for ROCKET_ROW: the name the catalogue and the runner use; nullopt outside the list.
std::string_view BoosterTypeName(BoosterType type);
std::optional<BoosterType> BoosterTypeFromName(std::string_view name);
// The name analytics has always received ("ROCKET_NGANG" for the row rocket, "HAMMER" ...).
std::string_view BoosterAnalyticsName(BoosterType type);

struct BoosterDatabaseModule {
  BoosterType type = BoosterType::HAMMER;
  std::string spr;  // icon sprite
  int amount = 1;   // uses a granted booster brings
  std::string boosterUsingPrefab;  // effect template spawned at the tapped cell
};

struct BoosterDatabase {
  std::vector<BoosterDatabaseModule> listBoosters;

  // The entry of a type; null when the catalogue has none.
  const BoosterDatabaseModule* Find(BoosterType type) const;
  // Reads the authored catalogue; a malformed text is rejected as a whole (false, log line, the
  // catalogue left as it was).
  bool Load(const std::string& text);
};
