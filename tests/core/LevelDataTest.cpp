/*
 * Runs level texts, fixture files and built-in assets through the level reader, writer and file
 * checker, and compares the records, error words, log lines and output with literal values.
 * Parsing yields an optional record, and a refusal fills a LevelParseError and logs a line; the
 * writer tests start from a parsed record and feed the written text back to a reader. The tests
 * share no changing state, only fixture and asset folders that they read. Because expectations
 * repeat fixture contents and exact messages, a change to a fixture or to the wording of a reason
 * has to be made here as well.
 */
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

// Takes ordered_json because it keeps members in the order of the text. The library's default json
// type sorts them by name, which would make a check of the written order meaningless.
std::vector<std::string> Keys(const nlohmann::ordered_json& j) {
  std::vector<std::string> keys;
  for (auto it = j.begin(); it != j.end(); ++it) keys.push_back(it.key());
  return keys;
}

}  // namespace

// Each malformed fixture is rejected as a whole, with the member and the reason named, word for
// word: level designers and the store's log read them.
TEST(LevelParser, RejectsMalformedFiles) {
  // `file` is the fixture's name without ".json". `member` is the path to the offending value,
  // with array indexes from 0, and is empty when the document as a whole is at fault.
  struct Case {
    const char* file;
    const char* member;
    const char* reason;
  };
  // Absent members show up through their defaults: a missing starsScore reads as a list of 0
  // entries, and a missing p as the empty string, which then fails the two-field check. Indexes
  // count from 0, so targets[4] is the fifth goal, the first one beyond the 4 displays. A new
  // fixture in bad_levels needs a row here, or the count at the end of the test fails.
  const Case cases[] = {
      {"not_json", "", "not JSON"},
      {"not_object", "", "not a JSON object (array)"},
      {"limit_move_string", "limitMove", "is not an integer (string)"},
      {"limit_move_float", "limitMove", "is not an integer (number)"},
      {"limit_move_negative", "limitMove", "is negative"},
      {"stars_two", "starsScore", "has 2 entries, not 3"},
      {"stars_four", "starsScore", "has 4 entries, not 3"},
      {"stars_third_zero", "starsScore", "third threshold is not above 0"},
      {"stars_third_negative", "starsScore", "third threshold is not above 0"},
      {"stars_absent", "starsScore", "has 0 entries, not 3"},
      {"stars_not_array", "starsScore", "is not an array (number)"},
      {"cells_not_array", "cellsData", "is not an array (object)"},
      {"cell_not_object", "cellsData[1]", "is not an object (string)"},
      {"position_x_9", "cellsData[1].p", "position 9_0 outside 0..8"},
      {"position_y_negative", "cellsData[1].p", "position 1_-1 outside 0..8"},
      {"position_not_decimal", "cellsData[1].p", "\"1_a\" is not two decimal fields joined by \"_\""},
      {"position_one_field", "cellsData[1].p", "\"10\" is not two decimal fields joined by \"_\""},
      {"position_three_fields", "cellsData[1].p", "\"1_0_0\" is not two decimal fields joined by \"_\""},
      {"position_number", "cellsData[1].p", "is not a string (number)"},
      {"position_repeated", "cellsData[3].p", "position 0_0 repeated"},
      {"position_absent", "cellsData[1].p", "\"\" is not two decimal fields joined by \"_\""},
      {"cell_kind_unknown", "cellsData[1].type", "unknown cell kind 24"},
      {"block_kind_unknown", "cellsData[1].type", "unknown block kind 21"},
      {"type_not_decimal", "cellsData[1].type", "\"1_x\" is not two decimal fields joined by \"_\""},
      {"type_plus_sign", "cellsData[1].type", "\"+1_1\" is not two decimal fields joined by \"_\""},
      {"c_three_entries", "cellsData[1].c", "has 3 entries, not 4"},
      {"b_string_entry", "cellsData[1].b[1]", "is not an integer (string)"},
      {"spawn_kind_unknown", "cellsData[1].i", "unknown block kind 30"},
      {"spawn_percent_over", "cellsData[1].i", "percentage 101 outside 0..100"},
      {"spawn_not_decimal", "cellsData[1].i", "\"1_5%\" is not two decimal fields joined by \"_\""},
      {"bubble_two", "cellsData[1].bb", "is neither 0 nor 1"},
      {"teleport_below_minus_one", "cellsData[1].tI", "teleport id below -1"},
      {"teleport_string", "cellsData[1].tO", "is not an integer (string)"},
      {"goal_four_fields", "targets[0]", "\"1_1_1_5\" is not five decimal fields joined by \"_\""},
      {"goal_not_decimal", "targets[0]", "\"1_1_1_five_2\" is not five decimal fields joined by \"_\""},
      {"goal_not_string", "targets[0]", "is not a string (number)"},
      {"goal_block_kind_unknown", "targets[0]", "unknown block kind 99"},
      {"goal_cell_kind_unknown", "targets[0]", "unknown cell kind 99"},
      {"goal_negative_amount", "targets[0]", "negative amount"},
      {"goal_fifth_display", "targets[4]", "more goals than the 4 goal displays"},
      {"targets_not_array", "targets", "is not an array (string)"},
      {"level_overflow", "level", "is out of range"},
  };
  // Counts the rows whose fixture was found, to be compared with the folder's contents after the
  // loop.
  std::size_t files = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    const fs::path path = kFixtures / "bad_levels" / (std::string(c.file) + ".json");
    // Stops the whole test at a row without a file, so a misspelt name is not mistaken for a
    // parser result.
    ASSERT_TRUE(fs::exists(path));
    ++files;
    // Created afresh for each row and before the parse, so that the single line expected below can
    // only come from this file.
    LogCapture log;
    LevelParseError error;
    // The bare file name goes in as the source name, and the log line must repeat it without the
    // folder.
    auto level = ParseLevelData(ReadFile(path), path.filename().string(), &error);
    EXPECT_FALSE(level.has_value());
    EXPECT_EQ(error.member, c.member);
    EXPECT_EQ(error.reason, c.reason);
    // Has to be an ASSERT: lines[0] is read below and must not be touched when nothing was logged.
    ASSERT_EQ(log.lines.size(), 1u);
    // The member and its colon drop out together when there is no member. That gives "Level file
    // not_json.json rejected: not JSON", but "Level file limit_move_negative.json rejected:
    // limitMove: is negative".
    const std::string member = *c.member ? std::string(c.member) + ": " : std::string();
    EXPECT_EQ(log.lines[0], "Level file " + path.filename().string() + " rejected: " + member + c.reason);
  }
  // Every fixture of the folder has its row.
  std::size_t onDisk = 0;
  // Each comparison adds 1 for a .json file and 0 for anything else, so other files in the folder
  // do not upset the count.
  for (const auto& e : fs::directory_iterator(kFixtures / "bad_levels")) onDisk += e.path().extension() == ".json";
  EXPECT_EQ(onDisk, files);
}

