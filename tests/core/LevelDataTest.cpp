#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "core/LevelCheck.h"
#include "core/LevelData.h"
#include "engine/Log.h"
#include "TestSupport.h"

namespace fs = std::filesystem;

namespace {

using test::LogCapture;
using test::ReadFile;

const fs::path kFixtures = fs::path(BURSTWOOD_FIXTURES_DIR) / "core";

std::vector<std::string> Keys(const nlohmann::ordered_json& j) {
  std::vector<std::string> keys;
  for (auto it = j.begin(); it != j.end(); ++it) keys.push_back(it.key());
  return keys;
}

}  // namespace

// Each malformed fixture is rejected as a whole, with the member and the reason named.
TEST(LevelParser, RejectsMalformedFiles) {
  struct Case {
    const char* file;
    const char* member;
    const char* reason;
  };
  const Case cases[] = {
      {"not_json", "", "not JSON"},
      {"not_object", "", "not a JSON object"},
      {"limit_move_string", "limitMove", "not an integer"},
      {"limit_move_float", "limitMove", "not an integer"},
      {"limit_move_negative", "limitMove", "negative"},
      {"stars_two", "starsScore", "not 3"},
      {"stars_four", "starsScore", "not 3"},
      {"stars_third_zero", "starsScore", "third"},
      {"stars_third_negative", "starsScore", "third"},
      {"stars_absent", "starsScore", "not 3"},
      {"stars_not_array", "starsScore", "not an array"},
      {"cells_not_array", "cellsData", "not an array"},
      {"cell_not_object", "cellsData[1]", "not an object"},
      {"position_x_9", "cellsData[1].p", "outside 0..8"},
      {"position_y_negative", "cellsData[1].p", "outside 0..8"},
      {"position_not_decimal", "cellsData[1].p", "not two decimal fields"},
      {"position_one_field", "cellsData[1].p", "not two decimal fields"},
      {"position_three_fields", "cellsData[1].p", "not two decimal fields"},
      {"position_number", "cellsData[1].p", "not a string"},
      {"position_repeated", "cellsData[3].p", "repeated"},
      {"position_absent", "cellsData[1].p", "not two decimal fields"},
      {"cell_kind_unknown", "cellsData[1].type", "unknown cell kind 24"},
      {"block_kind_unknown", "cellsData[1].type", "unknown block kind 21"},
      {"type_not_decimal", "cellsData[1].type", "not two decimal fields"},
      {"type_plus_sign", "cellsData[1].type", "not two decimal fields"},
      {"c_three_entries", "cellsData[1].c", "not 4"},
      {"b_string_entry", "cellsData[1].b[1]", "not an integer"},
      {"spawn_kind_unknown", "cellsData[1].i", "unknown block kind 30"},
      {"spawn_percent_over", "cellsData[1].i", "outside 0..100"},
      {"spawn_not_decimal", "cellsData[1].i", "not two decimal fields"},
      {"bubble_two", "cellsData[1].bb", "neither 0 nor 1"},
      {"teleport_below_minus_one", "cellsData[1].tI", "below -1"},
      {"teleport_string", "cellsData[1].tO", "not an integer"},
      {"goal_four_fields", "targets[0]", "not five decimal fields"},
      {"goal_not_decimal", "targets[0]", "not five decimal fields"},
      {"goal_not_string", "targets[0]", "not a string"},
      {"goal_block_kind_unknown", "targets[0]", "unknown block kind 99"},
      {"goal_cell_kind_unknown", "targets[0]", "unknown cell kind 99"},
      {"goal_negative_amount", "targets[0]", "negative amount"},
      {"goal_fifth_display", "targets[4]", "more goals than the 4 goal displays"},
      {"targets_not_array", "targets", "not an array"},
      {"level_overflow", "level", "out of range"},
  };
  std::size_t files = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    const fs::path path = kFixtures / "bad_levels" / (std::string(c.file) + ".json");
    ASSERT_TRUE(fs::exists(path));
    ++files;
    LogCapture log;
    LevelParseError error;
    auto level = ParseLevelData(ReadFile(path), path.filename().string(), &error);
    EXPECT_FALSE(level.has_value());
    EXPECT_EQ(error.member, c.member);
    EXPECT_NE(error.reason.find(c.reason), std::string::npos) << error.reason;
    ASSERT_EQ(log.lines.size(), 1u);
    EXPECT_NE(log.lines[0].find(path.filename().string()), std::string::npos) << log.lines[0];
    EXPECT_NE(log.lines[0].find(c.member), std::string::npos) << log.lines[0];
  }
  // Every fixture of the folder has its row.
  std::size_t onDisk = 0;
  for (const auto& e : fs::directory_iterator(kFixtures / "bad_levels")) onDisk += e.path().extension() == ".json";
  EXPECT_EQ(onDisk, files);
}

