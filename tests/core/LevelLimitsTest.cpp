/*
 * Small level texts go through two entry points here: the parser that applies the play limits, and
 * the checker that takes a list of files. The first test parses text in memory and compares the
 * member and reason of the error. The second writes the same kind of text to a temporary folder
 * and compares the return status with the start of the printed line. Both build on one template,
 * so a bad level differs from a good one only in its move count or its cells.
 */
#include <sys/stat.h>

#include <filesystem>
#include <sstream>
#include <string>

#include <gtest/gtest.h>

#include "core/LevelCheck.h"
#include "core/LevelData.h"
#include "core/LevelLimits.h"
#include "TestSupport.h"

namespace fs = std::filesystem;

namespace {

// A well-formed level text with the given move limit and cells.
std::string LevelText(long long moves, const std::string& cells) {
  return "{\"limitMove\":" + std::to_string(moves) + ",\"starsScore\":[1,2,3],\"level\":1,\"cellsData\":[" + cells +
         "],\"targets\":[]}";
}

const std::string kCell = R"({"p":"0_0","type":"1_1","c":[0,0,0,0],"b":[0,0,0,0],"i":"","bb":0,"cage":0,"tI":-1,"tO":-1})";
// Type 0_0 is a hole, while 1_1 above is a playable cell with a block. The position differs from
// kCell's, so both fit in one level.
const std::string kHole = R"({"p":"1_0","type":"0_0","c":[0,0,0,0],"b":[0,0,0,0],"i":"","bb":0,"cage":0,"tI":-1,"tO":-1})";

}  // namespace

// Levels the file format allows but play could never finish are refused by the game's loaders and
// by --check-level, with the member and the reason.
TEST(LevelLimits, RefusesLevelsPlayCannotRun) {
  struct Case {
    const char* what;
    std::string text;
    const char* member;  // "" when playable
    const char* reason;
  };
  // Both edges are tried: 1 and kMaxLimitMove pass, 0 and kMaxLimitMove + 1 fail. An empty member
  // marks the playable rows.
  const Case cases[] = {
      {"one move", LevelText(1, kCell), "", ""},
      {"the most moves", LevelText(kMaxLimitMove, kCell + "," + kHole), "", ""},
      {"no moves", LevelText(0, kCell), "limitMove", "outside 1..999"},
      {"one move too many", LevelText(kMaxLimitMove + 1, kCell), "limitMove", "outside 1..999"},
      {"the largest int", LevelText(2147483647, kCell), "limitMove", "is 2147483647"},
      {"no cells", LevelText(20, ""), "cellsData", "no board"},
      {"only holes", LevelText(20, kHole), "cellsData", "no playable cell"},
  };
  for (const Case& c : cases) {
    LevelParseError error;
    auto level = ParsePlayableLevel(c.text, c.what, &error);
    if (!*c.member) {
      EXPECT_TRUE(level.has_value()) << c.what << ": " << error.ToString();
      continue;
    }
    EXPECT_FALSE(level.has_value()) << c.what;
    EXPECT_EQ(error.member, c.member) << c.what;
    EXPECT_NE(error.reason.find(c.reason), std::string::npos) << c.what << ": " << error.reason;
    // The format alone still takes it (the editor and the writer work with such drafts).
    EXPECT_TRUE(ParseLevelData(c.text, c.what).has_value()) << c.what;
  }
}

TEST(LevelLimits, CheckLevelReadsOnlyRegularFilesAndAppliesThePlayLimits) {
  test::TempDir dir("check-level");
  test::WriteFile(dir.path / "good.json", LevelText(20, kCell));
  test::WriteFile(dir.path / "huge_moves.json", LevelText(2147483647, kCell));
  test::WriteFile(dir.path / "no_cells.json", LevelText(20, ""));
  fs::create_directory(dir.path / "folder.json");
  // Opening a FIFO for reading normally blocks until a writer comes, so a plain open would hang
  // the test here.
  ASSERT_EQ(::mkfifo((dir.path / "fifo.json").c_str(), 0600), 0);
  struct Case {
    fs::path file;
    const char* line;  // what follows "<file>: "
  };
  const Case cases[] = {
      {dir.path / "good.json", "ok"},
      {dir.path / "huge_moves.json", "limitMove: is 2147483647, outside 1..999"},
      {dir.path / "no_cells.json", "cellsData: is empty"},
      {dir.path / "folder.json", "not a readable file (a folder, not a file)"},
      {dir.path / "fifo.json", "not a readable file (not a regular file)"},
      {"/dev/zero", "not a readable file (not a regular file)"},
  };
  for (const Case& c : cases) {
    std::ostringstream out;
    const int status = CheckLevelFiles({c.file}, out);
    EXPECT_EQ(status, std::string(c.line) == "ok" ? 0 : 1) << c.file;
    // rfind from position 0 matches only at the start, so each line may go on after the expected
    // words.
    EXPECT_EQ(out.str().rfind(c.file.string() + ": " + c.line, 0), 0u) << out.str();
  }
}
