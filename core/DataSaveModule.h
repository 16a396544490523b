#pragma once
// The player's save record, stored as JSON under the preference key "Data".
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

inline constexpr int kLevelStarSlots = 2000;  // index 0 belongs to no level; levels 1..1999
inline constexpr int kMaxHeartCount = 5;

struct DataSaveModule {
  int levelMax = 1;
  std::vector<int> listLevelStars;  // best stars 0..3 per level number
  int heartCount = kMaxHeartCount;
  bool isSoundOn = true;
  bool isMusicOn = true;
  std::int64_t timeAddHeart = 0;  // 100 ns ticks since 0001-01-01
  int rateStar = 0;
  bool isRated = false;
  bool mapGiftBoxOpened = false;
  bool isRemoveAds = false;

  // The record of a fresh install: defaults and 2000 zero star slots.
  static DataSaveModule Fresh();
  bool operator==(const DataSaveModule&) const = default;
};

nlohmann::ordered_json ToJson(const DataSaveModule& record);
std::string WriteDataSave(const DataSaveModule& record);

// How a stored text was read.
enum class SaveRecordStatus {
  Ok,          // read as stored
  Repaired,    // some members were unusable or out of range; what could be read was kept
  Unreadable,  // not a JSON object: a fresh record
};

struct SaveRecordRead {
  DataSaveModule record;
  SaveRecordStatus status = SaveRecordStatus::Ok;
  std::vector<std::string> problems;  // one line per repaired member
};

// Reads a stored record. Never fails: members of a wrong type keep their defaults, `heartCount`
// is clamped to 0..5, `levelMax` raised to at least 1, stars clamped to 0..3 and the star list
// padded to 2000 slots so every level number has one.
SaveRecordRead ReadDataSave(std::string_view text);