// The numbers mirror small_ok.json. The writer's round trip and the file checker's test use the
// same fixture, so an edit to it reaches them too.
TEST(LevelParser, ReadsAValidFile) {
  auto level = ParseLevelData(ReadFile(kFixtures / "levels" / "small_ok.json"), "small_ok.json");
  // Stops here on a refusal, since dereferencing an empty optional below would be undefined.
  ASSERT_TRUE(level.has_value());
  EXPECT_EQ(level->limitMove, 12);
  // The extra parentheses are needed: the preprocessor does not treat braces as grouping, so the
  // commas in the list would otherwise split the macro's arguments.
  EXPECT_EQ(level->starsScore, (std::vector<int>{10, 20, 30}));
  ASSERT_EQ(level->cellsData.size(), 4u);
  EXPECT_EQ(level->cellsData[1].Position(), (CellPosition{1, 0}));
  EXPECT_EQ(level->cellsData[1].Kinds().cellType, CellType::NORMAL);
  EXPECT_EQ(level->cellsData[1].Kinds().blockType, BlockType::NORMAL);
  EXPECT_EQ(level->cellsData[1].b[0], 2);
  EXPECT_EQ(level->cellsData[2].Kinds().cellType, CellType::NOONE);
  // Goal() gives the decoded form of a goal, while `targets` holds the goals as strings of five
  // decimal fields.
  LevelGoal g = level->Goal(0);
  EXPECT_FALSE(g.isCellItemGoal);
  EXPECT_EQ(g.block(), BlockType::NORMAL);
  EXPECT_EQ(g.amount, 5);
  EXPECT_EQ(g.id, 2);
  EXPECT_EQ(level->Goal(1).amount, 0);
}

