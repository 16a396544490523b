/*
 * Checks the cross-promotion download from setting to screen, using a real HTTP server on the
 * loopback address. Each test that downloads starts a BundleServer, puts its URL in the settings
 * through the harness's prepare step, so that it is there before the hub exists, and then steps
 * the world in WaitFor until the download ends. The other cases cover a missing or empty setting
 * and bundles that must be rejected.
 */
#include <gtest/gtest.h>
#include <httplib.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "engine/Settings.h"
#include "services/VideoAds.h"
#include "ServicesHarness.h"

namespace {

const char* kBundle =
    R"({"AdsModule": {"objFull": {"title": "Try our other game", "text": "Free", "sprite": "ui_gift"},
        "miniClip": "promo_small"}, "videoNen": "promo_back"})";

// Serves one fixed body and counts the requests. The counter is atomic because the handler runs on
// the server's threads while the test reads it; body is set before the thread starts and not
// changed afterwards.
struct BundleServer {
  httplib::Server server;
  std::atomic<int> requests{0};
  std::string body;
  int port = 0;
  std::thread thread;
  explicit BundleServer(std::string b) : body(std::move(b)) {
    server.Get("/bundle", [this](const httplib::Request&, httplib::Response& res) {
      ++requests;
      res.set_content(body, "application/octet-stream");
    });
    // Binding here, before the thread starts, makes the port known to url() as soon as the
    // constructor returns.
    port = server.bind_to_any_port("127.0.0.1");
    thread = std::thread([this] { server.listen_after_bind(); });
    // stop() before the accept loop runs would be lost and the join would hang.
    while (!server.is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  ~BundleServer() {
    server.stop();
    thread.join();
  }
  std::string url() const { return "http://127.0.0.1:" + std::to_string(port) + "/bundle"; }
};

// The download takes real time: a generous deadline, so a slow, loaded machine still gets there.
void WaitFor(ServicesHarness& h, VideoAds* v) {
  // One step comes before the first check, since a download not yet begun would also read as not
  // downloading and end the loop at once. On time-out the function just returns and leaves it to
  // the caller's expectations to report.
  h.world.Step();
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (v->downloading() && std::chrono::steady_clock::now() < until) {
    h.world.Step();
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
}

}  // namespace

TEST(VideoAds, OffUnlessConfigured) {
  struct Case {
    const char* name;
    bool emptySetting;    // the key is there with an empty value
    bool bundleOnDisk;    // a valid bundle is left in the data folder by an earlier run
  };
  const Case cases[] = {
      {"no setting", false, false},
      {"an empty setting", true, false},
      {"no setting but an old bundle on disk", false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Declared before the harness, so it already listens while the hub starts up.
    LogCapture log;
    ServicesHarness h([&](ServicesHarness& s) {
      if (c.emptySetting) s.world.settings().Set("cross_promo_bundle_url", "");
      if (c.bundleOnDisk) test::WriteFile(s.world.dataDir() / VideoAds::kBundleFile, kBundle);
    });
    h.Seconds(VideoAds::kChangeSeconds * 2);
    auto* v = VideoAds::instance();
    ASSERT_NE(v, nullptr);
    EXPECT_FALSE(v->configured());
    EXPECT_FALSE(v->downloading());
    EXPECT_TRUE(v->listAds.empty());
    EXPECT_FALSE(v->miniVideoAds->gameObject->activeSelf());
    v->ShowAds();
    EXPECT_FALSE(v->objAds->activeSelf());
    // front() needs a line to exist; googletest evaluates the streamed message only when the
    // expectation fails, so there is one by then.
    EXPECT_TRUE(log.lines.empty()) << "nothing is tried, so nothing is reported: " << log.lines.front();
  }
}

TEST(VideoAds, AConfiguredBundleIsDownloadedCheckedAndShown) {
  BundleServer server(kBundle);
  ServicesHarness h([&](ServicesHarness& s) { s.world.settings().Set("cross_promo_bundle_url", server.url()); });
  auto* v = VideoAds::instance();
  WaitFor(h, v);
  EXPECT_EQ(server.requests.load(), 1);
  ASSERT_EQ(v->listAds.size(), 1u);
  EXPECT_EQ(v->listAds[0].miniAdsClip, "promo_small");
  EXPECT_TRUE(std::filesystem::exists(h.world.dataDir() / VideoAds::kBundleFile));
  EXPECT_EQ(v->ShowingAds(), 0);
  EXPECT_TRUE(v->miniVideoAds->playing);
  EXPECT_FALSE(v->objAds->activeSelf());
  v->ShowAds();
  EXPECT_TRUE(v->objAds->activeSelf());
  EXPECT_TRUE(v->listAds[0].objFullClip->activeInHierarchy());
  v->listAds[0].objFullClip->GetComponent<FullVideoAds>()->Close();
  EXPECT_FALSE(v->objAds->activeSelf());
}

TEST(VideoAds, ABadOrOversizedBundleIsNotUsed) {
  struct Case {
    std::string body;
    const char* why;
  };
  const std::vector<Case> cases = {
      {"not json", "not a JSON object"},
      {R"({"AdsModule": {"objFull": {}, "miniClip": "../../etc/passwd"}})", "bad clip name"},
      {R"({"AdsModule": {"objFull": {"sprite": "a b"}, "miniClip": "x"}})", "bad sprite name"},
      {R"({"AdsModule": {"miniClip": "x"}})", "AdsModule incomplete"},
  };
  // ParseBundle is called directly here, so each reason is checked without a server or a world.
  for (const auto& c : cases) {
    std::string why;
    EXPECT_FALSE(VideoAds::ParseBundle(c.body, &why)) << c.body;
    EXPECT_EQ(why, c.why);
  }
  std::string why;
  EXPECT_TRUE(VideoAds::ParseBundle(kBundle, &why)) << why;

  // Ten bytes above the limit, sent through the whole download path; afterwards no ad is listed,
  // no file is on disk and a warning is logged.
  BundleServer big(std::string(VideoAds::kMaxBundleBytes + 10, ' '));
  LogCapture log;
  ServicesHarness h([&](ServicesHarness& s) { s.world.settings().Set("cross_promo_bundle_url", big.url()); });
  auto* v = VideoAds::instance();
  WaitFor(h, v);
  EXPECT_TRUE(v->listAds.empty());
  EXPECT_FALSE(std::filesystem::exists(h.world.dataDir() / VideoAds::kBundleFile));
  EXPECT_TRUE(log.Contains("no cross-promotion"));
}
