#pragma once
// Level files, the level catalogue and the download argument: the records with their exact member
// names, the one strict parser that play, the editor and the tools share, and the ordered writer.
//
// A parsed LevelDataModule is valid as a whole: every position lies in 0..8 and appears once,
// every cell and block kind is a defined value, every "_" field is a decimal integer, `starsScore`
// has 3 entries with a positive third, and no goal beyond the kGoalSlotCount displays has a
// non-zero amount. So the decoding helpers below never fail on a record that came from the parser.
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "core/Enums.h"
#include "core/Vocabulary.h"

// ---- Decoded fields ----

struct CellPosition {
  int x = 0;  // column, 0 from the left
  int y = 0;  // row, 0 from the bottom
  bool operator==(const CellPosition&) const = default;
};

struct CellKinds {
  CellType cellType = CellType::NOONE;
  BlockType blockType = BlockType::NOONE;
};

// Spawn rule of a column: block kind and percentage 0..100 (0: no rule).
struct SpawnRule {
  BlockType blockType = BlockType::NOONE;
  int percent = 0;
};

// One goal string "class_cellType_blockType_amount_id".
struct LevelGoal {
  bool isCellItemGoal = false;  // first field "0"
  int cellType = 0;             // CellType value (cell item goals)
  int blockType = 0;            // BlockType value (block goals)
  int amount = 0;               // 0: an empty, hidden goal slot
  int id = 0;
  CellType cell() const { return static_cast<CellType>(cellType); }
  BlockType block() const { return static_cast<BlockType>(blockType); }
};

// Splits at "_" and reads each field as a decimal integer (optional '-', digits, fits in int).
// nullopt if any field is not one, or if the count differs from `fields` (when fields > 0).
std::optional<std::vector<int>> SplitDecimalFields(std::string_view text, int fields = 0);
// The same into `out`, without a list: how many fields were read, or -1 if a field is not a
// decimal integer or there are more than `capacity`.
int SplitDecimalFieldsInto(std::string_view text, int* out, int capacity);
std::optional<CellPosition> ParseCellPosition(std::string_view p);  // also checks 0..8
std::optional<CellKinds> ParseCellKinds(std::string_view type);     // also checks defined kinds
std::optional<SpawnRule> ParseSpawnRule(std::string_view i);        // "" -> no rule
std::optional<LevelGoal> ParseGoalString(std::string_view s);       // fields only, not kinds

// ---- Records ----

struct CellDataSaveModule {
  std::string p;            // "x_y"
  std::string type;         // "cellType_blockType"
  std::array<int, 4> c{};   // cell item: id, level, colour (editor), 2x2 anchor
  std::array<int, 4> b{};   // block: id, level, colour (editor), 2x2 anchor
  std::string i;            // column spawn rule "blockType_percent"
  int bb = 0;               // bubble overlay
  int cage = 0;             // 1 for CAGE_BIG cells (not read by play)
  int tI = -1;              // teleport entry id, -1 none
  int tO = -1;              // teleport exit id, -1 none

  // Decoded views; on a record from the parser they always hold.
  CellPosition Position() const { return ParseCellPosition(p).value_or(CellPosition{}); }
  CellKinds Kinds() const { return ParseCellKinds(type).value_or(CellKinds{}); }
  SpawnRule Spawn() const { return ParseSpawnRule(i).value_or(SpawnRule{}); }
  bool operator==(const CellDataSaveModule&) const = default;
};

struct LevelDataModule {
  int limitMove = 0;
  std::vector<int> starsScore;  // 3 thresholds
  int level = 0;
  std::vector<CellDataSaveModule> cellsData;
  std::vector<std::string> targets;

  // Goal of display k (0..kGoalSlotCount-1); an empty goal (amount 0) when the file has none.
  LevelGoal Goal(int k) const;
  bool operator==(const LevelDataModule&) const = default;
};

struct LevelsInfoModule {
  std::vector<LevelType> listLevelType;  // indexed by level number; entry 0 belongs to no level
  // Kind of level n; Animal when the catalogue has no entry for it.
  LevelType TypeOf(int level) const;
};

struct DownloadAPIArg {
  std::string path;  // "/Level_<n>.json"
};

// ---- Reading ----

// Why a text was refused: the member (as a path such as "cellsData[4].p") and the reason.
struct LevelParseError {
  std::string member;
  std::string reason;
  std::string ToString() const { return member.empty() ? reason : member + ": " + reason; }
};

// The one strict level parser. On refusal: nullopt, a log line naming `fileName`, the member and
// the reason, and `error` (if given) filled in. Members absent keep the defaults; unknown members
// are ignored.
std::optional<LevelDataModule> ParseLevelData(std::string_view text, std::string_view fileName,
                                              LevelParseError* error = nullptr);
// The same checks on an already parsed JSON value (the editor's load, the tools).
std::optional<LevelDataModule> LevelDataFromJson(const nlohmann::json& j, std::string_view fileName,
                                                 LevelParseError* error = nullptr);

// The level catalogue: one member `listLevelType`, an array of LevelType values.
std::optional<LevelsInfoModule> ParseLevelsInfo(std::string_view text, std::string_view fileName,
                                                LevelParseError* error = nullptr);

// ---- Writing (members in the order of the format) ----

nlohmann::ordered_json ToJson(const CellDataSaveModule& cell);
nlohmann::ordered_json ToJson(const LevelDataModule& level);
nlohmann::ordered_json ToJson(const LevelsInfoModule& info);
nlohmann::ordered_json ToJson(const DownloadAPIArg& arg);
// indent < 0: one line, as the editor writes it.
std::string WriteLevelData(const LevelDataModule& level, int indent = -1);
std::string WriteLevelsInfo(const LevelsInfoModule& info, int indent = -1);
std::string WriteDownloadAPIArg(const DownloadAPIArg& arg);

// ---- Names of files and resources ----

std::string LevelResourcePath(int level);  // "Levels/Level_<n>"
std::string LevelOnlinePath(int level);    // "/Level_<n>.json"
inline constexpr std::string_view kLevelsInfoResourcePath = "LevelsInfo/LevelsInfoFile";
