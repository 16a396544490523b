/*
 * Covers how remote settings replace the built-in defaults, and when they must not. Each test
 * prepares a source in the harness callback, either a local document or a configured address,
 * because the fetch begins while the harness is being built. It then reads the values through
 * h.config() and, in some cases, the captured log. The dependency tests hold the fetch back or let
 * the fix report from another thread, and the web test runs a real server on the loopback address.
 */
#include <gtest/gtest.h>
#include <httplib.h>

#include <atomic>
#include <chrono>
#include <fstream>
#include <thread>

#include "engine/PrefStore.h"
#include "engine/Settings.h"
#include "services/StringValues.h"
#include "ServicesHarness.h"

namespace {

using test::WriteFile;

// The document is captured by value, so the callback does not depend on the caller's string.
std::function<void(ServicesHarness&)> WithLocalDocument(std::string doc) {
  return [doc](ServicesHarness& h) { WriteFile(h.world.dataDir() / JsonRemoteConfigService::kLocalFile, doc); };
}

class NoDependencies : public ServiceDependencies {
 public:
  bool Available() override { return false; }
  void Fix(std::function<void(const std::string&)> done) override { done("Unavailable"); }
};

// Not available until the fix, which reports from its own thread.
class FixedOnAnotherThread : public ServiceDependencies {
 public:
  // Atomic because the worker sets it while the main thread may be asking Available(). reportedOn
  // is a plain field and may be read only after the worker is joined.
  std::atomic<bool> fixed{false};
  std::thread worker;
  std::thread::id reportedOn;
  // Destroying a std::thread that is still joinable ends the process; a test that has already
  // joined it skips this.
  ~FixedOnAnotherThread() override {
    if (worker.joinable()) worker.join();
  }
  bool Available() override { return fixed; }
  void Fix(std::function<void(const std::string&)> done) override {
    worker = std::thread([this, done] {
      fixed = true;
      reportedOn = std::this_thread::get_id();
      done("Available");
    });
  }
};

}  // namespace

TEST(RemoteConfig, WithoutAnyFetchTheDefaultsHold) {
  ServicesHarness h;
  auto* c = h.config();
  ASSERT_NE(c, nullptr);
  // Completed means that the attempt is over, not that values arrived.
  EXPECT_TRUE(c->initCompleted);  // the fetch found no source and completed as a failure
  EXPECT_EQ(c->LevelShowFullScreen(), 5);
  EXPECT_EQ(c->VideoNetwork(), StringValues::secondNetwork);
  EXPECT_EQ(c->RatingLevel(), 5);
  EXPECT_EQ(c->RatingRepeat(), 15);
}

// One document and the values that must be in force after it; warns says whether anything at all
// may be logged.
struct DocumentCase {
  const char* name;
  const char* document;
  int levelShowFullScreen;
  std::string_view videoNetwork;
  int ratingLevel;
  bool warns;
};

class RemoteDocument : public ::testing::TestWithParam<DocumentCase> {};

TEST_P(RemoteDocument, FetchedValuesReplaceDefaultsAndBadValuesKeepThem) {
  const DocumentCase& c = GetParam();
  // Must exist before the harness, since the document is read and judged during its construction.
  LogCapture log;
  ServicesHarness h(WithLocalDocument(c.document));
  auto* rc = h.config();
  EXPECT_TRUE(rc->initCompleted);
  EXPECT_EQ(rc->LevelShowFullScreen(), c.levelShowFullScreen);
  EXPECT_EQ(rc->VideoNetwork(), c.videoNetwork);
  EXPECT_EQ(rc->RatingLevel(), c.ratingLevel);
  EXPECT_EQ(!log.lines.empty(), c.warns);
}

