// The popup framework: delayed opening, the open list, the slide-out, re-opening during the slide,
// unknown names and the back key.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "engine/Components.h"
#include "engine/Log.h"
#include "engine/Pool.h"
#include "engine/Templates.h"
#include "engine/World.h"
#include "ui/PopupBase.h"
#include "ui/PopupManager.h"
#include "TestSupport.h"

namespace {

// Tests the popup manager in a bare world without the game scene. The fixture registers a popup
// script that only counts its calls, builds inactive popups from templates and hands the manager a
// database that maps names to them. Tests then go through the manager's static functions, which
// reach the current manager through a shared instance, and step the world, because opening and
// closing take effect on later frames. Results are read from the open list, the active flags and
// the board's position.
class CountingPopup : public PopupBase {
 public:
  int enables = 0, closes = 0;
  void OnEnable() override { ++enables; }
  void Close() override { ++closes; }
};

// The popup starts inactive, so nothing is enabled before it is shown. The board's height of 40
// differs from both 0 and the 1000 where a slide ends, so a wrong restore shows up, and the alpha
// of 0.6 does the same for the backdrop.
nlohmann::json PopupTemplate(const std::string& name) {
  return {{"name", name},
          {"active", false},
          {"components", {{{"type", "Image"}, {"color", {0, 0, 0, 0.6}}}, {{"type", "CountingPopup"}}}},
          {"children", {{{"name", "Board"}, {"position", {0, 40, 0}}}}}};
}

class PopupManagerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Templates name the script by this string, so it has to be registered before the manager
    // builds popups from them.
    eng::RegisterComponent<CountingPopup>("CountingPopup");
    for (const char* t : {"TPopupWin", "TPopupLevel", "TPopupPause", "TPopupSetting", "TPopupExit"})
      ASSERT_TRUE(world.templates().Add(t, PopupTemplate(t)));
    nlohmann::json db = nlohmann::json::array({
        {{"name", "POPUP_WIN"}, {"template", "TPopupWin"}},
        {{"name", "POPUP_LEVEL"}, {"template", "TPopupLevel"}},
        {{"name", "POPUP_LEVEL"}, {"template", "TPopupPause"}},  // listed twice: the first wins
        {{"name", "POPUP_SETTING"}, {"template", "TPopupSetting"}},
        {{"name", "POPUP_EXIT"}, {"template", "TPopupExit"}},
        {{"name", "POPUP_TUTORIAL"}, {"template", "NoSuchTemplate"}},
    });
    auto pm = std::make_unique<PopupManager>();
    pm->Configure({{"PopupDatabase", db}});
    // The raw pointer is taken before ownership moves to the world, and it is valid only as long
    // as that world lives.
    manager = pm.get();
    world.Create("Popups")->AddComponent(std::move(pm));
  }

  // Find() gives null for a name without an entry, so this helper and the next are only for names
  // that the database could build.
  CountingPopup* Controller(PopupName n) { return manager->Find(n)->script<CountingPopup>(); }
  eng::GameObject* Obj(PopupName n) { return manager->Find(n)->PopupObj; }
  std::vector<PopupName> Open() { return manager->listPopupOpening; }

  eng::World world;
  PopupManager* manager = nullptr;
};

TEST_F(PopupManagerTest, BuildsTheDictionaryFromTheAuthoredList) {
  EXPECT_EQ(PopupManager::instance(), manager);
  ASSERT_NE(manager->Find(PopupName::POPUP_LEVEL), nullptr);
  EXPECT_EQ(manager->Find(PopupName::POPUP_LEVEL)->PopupObj->name, "TPopupLevel");
  EXPECT_EQ(manager->Find(PopupName::POPUP_TUTORIAL), nullptr);  // its template is missing
  EXPECT_FALSE(Obj(PopupName::POPUP_WIN)->activeSelf());
  ASSERT_NE(manager->Find(PopupName::POPUP_WIN)->Board, nullptr);
}

