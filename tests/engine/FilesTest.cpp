#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include <gtest/gtest.h>

#include "engine/Files.h"
#include "engine/Settings.h"
#include "TestSupport.h"

namespace fs = std::filesystem;

// What a mistaken or hostile name can point at: only a regular file within the cap is read, and
// nothing blocks (a FIFO without a writer) or fills the memory (a device that never ends).
TEST(ReadRegularFile, ReadsOnlyRegularFilesWithinTheCap) {
  test::TempDir dir("files");
  test::WriteFile(dir.path / "level.json", "{\"limitMove\":5}");
  test::WriteFile(dir.path / "big.json", std::string(2000, ' '));
  test::WriteFile(dir.path / "empty.json", "");
  fs::create_directory(dir.path / "folder.json");
  ASSERT_EQ(::mkfifo((dir.path / "fifo.json").c_str(), 0600), 0);
  fs::create_symlink(dir.path / "level.json", dir.path / "link.json");

  struct Case {
    fs::path file;
    const char* text;   // nullptr: refused
    const char* error;  // part of the reason when refused
  };
  const Case cases[] = {
      {dir.path / "level.json", "{\"limitMove\":5}", ""},
      {dir.path / "empty.json", "", ""},
      {dir.path / "link.json", "{\"limitMove\":5}", ""},  // a link to a regular file is that file
      {dir.path / "big.json", nullptr, "larger than 1000 bytes"},
      {dir.path / "folder.json", nullptr, "folder"},
      {dir.path / "fifo.json", nullptr, "not a regular file"},
      {"/dev/zero", nullptr, "not a regular file"},
      {dir.path / "missing.json", nullptr, "No such file"},
  };
  for (const Case& c : cases) {
    const eng::FileText read = eng::ReadRegularFile(c.file, 1000);
    if (c.text) {
      ASSERT_TRUE(read.text.has_value()) << c.file << ": " << read.error;
      EXPECT_EQ(*read.text, c.text) << c.file;
    } else {
      EXPECT_FALSE(read.text.has_value()) << c.file;
      EXPECT_NE(read.error.find(c.error), std::string::npos) << c.file << ": " << read.error;
    }
  }
}

TEST(Settings, ASettingsFileThatIsNotARegularFileIsRefusedWithAWord) {
  for (const char* kind : {"folder", "fifo"}) {
    test::TempDir dir("settings-kind");
    const fs::path file = dir.path / "settings.json";
    if (std::string(kind) == "folder") fs::create_directory(file);
    else ASSERT_EQ(::mkfifo(file.c_str(), 0600), 0);
    test::LogCapture log(eng::LogLevel::Warning);
    eng::Settings settings(dir.path);
    EXPECT_FALSE(settings.Get("level_store_url").has_value()) << kind;
    EXPECT_TRUE(log.Contains("settings.json ignored")) << kind;
  }
}
