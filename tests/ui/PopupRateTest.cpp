// The settings, rating and exit popups; the store and mail addresses they open.
#include <gtest/gtest.h>

#include "GameHarness.h"
#include "engine/PrefStore.h"
#include "engine/Settings.h"
#include "ui/PopupRate.h"
#include "ui/SoundManager.h"

namespace {

// The null back end, remembering what it was asked to open.
struct RecordingPlatform : eng::Platform {
  // Does the real work behind every override but headless() and OpenURL(), so the game runs as it
  // would on the null platform.
  std::unique_ptr<eng::Platform> inner = eng::MakeNullPlatform();
  // Not owned: it points at the list in RateGame, which has to outlive the world holding this
  // platform.
  std::vector<std::string>* opened;
  explicit RecordingPlatform(std::vector<std::string>* out) : opened(out) {}
  bool headless() const override { return true; }
  bool PollEvents(eng::Input& i) override { return inner->PollEvents(i); }
  eng::Renderer& renderer() override { return inner->renderer(); }
  eng::Audio& audio() override { return inner->audio(); }
  double RealSeconds() const override { return inner->RealSeconds(); }
  // The qualified call runs the base class's version, not the one in inner. A refused address
  // returns false and is not recorded, so a test that finds the list empty knows that no address
  // passed the check.
  bool OpenURL(const std::string& url) override {
    const bool ok = eng::Platform::OpenURL(url);  // the engine's own check of the address
    if (ok) opened->push_back(url);
    return ok;
  }
};

// A game with the recording platform and the settings the popup needs. The order of the members
// matters: opened is declared before g because g's constructor receives its address, and it is
// destroyed after g for the same reason.
struct RateGame {
  std::vector<std::string> opened;
  GameHarness g;
  PopupRate* rate = nullptr;

  // Static because it runs in the initializer list, before g exists.
  static eng::WorldOptions Options(std::vector<std::string>* out) {
    eng::WorldOptions o;
    o.platform = std::make_unique<RecordingPlatform>(out);
    return o;
  }
  // The settings are written once the world exists but before any popup is shown, so a test can
  // still replace them between construction and Open().
  RateGame() : g(Options(&opened)) {
    g.world.settings().Set("store_page_prefix", "https://store.example/details?id=");
    g.world.settings().Set("app_identifier", "com.example.burstwood");
    g.world.settings().Set("support_email", "help@example.com");
  }
  // Goes through the level popup, hides it and waits for the first star to be ready, then keeps
  // the component in rate. On false, rate may still be null, so tests assert the result before
  // going on.
  bool Open() {
    if (!g.ReachLevelPopup()) return false;
    PopupManager::HidePopup(PopupName::POPUP_LEVEL, 0);
    PopupManager::ShowPopup(PopupName::POPUP_RATE, 0);
    if (!g.StepUntil([&] { return g.PopupReady(PopupName::POPUP_RATE, "Board/Stars/star1"); }, 2)) return false;
    rate = g.Popup(PopupName::POPUP_RATE)->GetComponent<PopupRate>();
    return rate != nullptr;
  }
  // Stars count from 1 to 5, matching the object names star1 to star5.
  bool Star(int i) { return g.Click(PopupName::POPUP_RATE, "Board/Stars/star" + std::to_string(i)); }
  // Steps the world while it waits, so checks on the state straight after a click belong before
  // this call.
  bool Closing() {
    return g.StepUntil([&] { return !PopupManager::IsOpen(PopupName::POPUP_RATE); }, 1);
  }
};

}  // namespace

