/*
 * Runs the preference store against real files, each test in its own temporary folder. Values
 * enter through the setters, stay in memory until Save, and are checked by building a second store
 * on the same path, since the constructor does the loading. Loading an existing file ends in one
 * of three ways: the values are taken, broken content is moved to a .bad name and the store starts
 * empty, or the file can't be read and saving is disabled. The last test kills a writing child
 * process and inspects what it left on disk.
 */
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "engine/Log.h"
#include "engine/PrefStore.h"
#include "engine/Random.h"
#include "TestSupport.h"

namespace fs = std::filesystem;

namespace {

using test::LogCapture;
using test::ReadFile;
using test::WriteFile;

struct TempDir : test::TempDir {
  TempDir() : test::TempDir("prefs") {}
};

}  // namespace

TEST(PrefStore, ValuesOfEachKindSurviveSaveAndReload) {
  TempDir dir;
  const fs::path file = dir.path / "prefs.json";
  {
    eng::PrefStore store(file);
    // The value is itself JSON text, so its quotes must be escaped in the file and restored on
    // loading.
    store.SetString("Data", "{\"levelMax\":3}");
    store.SetInt("count", -42);
    // 0.1f has no exact binary form, and the check after reloading compares exactly, so the stored
    // text must carry enough digits to give back the same float.
    store.SetFloat("volume", 0.1f);
    // The \xa9 escape stops at 't' because that is not a hex digit; a letter from a to f in its
    // place would be read as part of the escape.
    store.SetString("unicode", "\xc3\xa9t\xc3\xa9");
    EXPECT_TRUE(store.dirty());
    ASSERT_TRUE(store.Save());
    EXPECT_FALSE(store.dirty());
  }
  // A second store shares no memory with the first, so whatever it returns came from the file.
  eng::PrefStore again(file);
  EXPECT_EQ(again.GetString("Data"), "{\"levelMax\":3}");
  EXPECT_EQ(again.GetInt("count"), -42);
  EXPECT_EQ(again.GetFloat("volume"), 0.1f);
  EXPECT_EQ(again.GetString("unicode"), "\xc3\xa9t\xc3\xa9");
  EXPECT_FALSE(again.HasKey("missing"));
  EXPECT_EQ(again.GetString("missing", "fb"), "fb");
  EXPECT_EQ(again.GetInt("missing", 7), 7);
  // A value that is not a number reads as the fallback, not as a partial number.
  EXPECT_EQ(again.GetInt("Data", 9), 9);
  EXPECT_EQ(again.GetFloat("Data", 2.5f), 2.5f);
  // The file itself is a JSON object of string values.
  auto j = nlohmann::json::parse(ReadFile(file));
  ASSERT_TRUE(j.is_object());
  // The number is kept as the string "-42"; a JSON number -42 would not compare equal to it.
  EXPECT_EQ(j["count"], "-42");
}

TEST(PrefStore, WritesAreInMemoryUntilSave) {
  TempDir dir;
  const fs::path file = dir.path / "prefs.json";
  eng::PrefStore store(file);
  store.SetInt("a", 1);
  EXPECT_EQ(store.GetInt("a"), 1);
  EXPECT_FALSE(fs::exists(file));
  ASSERT_TRUE(store.Save());
  store.SetInt("a", 2);
  // The temporary store reads the disk, which still holds the saved 1 while the first store holds
  // an unsaved 2.
  EXPECT_EQ(eng::PrefStore(file).GetInt("a"), 1);
}

TEST(PrefStore, DeleteKeyAndDeleteAll) {
  TempDir dir;
  const fs::path file = dir.path / "prefs.json";
  eng::PrefStore store(file);
  store.SetInt("a", 1);
  store.SetInt("b", 2);
  store.DeleteKey("a");
  EXPECT_FALSE(store.HasKey("a"));
  EXPECT_TRUE(store.HasKey("b"));
  ASSERT_TRUE(store.Save());
  EXPECT_FALSE(eng::PrefStore(file).HasKey("a"));
  store.DeleteAll();
  // Clearing counts as a change: the file still holds "b" until the next Save writes the empty
  // store out.
  EXPECT_TRUE(store.dirty());
  ASSERT_TRUE(store.Save());
  EXPECT_FALSE(eng::PrefStore(file).HasKey("b"));
}