// The default for tI and tO has to be -1 and not 0, because 0 is a real teleport id: the cells at
// index 2 and 3 use it, and a cell that names no teleport must stay distinct from them.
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
  // An empty spawn string is valid and decodes to a rule with a chance of 0 percent.
  EXPECT_EQ(first.Spawn().percent, 0);
  EXPECT_EQ(level->cellsData[2].tI, 0);
  EXPECT_EQ(level->cellsData[2].tO, -1);
  EXPECT_EQ(level->cellsData[3].tO, 0);
  // A fifth goal string with amount 0 is accepted; a goal of amount 0 is hidden whatever it holds.
  EXPECT_EQ(level->targets.size(), 5u);
  EXPECT_EQ(level->Goal(1).amount, 0);
  // An amount of 0 does not cut decoding short; the goal's other fields are still filled in.
  EXPECT_TRUE(level->Goal(1).isCellItemGoal);
}

// starsScore is the one member without a usable default: left out, it counts as 0 entries where 3
// are required. With it present, everything else may be missing, and the record has no cells and a
// move limit of 0.
TEST(LevelParser, AnEmptyObjectNeedsItsStarThresholds) {
  EXPECT_FALSE(ParseLevelData("{}", "empty").has_value());
  auto level = ParseLevelData(R"({"starsScore":[1,2,3]})", "minimal");
  ASSERT_TRUE(level.has_value());
  EXPECT_TRUE(level->cellsData.empty());
  EXPECT_EQ(level->limitMove, 0);
}