TEST_F(PopupManagerTest, DelayedOpeningReturnsTheControllerAtOnce) {
  auto* c = PopupManager::ShowPopup<CountingPopup>(PopupName::POPUP_WIN, 2);
  // The controller is handed out while its object is still inactive, so a caller can set the popup
  // up before it appears.
  ASSERT_EQ(c, Controller(PopupName::POPUP_WIN));
  world.StepSeconds(1.9);
  EXPECT_FALSE(Obj(PopupName::POPUP_WIN)->activeSelf());
  EXPECT_TRUE(Open().empty());
  // Hiding a popup that still waits its delay does nothing; it opens anyway.
  PopupManager::HidePopup(PopupName::POPUP_WIN, 0.3f);
  // 1.9 s and 0.2 s make 2.1 s, just past the delay of 2 s.
  world.StepSeconds(0.2);
  EXPECT_TRUE(Obj(PopupName::POPUP_WIN)->activeSelf());
  EXPECT_EQ(Open(), std::vector<PopupName>{PopupName::POPUP_WIN});
  EXPECT_EQ(c->enables, 1);
}

TEST_F(PopupManagerTest, ZeroDelayOpensOnALaterFrame) {
  PopupManager::ShowPopup(PopupName::POPUP_SETTING, 0);
  EXPECT_FALSE(Obj(PopupName::POPUP_SETTING)->activeSelf());
  world.StepFrames(2);
  EXPECT_TRUE(Obj(PopupName::POPUP_SETTING)->activeSelf());
}

TEST_F(PopupManagerTest, ListKeepsOpeningOrderAndEachNameOnce) {
  PopupManager::ShowPopup(PopupName::POPUP_SETTING, 0);
  world.StepFrames(2);
  PopupManager::ShowPopup(PopupName::POPUP_EXIT, 0);
  world.StepFrames(2);
  PopupManager::ShowPopup(PopupName::POPUP_SETTING, 0);  // again: activated again, list unchanged
  world.StepFrames(2);
  EXPECT_EQ(Open(), (std::vector<PopupName>{PopupName::POPUP_SETTING, PopupName::POPUP_EXIT}));
  // The object was already active, so showing it again does not run OnEnable a second time.
  EXPECT_EQ(Controller(PopupName::POPUP_SETTING)->enables, 1);
}

TEST_F(PopupManagerTest, ClosingPopupStaysListedUntilItsSlideEnds) {
  PopupManager::ShowPopup(PopupName::POPUP_WIN, 0);
  world.StepSeconds(0.5);
  PopupManager::HidePopup(PopupName::POPUP_WIN, 0.3f);
  // Half of the 0.3 s slide; the next step brings the total to 0.45 s, past its end.
  world.StepSeconds(0.15);
  EXPECT_TRUE(PopupManager::IsOpen(PopupName::POPUP_WIN));
  EXPECT_TRUE(Obj(PopupName::POPUP_WIN)->activeSelf());
  world.StepSeconds(0.3);
  EXPECT_FALSE(PopupManager::IsOpen(PopupName::POPUP_WIN));
  EXPECT_FALSE(Obj(PopupName::POPUP_WIN)->activeSelf());
  EXPECT_FLOAT_EQ(manager->Find(PopupName::POPUP_WIN)->Board->localPosition.y, 1000);
}

TEST_F(PopupManagerTest, HideWithTimeZeroRemovesOnTheNextFrames) {
  PopupManager::ShowPopup(PopupName::POPUP_WIN, 0);
  world.StepSeconds(0.5);
  PopupManager::HidePopup(PopupName::POPUP_WIN, 0);
  world.StepFrames(3);
  EXPECT_FALSE(PopupManager::IsOpen(PopupName::POPUP_WIN));
  EXPECT_FALSE(Obj(PopupName::POPUP_WIN)->activeSelf());
}

TEST_F(PopupManagerTest, OpeningAPopupThatIsSlidingOutBringsItBack) {
  PopupManager::ShowPopup(PopupName::POPUP_LEVEL, 0);
  world.StepSeconds(0.5);
  PopupManager::HidePopup(PopupName::POPUP_LEVEL, 0.3f);
  world.StepSeconds(0.1);
  // The slide has about 0.2 s to go. Its ending must be cancelled here, or it would later
  // deactivate the popup that was just brought back.
  PopupManager::ShowPopup(PopupName::POPUP_LEVEL, 0);
  world.StepSeconds(1.0);  // long after the slide would have ended
  EXPECT_TRUE(PopupManager::IsOpen(PopupName::POPUP_LEVEL));
  EXPECT_TRUE(Obj(PopupName::POPUP_LEVEL)->activeSelf());
  PopupModule* m = manager->Find(PopupName::POPUP_LEVEL);
  EXPECT_FLOAT_EQ(m->Board->localPosition.y, 40);  // back at its authored place
  EXPECT_NEAR(m->dim->color.a, 0.6f, 1e-3);        // and the backdrop dims again
  // It can be closed normally afterwards.
  PopupManager::HidePopup(PopupName::POPUP_LEVEL, 0.3f);
  // Guards against a cancelled slide leaving the popup in a state that refuses the next close.
  world.StepSeconds(0.6);
  EXPECT_FALSE(PopupManager::IsOpen(PopupName::POPUP_LEVEL));
}