// Refusal works on two levels. A bad value costs only itself: with "abc" for the level and "both"
// for the network, the level stays 5 and the network still changes. A broken structure, a nested
// value or a bad key name costs the whole document, including its good values: beside "../x" the
// valid "3" is ignored too.
INSTANTIATE_TEST_SUITE_P(
    Cases, RemoteDocument,
    ::testing::Values(
        DocumentCase{"TextInteger", R"({"level_show_fullscreen": "3"})", 3, StringValues::secondNetwork, 5, false},
        DocumentCase{"NumberInteger", R"({"level_show_fullscreen": 7, "rating_level": 9})", 7,
                     StringValues::secondNetwork, 9, false},
        DocumentCase{"Both", R"({"video_network": "both"})", 5, StringValues::both, 5, false},
        DocumentCase{"FirstNetwork", R"({"video_network": "orlomob"})", 5, StringValues::firstNetwork, 5, false},
        DocumentCase{"ThirdNetworkIsAValidValue", R"({"video_network": "nonet"})", 5, StringValues::thirdNetwork, 5,
                     false},
        DocumentCase{"NotAnIntegerKeepsDefault", R"({"level_show_fullscreen": "abc", "video_network": "both"})", 5,
                     StringValues::both, 5, true},
        DocumentCase{"FractionKeepsDefault", R"({"level_show_fullscreen": 2.5})", 5, StringValues::secondNetwork,
                     5, true},
        DocumentCase{"UnknownNetworkKeepsDefault", R"({"video_network": "rm -rf"})", 5,
                     StringValues::secondNetwork, 5, true},
        DocumentCase{"NegativeRatingKeepsDefault", R"({"rating_level": "-3"})", 5, StringValues::secondNetwork, 5,
                     true},
        DocumentCase{"MalformedRejectedWhole", R"({"level_show_fullscreen": "3")", 5,
                     StringValues::secondNetwork, 5, true},
        DocumentCase{"NotAnObjectRejected", R"([1, 2, 3])", 5, StringValues::secondNetwork, 5, true},
        DocumentCase{"NestedValueRejectsTheWholeDocument", R"({"video_network": "both", "x": {"a": 1}})", 5,
                     StringValues::secondNetwork, 5, true},
        DocumentCase{"BadKeyNameRejectsTheWholeDocument", R"({"level_show_fullscreen": "3", "../x": "1"})", 5,
                     StringValues::secondNetwork, 5, true}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(RemoteConfig, OversizedDocumentIsRejected) {
  LogCapture log;
  // The padding alone is 70 x 1024 = 71680 characters. The document is otherwise well formed and
  // asks for 3, so the 5 below comes from its size.
  std::string big = R"({"level_show_fullscreen": "3", "pad": ")" + std::string(70 * 1024, 'x') + "\"}";
  ServicesHarness h(WithLocalDocument(big));
  EXPECT_EQ(h.config()->LevelShowFullScreen(), 5);
  EXPECT_TRUE(log.Contains("too large"));
}

TEST(RemoteConfig, SaveToPrefsStoresTheValuesInForceBeforeTheFetch) {
  ServicesHarness h(WithLocalDocument(R"({"level_show_fullscreen": "3", "video_network": "both"})"));
  auto& prefs = h.world.prefs();
  // The preferences hold the default 5 while the config already answers 3, which shows that they
  // were saved before the fetched values took over.
  EXPECT_EQ(prefs.GetString("level_show_fullscreen"), "5");
  EXPECT_EQ(prefs.GetString("video_network"), StringValues::secondNetwork);
  EXPECT_EQ(prefs.GetString("rating_repeat"), "15");
  EXPECT_FALSE(prefs.dirty());  // flushed
  EXPECT_EQ(h.config()->LevelShowFullScreen(), 3);
}

TEST(RemoteConfig, WithoutDependenciesNothingIsFetched) {
  ServicesHarness h(WithLocalDocument(R"({"level_show_fullscreen": "3"})"), std::make_unique<NoDependencies>());
  h.Seconds(0.1);
  EXPECT_FALSE(h.hub->haveDependency);
  EXPECT_TRUE(h.hub->initialised());  // the units are started anyway
  EXPECT_FALSE(h.config()->initCompleted);
  EXPECT_EQ(h.config()->LevelShowFullScreen(), 5);
  // Advertising works without the dependencies.
  ASSERT_NE(h.ads->rewardBasedVideo, nullptr);
  // Time for the simulated video to load.
  h.Seconds(0.5);
  EXPECT_TRUE(h.ads->rewardBasedVideo->IsLoaded());
}

TEST(RemoteConfig, DependencyFixReportedOnAnotherThreadRunsOnTheMainThread) {
  auto deps = std::make_unique<FixedOnAnotherThread>();
  auto* d = deps.get();
  ServicesHarness h(WithLocalDocument(R"({"level_show_fullscreen": "4"})"), std::move(deps));
  // Waits until the report has been made; the harness has started the worker by now. The hub must
  // still be uninitialised, because the result is only acted on in the next Step.
  d->worker.join();
  EXPECT_NE(d->reportedOn, std::this_thread::get_id());
  EXPECT_FALSE(h.hub->initialised());
  h.world.Step();
  EXPECT_TRUE(h.hub->haveDependency);
  EXPECT_TRUE(h.hub->initialised());
  EXPECT_EQ(h.config()->LevelShowFullScreen(), 4);
}

TEST(RemoteConfig, FetchOverTheWebFromTheConfiguredAddress) {
  httplib::Server server;
  // Counted on a server thread and read on this one.
  std::atomic<int> requests{0};
  server.Get("/config.json", [&](const httplib::Request&, httplib::Response& res) {
    ++requests;
    res.set_content(R"({"level_show_fullscreen": "2", "video_network": "orlomob", "rating_level": "x"})",
                    "application/json");
  });
  // The system picks a free port, and binding before the harness is built lets the address contain
  // it. A failed bind ends the test before the thread exists, so none is left unjoined.
  const int port = server.bind_to_any_port("127.0.0.1");
  ASSERT_GT(port, 0);
  std::thread serving([&] { server.listen_after_bind(); });
  // stop() before the accept loop runs would be lost and the join would hang.
  while (!server.is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  {
    ServicesHarness h([port](ServicesHarness& s) {
      s.world.settings().Set("remote_config_url", "http://127.0.0.1:" + std::to_string(port) + "/config.json");
    });
    // The fetch takes real time: a generous deadline, so a slow, loaded machine still gets there.
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    // The fetch finishes in the background, so the loop keeps stepping the world to let its result
    // be taken over.
    while (!h.config()->initCompleted && std::chrono::steady_clock::now() < until) {
      h.world.Step();
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    EXPECT_TRUE(h.config()->initCompleted);
    // Exactly one request, however many steps the loop ran.
    EXPECT_EQ(requests.load(), 1);
    EXPECT_EQ(h.config()->LevelShowFullScreen(), 2);
    EXPECT_EQ(h.config()->VideoNetwork(), StringValues::firstNetwork);
    EXPECT_EQ(h.config()->RatingLevel(), 5);  // "x" refused
  }
  // listen_after_bind returns only once the server is stopped, so the join has to come second.
  server.stop();
  serving.join();
}

TEST(RemoteConfig, AnAddressThatIsNotHttpsIsRefused) {
  LogCapture log;
  ServicesHarness h([](ServicesHarness& s) {
    // Plain http passes for the loopback address in the web test but not for this host. The
    // .invalid ending is reserved and never resolves.
    s.world.settings().Set("remote_config_url", "http://example.invalid/config.json");
    // A usable file with 3 is put beside the address, so falling back to it would show as 3
    // instead of 5.
    WriteFile(s.world.dataDir() / JsonRemoteConfigService::kLocalFile, R"({"level_show_fullscreen": "3"})");
  });
  EXPECT_TRUE(h.config()->initCompleted);
  EXPECT_EQ(h.config()->LevelShowFullScreen(), 5);  // the address wins over the file, and it was refused
  EXPECT_TRUE(log.Contains("refused"));
  for (auto& l : log.lines) EXPECT_EQ(l.find("example.invalid"), std::string::npos) << l;  // never logged
}