// Escaping works on bytes, not characters: the two bytes C3 A9 of one accented letter become
// %C3%A9. A literal plus becomes %2B, while letters, digits and the underscore stay as they are.
TEST(PopupRate, EscapingWritesSpacesAsPercent20) {
  const std::pair<const char*, const char*> cases[] = {
      {"FEEDBACK", "FEEDBACK"},
      {"a b", "a%20b"},
      {"a+b", "a%2Bb"},
      {"line\nnext", "line%0Anext"},
      {"Model: x86_64", "Model%3A%20x86_64"},
      {"&?=#'\"", "%26%3F%3D%23%27%22"},
      {"\xC3\xA9", "%C3%A9"},
  };
  for (auto [in, out] : cases) EXPECT_EQ(PopupRate::MyEscapeURL(in), out) << in;
  // Both arguments contain a space on purpose. Form encoding would turn it into a plus, which a
  // mail program shows as a plus sign.
  EXPECT_EQ(PopupRate::MyEscapeURL(PopupRate::FeedbackBody("m o", "O S")).find('+'), std::string::npos);
}

TEST(PopupRate, TheFeedbackMailAddress) {
  auto url = PopupRate::MailAddress("help@example.com", "x86_64", "Linux 6.1");
  ASSERT_TRUE(url);
  EXPECT_EQ(*url,
            "mailto:help@example.com?subject=FEEDBACK&body="
            "Please%20leave%20your%20feedback%20here%3A%20%0A%0A%0A%0A%0A_____________________%0A%0A"
            "Please%20Do%20Not%20Modify%20This%3A%0A%0AModel%3A%20x86_64%0AOS%3A%20Linux%206.1%0A"
            "_____________________");
  // Each entry breaks the address in one way: nothing before the @, no dot after it, a second @, a
  // space or line break, or a ? or & that would add fields of its own to the mail link.
  for (const char* bad : {"", "help", "a@b", "@example.com", "help@example.com?cc=x@y.com", "he lp@example.com",
                          "help@example.com\n", "a@b@example.com", "help@example.com&body=x"})
    EXPECT_FALSE(PopupRate::MailAddress(bad, "m", "os")) << bad;
}

TEST(PopupRate, TheStorePageAddress) {
  // The identifier is appended to the prefix as it stands, so the prefix has to end where the
  // identifier belongs.
  EXPECT_EQ(PopupRate::StoreAddress("https://store.example/details?id=", "com.example.burstwood"),
            "https://store.example/details?id=com.example.burstwood");
  EXPECT_FALSE(PopupRate::StoreAddress("", "com.example.burstwood"));
  EXPECT_FALSE(PopupRate::StoreAddress("http://store.example/?id=", "com.example.burstwood"));
  EXPECT_FALSE(PopupRate::StoreAddress("javascript:alert(1)//", "com.example.burstwood"));
  EXPECT_FALSE(PopupRate::StoreAddress("https://store.example/?id=", ""));
  // Characters such as ; & = and the space are refused in the identifier rather than escaped,
  // since they could change the meaning of the query.
  EXPECT_FALSE(PopupRate::StoreAddress("https://store.example/?id=", "com.x;rm -rf"));
  EXPECT_FALSE(PopupRate::StoreAddress("https://store.example/?id=", "a&b=c"));
}

TEST(PopupRate, OkWithoutAStarDoesNothing) {
  RateGame r;
  ASSERT_TRUE(r.Open());
  EXPECT_FALSE(r.g.Popup(PopupName::POPUP_RATE)->Find("Board/bOk")->activeSelf());
  // Called directly because the button is inactive until a star is chosen and could not be
  // clicked. The half second after it gives a wrongly started close time to show.
  r.rate->OK();
  r.g.world.StepSeconds(0.5);
  EXPECT_TRUE(PopupManager::IsOpen(PopupName::POPUP_RATE));
  EXPECT_TRUE(r.opened.empty());
}