TEST_F(PopupManagerTest, ReopenedPopupIsRestoredAfterAFullClose) {
  PopupManager::ShowPopup(PopupName::POPUP_EXIT, 0);
  world.StepSeconds(0.5);
  PopupManager::HidePopup(PopupName::POPUP_EXIT, 0.3f);
  world.StepSeconds(0.6);
  PopupManager::ShowPopup(PopupName::POPUP_EXIT, 0);
  world.StepSeconds(0.5);
  PopupModule* m = manager->Find(PopupName::POPUP_EXIT);
  EXPECT_FLOAT_EQ(m->Board->localPosition.y, 40);
  // The opening animation has to finish at full scale, also when the popup was slid out before.
  EXPECT_NEAR(m->Board->localScale.x, 1.0f, 1e-3);
  EXPECT_NEAR(m->dim->color.a, 0.6f, 1e-3);
  // The full close deactivated the object, so the second opening enables it again, unlike a
  // repeated show of an open popup.
  EXPECT_EQ(m->script<CountingPopup>()->enables, 2);
}

TEST_F(PopupManagerTest, UnknownNameLogsAndDoesNothing) {
  // Has to exist before the call, since it collects only what is logged during its lifetime.
  test::LogCapture log;
  // This name is not in the database, so there is no controller to return.
  EXPECT_EQ(PopupManager::ShowPopup(PopupName::POPUP_RATE, 0), nullptr);
  world.StepFrames(3);
  PopupManager::HidePopup(PopupName::POPUP_RATE, 0.3f);
  EXPECT_TRUE(Open().empty());
  ASSERT_FALSE(log.lines.empty());
  EXPECT_NE(log.lines[0].find("POPUP_RATE"), std::string::npos);
}

TEST_F(PopupManagerTest, BackKeyClosesOnlyTheLastPopupOfTheClosableKinds) {
  // `open` lists the popups in opening order; `lastCloses` tells whether the back key should
  // remove the last of them.
  struct Case {
    std::vector<PopupName> open;
    bool lastCloses;
  };
  const Case cases[] = {
      {{PopupName::POPUP_SETTING}, true},
      {{PopupName::POPUP_LEVEL}, true},
      {{PopupName::POPUP_SETTING, PopupName::POPUP_EXIT}, true},
      {{PopupName::POPUP_WIN}, false},
      {{PopupName::POPUP_SETTING, PopupName::POPUP_WIN}, false},
      {{}, false},
  };
  for (const Case& c : cases) {
    for (PopupName n : c.open) {
      PopupManager::ShowPopup(n, 0);
      // Lets each popup open before the next is asked for, so the list has the order of the case.
      world.StepFrames(2);
    }
    // CountingPopup::Close() only counts, so a popup that leaves the list was hidden by the
    // manager and not by its own script. With a win popup last, the settings popup beneath it must
    // stay as well.
    PopupManager::OnBackKey();
    world.StepSeconds(0.6);
    std::vector<PopupName> expect = c.open;
    // The empty case has the flag off, so pop_back() does not run on an empty vector.
    if (c.lastCloses) expect.pop_back();
    EXPECT_EQ(Open(), expect) << "case with " << c.open.size() << " popups";
    // All cases share one world, so what is still open must be closed or it would show up in the
    // next case.
    for (PopupName n : expect) PopupManager::HidePopup(n, 0);
    world.StepFrames(3);
    ASSERT_TRUE(Open().empty());
  }
}

// Does without the fixture, whose own world would keep another manager alive and blur the check
// for a cleared instance.
TEST(PopupManagerLifetime, InstanceIsClearedWithItsWorld) {
  {
    eng::World w;
    w.Create("Popups")->AddComponent<PopupManager>();
    EXPECT_NE(PopupManager::instance(), nullptr);
  }
  EXPECT_EQ(PopupManager::instance(), nullptr);
  // With no manager left, the static functions must still be callable and answer null or false.
  EXPECT_EQ(PopupManager::ShowPopup(PopupName::POPUP_WIN, 0), nullptr);
  EXPECT_FALSE(PopupManager::AnyOpen());
}

}  // namespace
