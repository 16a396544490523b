/*
 * Checks how text resources are found below a root folder, using real files in a temporary folder.
 * A resource path carries no extension: it is first checked for form, then tried as .json and
 * after that as .txt, and only a regular file counts. A missing or refused path gives an empty
 * optional, while an empty file gives an empty string, so callers can tell the two apart.
 */
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/Log.h"
#include "engine/Resources.h"

namespace fs = std::filesystem;

namespace {

struct AssetsDir {
  fs::path path;
  AssetsDir() {
    // mkdtemp writes the final name over the X characters, so this must be a writable array and
    // not a pointer to a literal.
    char tmpl[] = "/tmp/burstwood-res-XXXXXX";
    path = ::mkdtemp(tmpl);
  }
  ~AssetsDir() {
    // The error_code overload reports a failed removal without throwing, which a destructor must
    // not do.
    std::error_code ec;
    fs::remove_all(path, ec);
  }
  void Write(const std::string& rel, const std::string& text) const {
    fs::create_directories((path / rel).parent_path());
    // The temporary stream closes at the end of this statement, so the text is on disk before a
    // loader looks for it.
    std::ofstream(path / rel, std::ios::binary) << text;
  }
};

}  // namespace

TEST(Resources, PathCheck) {
  struct Case {
    const char* path;
    bool safe;
  };
  // Accepted paths are segments of letters, digits, '_', '-' and '.', joined by single slashes. An
  // empty segment, "." or ".." as a segment, and any other character cause a refusal.
  const Case cases[] = {
      {"Levels/Level_12", true},
      {"LevelsInfo/LevelsInfoFile", true},
      {"a-b.c/d_e", true},
      {"", false},
      {"/etc/passwd", false},
      {"../secret", false},
      {"Levels/../../x", false},
      {"Levels/..", false},
      {"./Levels/Level_1", false},
      {"Levels//Level_1", false},
      {"Levels/", false},
      {"Levels\\Level_1", false},
      {"Levels/Level 1", false},
      {"Levels/Level_1%2e%2e", false},
      {"Levels/Level_1\n", false},
      {"Levels/\xc3\xa9", false},
      {"~/x", false},
      {"C:x", false},
  };
  for (const auto& c : cases) EXPECT_EQ(eng::Resources::IsSafePath(c.path), c.safe) << '"' << c.path << '"';
  // The explicit length keeps the zero byte in the view; built from the literal alone it would end
  // after "a".
  EXPECT_FALSE(eng::Resources::IsSafePath(std::string_view("a\0b", 3)));
  // Each character here is allowed, so the length alone causes the refusal.
  EXPECT_FALSE(eng::Resources::IsSafePath(std::string(300, 'a')));
}

TEST(Resources, JsonIsTriedBeforeText) {
  AssetsDir dir;
  dir.Write("Levels/Level_1.json", "json one");
  dir.Write("Levels/Level_1.txt", "text one");
  dir.Write("Levels/Level_2.txt", "text two");
  eng::Resources res(dir.path);
  EXPECT_EQ(res.LoadText("Levels/Level_1").value_or("-"), "json one");
  EXPECT_EQ(res.LoadText("Levels/Level_2").value_or("-"), "text two");
  EXPECT_FALSE(res.LoadText("Levels/Level_3").has_value());
  EXPECT_TRUE(res.Exists("Levels/Level_2"));
  EXPECT_FALSE(res.Exists("Levels/Level_3"));
  // The extension is the loader's business: a path that already carries one names another file.
  EXPECT_FALSE(res.LoadText("Levels/Level_1.json").has_value());
}

TEST(Resources, EmptyFileIsAnEmptyText) {
  AssetsDir dir;
  dir.Write("empty.json", "");
  eng::Resources res(dir.path);
  auto t = res.LoadText("empty");
  ASSERT_TRUE(t.has_value());
  EXPECT_EQ(*t, "");
}

TEST(Resources, RefusedPathsReadNothingAndLog) {
  AssetsDir dir;
  // This file really exists outside the root used below, so an empty result comes from the path
  // check and not from a missing file.
  dir.Write("inside/secret.json", "inside");
  dir.Write("Levels/x.json", "x");
  eng::Resources res(dir.path / "Levels");
  std::vector<std::string> lines;
  eng::SetLogSink([&](eng::LogLevel, const std::string& l) { lines.push_back(l); });
  EXPECT_FALSE(res.LoadText("../inside/secret").has_value());
  EXPECT_FALSE(res.Exists("../inside/secret"));
  // The sink refers to the local vector, so it is replaced before that vector goes out of scope.
  eng::SetLogSink({});
  ASSERT_FALSE(lines.empty());
  EXPECT_NE(lines[0].find("refused"), std::string::npos);
  EXPECT_EQ(res.LoadText("x").value_or("-"), "x");
}

TEST(Resources, AFolderIsNotAResource) {
  AssetsDir dir;
  // The folder has the name that is tried first; the loader must pass over it and go on to the
  // .txt file.
  fs::create_directories(dir.path / "Levels" / "Level_5.json");
  dir.Write("Levels/Level_5.txt", "text five");
  eng::Resources res(dir.path);
  EXPECT_EQ(res.LoadText("Levels/Level_5").value_or("-"), "text five");
}