TEST(PrefStore, BrokenFilesAreKeptAsideAndTheStoreStartsEmpty) {
  // Some texts fail to parse, others are valid JSON of the wrong shape: only an object whose
  // values are all strings is accepted. The object cases use the keys "Data" and "a", which is why
  // both are checked to be absent afterwards.
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"{\"Data\": \"x\"", "truncated JSON"},
      {"[\"a\", \"b\"]", "an array"},
      {"{\"a\": 5}", "a number value"},
      {"{\"a\": {\"b\": \"c\"}}", "an object value"},
      {"\x01\x02garbage", "binary garbage"},
      {"", "an empty file"},
  };
  for (const auto& [text, what] : cases) {
    SCOPED_TRACE(what);
    TempDir dir;
    const fs::path file = dir.path / "prefs.json";
    WriteFile(file, text);
    // The capture must be in place before the store is built, because loading and its log message
    // happen in the constructor.
    LogCapture log;
    eng::PrefStore store(file);
    EXPECT_FALSE(store.HasKey("a"));
    EXPECT_FALSE(store.HasKey("Data"));
    EXPECT_TRUE(fs::exists(dir.path / "prefs.json.bad"));
    EXPECT_EQ(ReadFile(dir.path / "prefs.json.bad"), text);
    EXPECT_TRUE(log.Contains("prefs.json")) << "log names the file";
    // The store works on after the refusal.
    store.SetString("a", "b");
    // Moving the broken file aside freed the path, so this Save creates a new prefs.json next to
    // the kept copy.
    ASSERT_TRUE(store.Save());
    EXPECT_EQ(eng::PrefStore(file).GetString("a"), "b");
  }
}

TEST(PrefStore, ABrokenFileNeverOverwritesOneKeptBefore) {
  TempDir dir;
  const fs::path file = dir.path / "prefs.json";
  const std::vector<std::string> broken = {"{\"Data\": \"first", "[\"second\"]", "third"};
  // Each pass puts a new broken file at the same path, and building the store moves it away. The
  // names are taken in order: .bad first, then .bad.1 and .bad.2, so the oldest copy keeps the
  // plain name.
  for (const std::string& text : broken) {
    WriteFile(file, text);
    LogCapture log;
    eng::PrefStore store(file);
    EXPECT_FALSE(store.savingDisabled());
  }
  EXPECT_EQ(ReadFile(dir.path / "prefs.json.bad"), broken[0]);
  EXPECT_EQ(ReadFile(dir.path / "prefs.json.bad.1"), broken[1]);
  EXPECT_EQ(ReadFile(dir.path / "prefs.json.bad.2"), broken[2]);
}

// A record that exists but cannot be read may still hold the player's progress: it is left as it
// is, and the store never saves over it.
TEST(PrefStore, AnUnreadableFileIsLeftAloneAndNeverSavedOver) {
  struct Case {
    std::string what;
    std::function<void(const fs::path&)> make;
    std::function<void(const fs::path&)> check;  // the file is as it was made
  };
  // The text around the digits adds 12 bytes to kMaxFileBytes, so the file is just over the cap.
  // It is otherwise a valid record, so its size is the only reason to refuse it.
  const std::string big = "{\"Data\": \"" + std::string(eng::PrefStore::kMaxFileBytes, '1') + "\"}";
  std::vector<Case> cases = {
      {"larger than the cap", [&](const fs::path& f) { WriteFile(f, big); },
       [&](const fs::path& f) { EXPECT_EQ(ReadFile(f), big); }},
      {"a folder", [](const fs::path& f) { fs::create_directory(f); },
       [](const fs::path& f) { EXPECT_TRUE(fs::is_directory(f)); }},
      {"a FIFO", [](const fs::path& f) { ASSERT_EQ(::mkfifo(f.c_str(), 0600), 0); },
       [](const fs::path& f) { EXPECT_TRUE(fs::is_fifo(f)); }},
  };
  if (::geteuid() != 0)  // root reads whatever the mode says
    cases.push_back({"without read permission",
                     [](const fs::path& f) {
                       WriteFile(f, "{\"Data\": \"progress\"}");
                       fs::permissions(f, fs::perms::none);
                     },
                     [](const fs::path& f) {
                       // Read permission has to come back first, or the test itself could not
                       // compare the content.
                       fs::permissions(f, fs::perms::owner_read);
                       EXPECT_EQ(ReadFile(f), "{\"Data\": \"progress\"}");
                     }});
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    const fs::path file = dir.path / "prefs.json";
    c.make(file);
    LogCapture log;
    // For the FIFO this line must also return: a plain blocking open for reading would wait for a
    // writer, and there is none.
    eng::PrefStore store(file);
    EXPECT_TRUE(store.savingDisabled());
    EXPECT_NE(store.loadProblem().find("prefs.json"), std::string::npos);
    EXPECT_TRUE(log.Contains("prefs.json")) << "log names the file";
    EXPECT_FALSE(store.HasKey("Data"));
    store.SetString("Data", "fresh");
    // Replacing a file by rename needs rights on the folder, not on the file, so the file's mode
    // alone would not prevent the save; the store has to refuse by itself.
    EXPECT_FALSE(store.Save());
    c.check(file);
    EXPECT_FALSE(fs::exists(dir.path / "prefs.json.bad"));
  }
}