TEST(LevelParser, ReadsAValidFile) {
  auto level = ParseLevelData(ReadFile(kFixtures / "levels" / "small_ok.json"), "small_ok.json");
  ASSERT_TRUE(level.has_value());
  EXPECT_EQ(level->limitMove, 12);
  EXPECT_EQ(level->starsScore, (std::vector<int>{10, 20, 30}));
  ASSERT_EQ(level->cellsData.size(), 4u);
  EXPECT_EQ(level->cellsData[1].Position(), (CellPosition{1, 0}));
  EXPECT_EQ(level->cellsData[1].Kinds().cellType, CellType::NORMAL);
  EXPECT_EQ(level->cellsData[1].Kinds().blockType, BlockType::NORMAL);
  EXPECT_EQ(level->cellsData[1].b[0], 2);
  EXPECT_EQ(level->cellsData[2].Kinds().cellType, CellType::NOONE);
  LevelGoal g = level->Goal(0);
  EXPECT_FALSE(g.isCellItemGoal);
  EXPECT_EQ(g.block(), BlockType::NORMAL);
  EXPECT_EQ(g.amount, 5);
  EXPECT_EQ(g.id, 2);
  EXPECT_EQ(level->Goal(1).amount, 0);
}

TEST(LevelParser, AbsentMembersKeepDefaultsAndUnknownOnesAreIgnored) {
  auto level = ParseLevelData(ReadFile(kFixtures / "levels" / "sparse_ok.json"), "sparse_ok.json");
  ASSERT_TRUE(level.has_value());
  EXPECT_EQ(level->level, 0);
  ASSERT_EQ(level->cellsData.size(), 4u);
  const auto& first = level->cellsData[0];
  EXPECT_EQ(first.tI, -1) << "a cell without tI is no teleport 0";
  EXPECT_EQ(first.tO, -1);
  EXPECT_EQ(first.c, (std::array<int, 4>{0, 0, 0, 0}));
  EXPECT_EQ(first.i, "");
  EXPECT_EQ(first.Spawn().percent, 0);
  EXPECT_EQ(level->cellsData[2].tI, 0);
  EXPECT_EQ(level->cellsData[2].tO, -1);
  EXPECT_EQ(level->cellsData[3].tO, 0);
  // A fifth goal string with amount 0 is accepted; a goal of amount 0 is hidden whatever it holds.
  EXPECT_EQ(level->targets.size(), 5u);
  EXPECT_EQ(level->Goal(1).amount, 0);
  EXPECT_TRUE(level->Goal(1).isCellItemGoal);
}

TEST(LevelParser, AnEmptyObjectNeedsItsStarThresholds) {
  EXPECT_FALSE(ParseLevelData("{}", "empty").has_value());
  auto level = ParseLevelData(R"({"starsScore":[1,2,3]})", "minimal");
  ASSERT_TRUE(level.has_value());
  EXPECT_TRUE(level->cellsData.empty());
  EXPECT_EQ(level->limitMove, 0);
}

TEST(LevelWriter, WritesMembersInTheFormatOrder) {
  auto level = ParseLevelData(ReadFile(kFixtures / "levels" / "sparse_ok.json"), "sparse_ok.json");
  ASSERT_TRUE(level.has_value());
  auto j = nlohmann::ordered_json::parse(WriteLevelData(*level));
  EXPECT_EQ(Keys(j), (std::vector<std::string>{"limitMove", "starsScore", "level", "cellsData", "targets"}));
  EXPECT_EQ(Keys(j["cellsData"][0]), (std::vector<std::string>{"p", "type", "c", "b", "i", "bb", "cage", "tI", "tO"}));
  EXPECT_EQ(j["cellsData"][0]["tI"], -1);
  EXPECT_FALSE(j.contains("comment"));
}

TEST(LevelWriter, RoundTripGivesTheSameText) {
  for (const char* name : {"small_ok.json", "sparse_ok.json"}) {
    SCOPED_TRACE(name);
    auto first = ParseLevelData(ReadFile(kFixtures / "levels" / name), name);
    ASSERT_TRUE(first.has_value());
    const std::string text = WriteLevelData(*first);
    auto second = ParseLevelData(text, name);
    ASSERT_TRUE(second.has_value());
    EXPECT_EQ(*first, *second);
    EXPECT_EQ(WriteLevelData(*second), text);
  }
}

// The built-in files are written in the editor's order already: reading and writing changes nothing.
TEST(LevelWriter, WritesABuiltInFileAsItIs) {
  const fs::path builtIn = fs::path(BURSTWOOD_ASSETS_DIR) / "Levels" / "Level_1.json";
  const std::string text = ReadFile(builtIn);
  auto level = ParseLevelData(text, "Level_1.json");
  ASSERT_TRUE(level.has_value());
  EXPECT_EQ(WriteLevelData(*level), text);
}