// The level parser reads the text itself, without the general JSON library, and must take and
// refuse exactly what that library does, with the same record and the same words. Each text is
// read both ways; `accepted` says which way the case is meant to go.
TEST(LevelParser, ReadsTextsAsTheGeneralJsonReaderDoes) {
  // Holds the members of a valid level without the outer braces, so that a case can put its own
  // members in front. It leaves out limitMove, level and note, so nothing after a case's own value
  // can override it.
  const std::string body = R"("starsScore":[1,2,3],"cellsData":[{"p":"0_0","type":"1_1"}],"targets":["1_0_1_3_0"])";
  // `members` must bring its own trailing comma, as `body` follows directly: "limitMove":5,
  // becomes {"limitMove":5,"starsScore":... and an empty string gives the plain valid level.
  const auto level = [&](const std::string& members) { return "{" + members + body + "}"; };
  // `text` is a std::string because some cases contain a NUL, at which a plain C string would end.
  struct Case {
    const char* name;
    std::string text;
    bool accepted;
  };
  const Case cases[] = {
      {"plain", level(R"("limitMove":5,)"), true},
      {"byte order mark", "\xEF\xBB\xBF" + level(""), true},
      {"broken byte order mark", "\xEF\xBB" + level(""), false},
      {"byte order mark after a space", " \xEF\xBB\xBF" + level(""), false},
      {"white space of every kind", " \t\r\n" + level(R"( "limitMove" :	5 ,)") + "\n\t ", true},
      {"repeated member: the last counts", level(R"("limitMove":"x","limitMove":7,)"), true},
      {"repeated member: the last is bad", level(R"("limitMove":7,"limitMove":"x",)"), false},
      {"escaped member name", level(R"("limit\u004dove":9,)"), true},
      {"escaped position", R"({"starsScore":[1,2,3],"cellsData":[{"p":"\u0030_\/0","type":"1_1"}]})", false},
      {"escaped position that reads well", R"({"starsScore":[1,2,3],"cellsData":[{"p":"\u0030_0","type":"1_1"}]})", true},
      {"quote and backslash in a position", R"({"starsScore":[1,2,3],"cellsData":[{"p":"0\"_\\0"}]})", false},
      {"nul and tab escapes in a position", R"({"starsScore":[1,2,3],"cellsData":[{"p":"\u0000_\t"}]})", false},
      {"surrogate pair", level(R"("note":"\ud83d\ude00",)"), true},
      {"high surrogate alone", level(R"("note":"\ud83d",)"), false},
      {"high surrogate and a letter", level(R"("note":"\ud83dx",)"), false},
      {"low surrogate alone", level(R"("note":"\ude00",)"), false},
      {"bad hex digit", level(R"("note":"\u12G4",)"), false},
      {"unknown escape", level(R"("note":"\x41",)"), false},
      {"three-byte UTF-8", level("\"note\":\"\xE2\x82\xAC\","), true},
      {"four-byte UTF-8", level("\"note\":\"\xF0\x9F\x98\x80\","), true},
      {"overlong UTF-8", level("\"note\":\"\xC0\x80\","), false},
      {"UTF-8 surrogate", level("\"note\":\"\xED\xA0\x80\","), false},
      {"UTF-8 past U+10FFFF", level("\"note\":\"\xF4\x90\x80\x80\","), false},
      {"cut UTF-8", level("\"note\":\"\xE2\x82\","), false},
      {"lone continuation byte", level("\"note\":\"\x80\","), false},
      {"raw control character", level("\"note\":\"a\x01\","), false},
      {"DEL is a plain character", level("\"note\":\"\x7F\","), true},
      {"nul after the value ends the text", level("") + std::string(1, '\0') + "} x", true},
      {"nul inside the value", R"({"starsScore":)" + std::string(1, '\0') + "[1,2,3]}", false},
      {"nul inside a string", level("\"note\":\"a" + std::string(1, '\0') + "\","), false},
      {"unterminated string", R"({"starsScore":[1,2,3],"note":"abc)", false},
      {"whole number written as 1.0", level(R"("limitMove":1.0,)"), false},
      {"exponent", level(R"("limitMove":1e1,)"), false},
      {"exponent with sign", level(R"("note":-1.5E+3,)"), true},
      {"minus zero", level(R"("limitMove":-0,)"), true},
      {"leading zero", level(R"("limitMove":01,)"), false},
      {"point without digits", level(R"("note":1.,)"), false},
      {"exponent without digits", level(R"("note":2e+,)"), false},
      {"lone minus", level(R"("note":-,)"), false},
      {"plus sign", level(R"("note":+1,)"), false},
      {"double that overflows", level(R"("note":1e400,)"), false},
      {"double that underflows", level(R"("note":1e-400,)"), true},
      {"whole number past 64 bits", level(R"("level":99999999999999999999,)"), false},
      {"whole number of 400 digits", level("\"note\":1" + std::string(400, '0') + ","), false},
      {"largest 64-bit whole number", level(R"("level":18446744073709551615,)"), false},
      {"smallest 64-bit whole number", level(R"("level":-9223372036854775808,)"), false},
      {"below the smallest 64-bit number", level(R"("level":-9223372036854775809,)"), false},
      {"largest int", level(R"("level":2147483647,)"), true},
      {"smallest int", level(R"("level":-2147483648,)"), true},
      {"literals", level(R"("a":true,"b":false,"c":null,)"), true},
      {"cut literal", level(R"("a":tru,)"), false},
      {"capital literal", level(R"("a":True,)"), false},
      {"deep nesting", level("\"deep\":" + std::string(5000, '[') + std::string(5000, ']') + ","), true},
      {"unclosed nesting", level("\"deep\":" + std::string(50, '[') + ","), false},
      {"trailing comma in an array", R"({"starsScore":[1,2,3,]})", false},
      {"trailing comma in an object", R"({"starsScore":[1,2,3],})", false},
      {"comma first", R"({,"starsScore":[1,2,3]})", false},
      {"missing colon", R"({"starsScore" [1,2,3]})", false},
      {"member name not a string", R"({starsScore:[1,2,3]})", false},
      {"comment", level("") + "// end", false},
      {"second value", level("") + "{}", false},
      {"empty text", "", false},
      {"only spaces", "  \n", false},
      {"a number alone", "5", false},
      {"a string alone", R"("level")", false},
      {"an array alone", "[]", false},
      {"cell that is an array", R"({"starsScore":[1,2,3],"cellsData":[[]]})", false},
      {"empty arrays and objects", level(R"("x":{},"y":[],"z":[{}],)"), true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    LogCapture log;
    // One error per reader, so that neither can overwrite the other's before they are compared.
    LevelParseError fast, general;
    const auto a = ParseLevelData(c.text, "case", &fast);
    std::optional<LevelDataModule> b;
    // The last argument turns exceptions off: malformed text then gives a discarded value, which
    // is tested below, where the default would throw out of the test.
    const nlohmann::json j = nlohmann::json::parse(c.text, nullptr, false);
    if (j.is_discarded()) {
      // Malformed text never reaches LevelDataFromJson, so its error is filled in by hand, with
      // the empty member and the words that the not_json fixture expects.
      general = LevelParseError{"", "not JSON"};
    } else {
      b = LevelDataFromJson(j, "case", &general);
    }
    // Both results are held against `accepted` as well as against each other, so the two readers
    // cannot pass by being wrong in the same way.
    EXPECT_EQ(a.has_value(), c.accepted);
    EXPECT_EQ(b.has_value(), c.accepted);
    // The checks above do not stop the test, so one reader may have refused here. Records are
    // compared only when both exist.
    if (a && b) {
      EXPECT_EQ(*a, *b);
    }
    // Compared for accepted texts too, where both errors must have been left alike.
    EXPECT_EQ(fast.member, general.member);
    EXPECT_EQ(fast.reason, general.reason);
  }
}