TEST(PrefStore, FailedSaveReportsFalseAndKeepsThePreviousFile) {
  TempDir dir;
  const fs::path file = dir.path / "prefs.json";
  {
    eng::PrefStore store(file);
    store.SetString("k", "old");
    ASSERT_TRUE(store.Save());
  }
  // The temporary file's place is taken by a folder: the write cannot happen.
  fs::create_directory(dir.path / "prefs.json.tmp");
  // The entry inside keeps the folder from being removed by a plain remove, which works only on an
  // empty one.
  fs::create_directory(dir.path / "prefs.json.tmp" / "inside");
  eng::PrefStore store(file);
  store.SetString("k", "new");
  LogCapture log;
  EXPECT_FALSE(store.Save());
  // The change is still pending after the failure, so a later Save can try again.
  EXPECT_TRUE(store.dirty());
  EXPECT_FALSE(log.lines.empty());
  EXPECT_EQ(eng::PrefStore(file).GetString("k"), "old");
}

TEST(PrefStore, CreatesItsFolder) {
  TempDir dir;
  // Neither "a" nor "b" exists yet, so more than one level has to be created.
  const fs::path file = dir.path / "a" / "b" / "prefs.json";
  eng::PrefStore store(file);
  store.SetInt("x", 3);
  ASSERT_TRUE(store.Save());
  EXPECT_EQ(eng::PrefStore(file).GetInt("x"), 3);
}

// A child process rewrites large records in a loop; the parent kills it at arbitrary moments.
// Whatever the moment, the file on disk must parse and hold one complete record, never a mix.
TEST(PrefStore, SurvivesAKillAtAnyMomentOfAWrite) {
  TempDir dir;
  const fs::path file = dir.path / "prefs.json";
  constexpr std::size_t kValueSize = 256 * 1024;
  // The letter repeats every 26 generations, so 1 and 27 both give a run of 'b'; the number after
  // '#' tells them apart.
  auto recordFor = [&](long generation) {
    return std::string(kValueSize, static_cast<char>('a' + generation % 26)) + "#" + std::to_string(generation);
  };
  {
    // Generation 0 is saved up front, so even a kill before the child's first write leaves a
    // complete record to check.
    eng::PrefStore store(file);
    store.SetString("record", recordFor(0));
    store.SetString("generation", "0");
    ASSERT_TRUE(store.Save());
  }
  // The fixed seed repeats the same delays on every run, though the point a kill hits still
  // depends on scheduling.
  eng::Random rng(20261223);
  long lastSeen = 0;
  for (int round = 0; round < 25; ++round) {
    SCOPED_TRACE(round);
    int saved[2];
    ASSERT_EQ(::pipe(saved), 0);
    pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      ::close(saved[0]);
      // The child leaves this block only by being killed, so it never runs the parent's checks or
      // returns into the test framework.
      eng::SetLogSink([](eng::LogLevel, const std::string&) {});
      eng::PrefStore store(file);
      // Counting goes on from the generation on disk, so the numbers keep growing from round to
      // round.
      long g = std::stol(store.GetString("generation", "0"));
      for (;;) {
        ++g;
        store.SetString("record", recordFor(g));
        store.SetString("generation", std::to_string(g));
        // One byte is sent only after a successful Save, so a readable pipe tells the parent that
        // a complete write took place.
        if (store.Save()) (void)!::write(saved[1], "s", 1);
      }
    }
    ::close(saved[1]);
    // Every fifth round waits for a completed write first, so a slow, loaded machine still sees
    // the record move on; the others kill at any moment, also before the first write ends.
    if (round % 5 == 4) {
      pollfd p{saved[0], POLLIN, 0};
      ASSERT_EQ(::poll(&p, 1, 60000), 1) << "the child never completed a write";
    }
    ::usleep(static_cast<useconds_t>(rng.Range(1000, 120000)));
    ::kill(child, SIGKILL);
    // Reaping the child makes sure that it is gone before the parent opens the file.
    int status = 0;
    ::waitpid(child, &status, 0);
    ::close(saved[0]);

    LogCapture log;
    eng::PrefStore store(file);
    // Loading would have moved a broken file to this name, so its absence shows that the content
    // was accepted.
    ASSERT_FALSE(fs::exists(dir.path / "prefs.json.bad")) << "the file was broken by the kill";
    ASSERT_TRUE(store.HasKey("generation"));
    const long g = std::stol(store.GetString("generation"));
    // Equal is allowed: a kill before the first Save of a round leaves the previous generation in
    // place.
    EXPECT_GE(g, lastSeen);
    EXPECT_EQ(store.GetString("record"), recordFor(g)) << "the record is not the one of its generation";
    lastSeen = g;
  }
  EXPECT_GT(lastSeen, 0) << "the child never completed a write";
}