TEST(LevelFields, DecimalFields) {
  struct Case {
    const char* text;
    int fields;
    bool ok;
  };
  const Case cases[] = {
      {"3_7", 2, true},     {"0_0", 2, true},     {"-1_5", 2, true},   {"1_1_1_0_0", 5, true},
      {"3_", 2, false},     {"_3", 2, false},     {"a_1", 2, false},   {"+1_2", 2, false},
      {" 1_2", 2, false},   {"1_2 ", 2, false},   {"1_2_3", 2, false}, {"1", 2, false},
      {"", 2, false},       {"99999999999_1", 2, false},             {"1__2", 3, false},
      {"0x10_1", 2, false}, {"1.5_2", 2, false},  {"-_1", 2, false},
  };
  for (const auto& c : cases) EXPECT_EQ(SplitDecimalFields(c.text, c.fields).has_value(), c.ok) << c.text;
  EXPECT_EQ(*SplitDecimalFields("12_-3"), (std::vector<int>{12, -3}));
  EXPECT_FALSE(ParseCellPosition("9_0").has_value());
  EXPECT_FALSE(ParseCellPosition("0_-1").has_value());
  EXPECT_EQ(ParseCellPosition("8_8")->x, 8);
  EXPECT_EQ(ParseSpawnRule("")->percent, 0);
  EXPECT_EQ(ParseSpawnRule("6_30")->blockType, BlockType::CANDY);
  EXPECT_FALSE(ParseSpawnRule("6_-1").has_value());
}

TEST(LevelsInfo, ReadsTheCatalogue) {
  auto info = ParseLevelsInfo(R"({"listLevelType":[0,0,1,2]})", "info");
  ASSERT_TRUE(info.has_value());
  EXPECT_EQ(info->TypeOf(2), LevelType::Boss);
  EXPECT_EQ(info->TypeOf(3), LevelType::Candy);
  EXPECT_EQ(info->TypeOf(4), LevelType::Animal) << "levels past the list read as the first kind";
  EXPECT_EQ(info->TypeOf(-1), LevelType::Animal);
  EXPECT_EQ(WriteLevelsInfo(*info), R"({"listLevelType":[0,0,1,2]})");

  for (const char* bad : {R"({"listLevelType":[0,3]})", R"({"listLevelType":"0"})", R"({"listLevelType":[0,"1"]})",
                          "[0,1]", "{"}) {
    LogCapture log;
    EXPECT_FALSE(ParseLevelsInfo(bad, "info").has_value()) << bad;
    EXPECT_EQ(log.lines.size(), 1u) << bad;
  }
}

TEST(LevelsInfo, BuiltInCatalogueCoversTheBuiltInLevels) {
  auto info = ParseLevelsInfo(ReadFile(fs::path(BURSTWOOD_ASSETS_DIR) / "LevelsInfo" / "LevelsInfoFile.json"), "LevelsInfoFile");
  ASSERT_TRUE(info.has_value());
  int levels = 0;
  while (fs::exists(fs::path(BURSTWOOD_ASSETS_DIR) / "Levels" / ("Level_" + std::to_string(levels + 1) + ".json"))) ++levels;
  EXPECT_GE(levels, 20);
  EXPECT_GE(info->listLevelType.size(), static_cast<std::size_t>(levels + 1));
}

TEST(DownloadArgument, IsTheObjectWithItsPath) {
  EXPECT_EQ(WriteDownloadAPIArg(DownloadAPIArg{LevelOnlinePath(12)}), R"({"path":"/Level_12.json"})");
  EXPECT_EQ(LevelResourcePath(12), "Levels/Level_12");
}

TEST(CheckLevel, EveryBuiltInLevelPasses) {
  std::vector<fs::path> files;
  for (const auto& e : fs::directory_iterator(fs::path(BURSTWOOD_ASSETS_DIR) / "Levels"))
    if (e.path().extension() == ".json") files.push_back(e.path());
  ASSERT_GE(files.size(), 20u);
  std::ostringstream out;
  EXPECT_EQ(CheckLevelFiles(files, out), 0) << out.str();
  std::istringstream lines(out.str());
  std::string line;
  std::size_t ok = 0;
  while (std::getline(lines, line)) ok += line.ends_with(": ok");
  EXPECT_EQ(ok, files.size());
}

TEST(CheckLevel, ReportsEachBadFileAndFails) {
  LogCapture quiet;
  const fs::path good = kFixtures / "levels" / "small_ok.json";
  const fs::path bad = kFixtures / "bad_levels" / "position_repeated.json";
  const fs::path missing = kFixtures / "levels" / "no_such_file.json";
  std::ostringstream out;
  EXPECT_EQ(CheckLevelFiles({good, bad, missing}, out), 1);
  const std::string text = out.str();
  EXPECT_NE(text.find(good.string() + ": ok\n"), std::string::npos) << text;
  EXPECT_NE(text.find(bad.string() + ": cellsData[3].p: position 0_0 repeated\n"), std::string::npos) << text;
  EXPECT_NE(text.find(missing.string() + ": not a readable file (No such file or directory)\n"), std::string::npos) << text;
  std::ostringstream alone;
  EXPECT_EQ(CheckLevelFiles({good}, alone), 0);
}