// The stars shown and what Ok does follow the last star tapped.
TEST(PopupRate, TheLastStarTappedDecidesWhatOkDoes) {
  struct Case {
    const char* name;
    int first, last;
    bool opensStore;
  };
  const Case cases[] = {
      {"three then five opens the store page", 3, 5, true},
      {"five then three only closes", 5, 3, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    RateGame r;
    ASSERT_TRUE(r.Open());
    ASSERT_TRUE(r.Star(c.first));
    ASSERT_TRUE(r.Star(c.last));
    EXPECT_EQ(r.rate->rateStar, c.last);
    // With 5 tapped and then 3, stars 1 to 3 must be white and 4 and 5 black again, so a lower
    // choice also has to clear the stars above it.
    for (int i = 1; i <= 5; ++i) {
      auto* img = r.g.Popup(PopupName::POPUP_RATE)->Find("Board/Stars/star" + std::to_string(i))->GetComponent<eng::Image>();
      EXPECT_EQ(img->color, i <= c.last ? r.rate->white : r.rate->black) << "star " << i;
    }
    ASSERT_TRUE(r.g.Click(PopupName::POPUP_RATE, "Board/bOk"));
    if (c.opensStore) {
      ASSERT_EQ(r.opened.size(), 1u);
      EXPECT_EQ(r.opened[0], "https://store.example/details?id=com.example.burstwood");
    } else {
      EXPECT_TRUE(r.opened.empty());
    }
    // The star count is stored in both cases, but the rated flag is set only when the store page
    // was opened.
    EXPECT_EQ(GameManager::dataSave().isRated, c.opensStore);
    EXPECT_EQ(GameManager::dataSave().rateStar, c.last);
    EXPECT_TRUE(r.Closing());
  }
}

TEST(PopupRate, FeedbackOpensTheMailAndNeverMarksRated) {
  RateGame r;
  ASSERT_TRUE(r.Open());
  ASSERT_TRUE(r.g.Click(PopupName::POPUP_RATE, "Board/bMail"));
  ASSERT_EQ(r.opened.size(), 1u);
  // rfind with position 0 tests for a prefix. The model and system name come later in the body and
  // depend on the machine, so only the fixed beginning is compared.
  EXPECT_EQ(r.opened[0].rfind("mailto:help@example.com?subject=FEEDBACK&body=Please%20leave", 0), 0u);
  EXPECT_EQ(r.opened[0].find('+'), std::string::npos);
  EXPECT_TRUE(r.Closing());

  PopupManager::ShowPopup(PopupName::POPUP_RATE, 0);
  ASSERT_TRUE(r.g.StepUntil([&] { return r.g.PopupReady(PopupName::POPUP_RATE, "Board/bNever"); }, 2));
  EXPECT_EQ(r.rate->rateStar, 0);  // every opening starts over
  ASSERT_TRUE(r.g.Click(PopupName::POPUP_RATE, "Board/bNever"));
  // The flag is set here with no star chosen, so isRated alone does not mean that the player gave
  // a rating.
  EXPECT_TRUE(GameManager::dataSave().isRated);
  EXPECT_TRUE(r.Closing());
}

TEST(PopupRate, TheLogSaysAnAddressWasOpenedButNeverWhich) {
  // Created before the game so that lines logged during start-up are captured too.
  test::LogCapture log;
  RateGame r;
  ASSERT_TRUE(r.Open());
  ASSERT_TRUE(r.g.Click(PopupName::POPUP_RATE, "Board/bMail"));
  ASSERT_TRUE(r.Closing());
  PopupManager::ShowPopup(PopupName::POPUP_RATE, 0);
  ASSERT_TRUE(r.g.StepUntil([&] { return r.g.PopupReady(PopupName::POPUP_RATE, "Board/Stars/star5"); }, 2));
  ASSERT_TRUE(r.Star(5));
  ASSERT_TRUE(r.g.Click(PopupName::POPUP_RATE, "Board/bOk"));
  // Both kinds of address must really have been opened, otherwise their absence from the log would
  // prove nothing.
  ASSERT_EQ(r.opened.size(), 2u);
  EXPECT_TRUE(log.Contains("OpenURL"));
  for (const char* secret : {"help@example.com", "store.example", "com.example.burstwood", "mailto:"})
    EXPECT_FALSE(log.Contains(secret)) << secret;
}

TEST(PopupRate, WithoutTheSettingsNothingIsOpened) {
  RateGame r;
  // Replaces the constructor's values before the popup opens: the empty mail address and the plain
  // http prefix are both refused when the links are built.
  r.g.world.settings().Set("support_email", "");
  r.g.world.settings().Set("store_page_prefix", "http://insecure.example/?id=");
  ASSERT_TRUE(r.Open());
  ASSERT_TRUE(r.g.Click(PopupName::POPUP_RATE, "Board/bMail"));
  EXPECT_TRUE(r.opened.empty());
  PopupManager::ShowPopup(PopupName::POPUP_RATE, 0.4f);
  ASSERT_TRUE(r.g.StepUntil([&] { return r.g.PopupReady(PopupName::POPUP_RATE, "Board/Stars/star5"); }, 2));
  ASSERT_TRUE(r.Star(5));
  ASSERT_TRUE(r.g.Click(PopupName::POPUP_RATE, "Board/bOk"));
  EXPECT_TRUE(r.opened.empty());
  // The popup still closes when there was nothing to open, so the player is not left stuck in it.
  EXPECT_TRUE(r.Closing());
}

TEST(PopupSetting, LeadsToRateAndExitAndExitStoresTheRecordBeforeQuitting) {
  // Used without Open(), so rate stays null here and the popups are reached through the harness.
  RateGame r;
  ASSERT_TRUE(r.g.ReachLevelPopup());
  PopupManager::HidePopup(PopupName::POPUP_LEVEL, 0);
  PopupManager::ShowPopup(PopupName::POPUP_SETTING, 0);
  ASSERT_TRUE(r.g.StepUntil([&] { return r.g.PopupReady(PopupName::POPUP_SETTING, "Board/bRate"); }, 2));
  ASSERT_TRUE(r.g.Click(PopupName::POPUP_SETTING, "Board/bRate"));
  ASSERT_TRUE(r.g.StepUntil([&] { return PopupManager::IsOpen(PopupName::POPUP_RATE); }, 2));
  EXPECT_TRUE(r.g.StepUntil([&] { return !PopupManager::IsOpen(PopupName::POPUP_SETTING); }, 1));
  PopupManager::HidePopup(PopupName::POPUP_RATE, 0);

  // The sound switch flips the record's switch.
  PopupManager::ShowPopup(PopupName::POPUP_SETTING, 0.4f);
  ASSERT_TRUE(r.g.StepUntil([&] { return r.g.PopupReady(PopupName::POPUP_SETTING, "Board/bSound"); }, 2));
  const bool soundWas = GameManager::dataSave().isSoundOn;
  ASSERT_TRUE(r.g.Click(PopupName::POPUP_SETTING, "Board/bSound"));
  EXPECT_NE(GameManager::dataSave().isSoundOn, soundWas);

  ASSERT_TRUE(r.g.Click(PopupName::POPUP_SETTING, "Board/bExit"));
  ASSERT_TRUE(r.g.StepUntil([&] { return r.g.PopupReady(PopupName::POPUP_EXIT, "Board/bExit"); }, 2));
  GameManager::dataSave().levelMax = 7;
  GameManager::SaveData();  // a change still waiting for the delayed flush
  ASSERT_TRUE(r.g.Click(PopupName::POPUP_EXIT, "Board/bExit"));
  EXPECT_TRUE(r.g.world.quitRequested);
  EXPECT_FALSE(r.g.world.prefs().dirty());
  // A second store reads the file afresh, so the value 7 can only come from the disk and not from
  // the running game's memory.
  eng::PrefStore disk(r.g.world.prefs().file());
  EXPECT_EQ(ReadDataSave(disk.GetString(GameManager::kSaveKey)).record.levelMax, 7);
}