// The fixture's cells leave members out, yet the writer must put out the full set for a cell, in a
// fixed order. The output is read back as ordered_json so that this order is still there to
// compare.
TEST(LevelWriter, WritesMembersInTheFormatOrder) {
  auto level = ParseLevelData(ReadFile(kFixtures / "levels" / "sparse_ok.json"), "sparse_ok.json");
  ASSERT_TRUE(level.has_value());
  auto j = nlohmann::ordered_json::parse(WriteLevelData(*level));
  EXPECT_EQ(Keys(j), (std::vector<std::string>{"limitMove", "starsScore", "level", "cellsData", "targets"}));
  EXPECT_EQ(Keys(j["cellsData"][0]), (std::vector<std::string>{"p", "type", "c", "b", "i", "bb", "cage", "tI", "tO"}));
  // The default is written out as -1 and not dropped, so the file says outright that the cell has
  // no teleport.
  EXPECT_EQ(j["cellsData"][0]["tI"], -1);
  // Members the parser ignores are not kept in the record, so they do not come back on writing.
  EXPECT_FALSE(j.contains("comment"));
}

// Compares the first written text with the second, not with the fixture: sparse_ok.json lacks
// members that the writer adds, so its own text cannot survive. From the first writing on, neither
// record nor text may change.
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
  // Compares the whole text, so a difference in spacing, line breaks or the end of the file fails
  // as well as one in the values.
  EXPECT_EQ(WriteLevelData(*level), text);
}

// The split demands the exact number of fields, each a plain decimal that fits an int; a leading
// minus is allowed, a plus or a space is not. "1__2" is asked for 3 fields on purpose: the count
// is right, so only the empty middle field can make it fail. "99999999999_1" fails because its
// first field is beyond 2147483647.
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
  // "9_0" splits into two good fields and is refused only by the board's range 0..8. "8_8" below
  // is the last position inside it.
  EXPECT_FALSE(ParseCellPosition("9_0").has_value());
  EXPECT_FALSE(ParseCellPosition("0_-1").has_value());
  EXPECT_EQ(ParseCellPosition("8_8")->x, 8);
  // The empty string is a valid rule with 0 percent, unlike an empty position. In "6_30" the first
  // field is the block kind, here CANDY, and the second the percentage; "6_-1" falls below the
  // range whose upper end the spawn_percent_over fixture tests.
  EXPECT_EQ(ParseSpawnRule("")->percent, 0);
  EXPECT_EQ(ParseSpawnRule("6_30")->blockType, BlockType::CANDY);
  EXPECT_FALSE(ParseSpawnRule("6_-1").has_value());
}

// TypeOf uses the level number directly as the index. In [0,0,1,2], level 2 finds 1 (Boss) and
// level 3 finds 2 (Candy), while 4 and -1 lie outside the list and give Animal, the kind numbered
// 0, without an error.
TEST(LevelsInfo, ReadsTheCatalogue) {
  auto info = ParseLevelsInfo(R"({"listLevelType":[0,0,1,2]})", "info");
  ASSERT_TRUE(info.has_value());
  EXPECT_EQ(info->TypeOf(2), LevelType::Boss);
  EXPECT_EQ(info->TypeOf(3), LevelType::Candy);
  EXPECT_EQ(info->TypeOf(4), LevelType::Animal) << "levels past the list read as the first kind";
  EXPECT_EQ(info->TypeOf(-1), LevelType::Animal);
  EXPECT_EQ(WriteLevelsInfo(*info), R"({"listLevelType":[0,0,1,2]})");

  // In turn: a kind number beyond the known ones, a string in place of the list, a string as an
  // entry, an array as the document, and broken JSON. Each must be refused with exactly one log
  // line.
  for (const char* bad : {R"({"listLevelType":[0,3]})", R"({"listLevelType":"0"})", R"({"listLevelType":[0,"1"]})",
                          "[0,1]", "{"}) {
    LogCapture log;
    EXPECT_FALSE(ParseLevelsInfo(bad, "info").has_value()) << bad;
    EXPECT_EQ(log.lines.size(), 1u) << bad;
  }
}

// A level past the end of the list silently reads as Animal, so a catalogue that is too short
// would go unnoticed in play; this test makes it fail.
TEST(LevelsInfo, BuiltInCatalogueCoversTheBuiltInLevels) {
  auto info = ParseLevelsInfo(ReadFile(fs::path(BURSTWOOD_ASSETS_DIR) / "LevelsInfo" / "LevelsInfoFile.json"), "LevelsInfoFile");
  ASSERT_TRUE(info.has_value());
  // Counts upward from Level_1.json and stops at the first missing number, so files after a gap
  // are not counted.
  int levels = 0;
  while (fs::exists(fs::path(BURSTWOOD_ASSETS_DIR) / "Levels" / ("Level_" + std::to_string(levels + 1) + ".json"))) ++levels;
  EXPECT_GE(levels, 20);
  // The extra entry is for index 0, which comes before level 1: 20 levels need at least 21
  // entries.
  EXPECT_GE(info->listLevelType.size(), static_cast<std::size_t>(levels + 1));
}

// The two paths for a level differ: the online one has a leading slash and the .json ending, the
// resource one has neither.
TEST(DownloadArgument, IsTheObjectWithItsPath) {
  EXPECT_EQ(WriteDownloadAPIArg(DownloadAPIArg{LevelOnlinePath(12)}), R"({"path":"/Level_12.json"})");
  EXPECT_EQ(LevelResourcePath(12), "Levels/Level_12");
}

TEST(CheckLevel, EveryBuiltInLevelPasses) {
  std::vector<fs::path> files;
  for (const auto& e : fs::directory_iterator(fs::path(BURSTWOOD_ASSETS_DIR) / "Levels"))
    if (e.path().extension() == ".json") files.push_back(e.path());
  // Guards against a wrong or emptied folder, for which the check would otherwise succeed without
  // having read a level.
  ASSERT_GE(files.size(), 20u);
  std::ostringstream out;
  EXPECT_EQ(CheckLevelFiles(files, out), 0) << out.str();
  std::istringstream lines(out.str());
  std::string line;
  // Counts the lines ending in ": ok" and compares them with the number of files, so a file that
  // was skipped without a report fails the test even if the result is 0.
  std::size_t ok = 0;
  while (std::getline(lines, line)) ok += line.ends_with(": ok");
  EXPECT_EQ(ok, files.size());
}

// The result is a status and not a count: two of the three files fail and it is still 1. A bad
// file must not end the run, as the missing file listed after it has to be reported too.
TEST(CheckLevel, ReportsEachBadFileAndFails) {
  LogCapture quiet;
  const fs::path good = kFixtures / "levels" / "small_ok.json";
  const fs::path bad = kFixtures / "bad_levels" / "position_repeated.json";
  const fs::path missing = kFixtures / "levels" / "no_such_file.json";
  std::ostringstream out;
  EXPECT_EQ(CheckLevelFiles({good, bad, missing}, out), 1);
  const std::string text = out.str();
  EXPECT_NE(text.find(good.string() + ": ok\n"), std::string::npos) << text;
  // The checker prints the path, the member and the reason, in the same words the parser's error
  // carries for this fixture.
  EXPECT_NE(text.find(bad.string() + ": cellsData[3].p: position 0_0 repeated\n"), std::string::npos) << text;
  EXPECT_NE(text.find(missing.string() + ": not a readable file (No such file or directory)\n"), std::string::npos) << text;
  // Checks the good file again with a stream of its own, showing that the 1 above came from the
  // other two files.
  std::ostringstream alone;
  EXPECT_EQ(CheckLevelFiles({good}, alone), 0);
}
