// The map behind a dimming popup: its idle motion holds, so nothing on the screen changes but what
// the timers change; the lives go on, and closing the popup lets the motion go on where it stood.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "GameHarness.h"
#include "engine/Draw.h"
#include "engine/Skeleton.h"
#include "ui/HeartBar.h"
#include "ui/MapDecorations.h"
#include "ui/MapGiftBox.h"
#include "ui/SelectLevelControl.h"

namespace {

bool SameLook(const eng::DrawItem& a, const eng::DrawItem& b) {
  return a.kind == b.kind && a.screenSpace == b.screenSpace && a.position == b.position && a.size == b.size &&
         a.rotation == b.rotation && a.color == b.color && a.flipX == b.flipX && a.flipY == b.flipY &&
         a.fillAmount == b.fillAmount && a.sprite == b.sprite && a.text == b.text && a.points == b.points;
}

// The items of two frames that differ (by place in the list): empty when the picture is the same.
std::vector<std::string> Changes(const std::vector<eng::DrawItem>& a, const std::vector<eng::DrawItem>& b) {
  std::vector<std::string> out;
  if (a.size() != b.size()) out.emplace_back("item count");
  for (std::size_t i = 0; i < std::min(a.size(), b.size()); ++i) {
    if (SameLook(a[i], b[i])) continue;
    if (!b[i].sprite.empty()) {
      out.push_back(b[i].sprite);
    } else {
      out.emplace_back("text ");
      out.back() += b[i].text;
    }
  }
  return out;
}

struct MapScene {
  GameHarness g;
  std::vector<Car*> cars;
  std::vector<Butterfly*> butterflies;

  MapScene() {
    g.world.wallClock.Set(1'800'000'000);
    if (!g.ReachLevelPopup()) return;
    PopupManager::HidePopup(PopupName::POPUP_LEVEL, 0);
    g.StepUntil([] { return !PopupManager::IsOpen(PopupName::POPUP_LEVEL); }, 1);
    eng::GameObject* map = SelectLevelControl::instance()->gameObject;
    map->GetComponentsInChildren<Car>(cars, false);
    map->GetComponentsInChildren<Butterfly>(butterflies, false);
  }
  bool OpenSettings() {
    SelectLevelControl::instance()->ShowPopupSetting();
    // Open, and its own opening look over.
    return g.StepUntil([] { return PopupManager::IsOpen(PopupName::POPUP_SETTING); }, 1) &&
           (g.world.StepSeconds(0.5), true);
  }
  std::vector<eng::DrawItem> Frame() {
    g.world.Step();
    std::vector<eng::DrawItem> items;
    eng::CollectDrawList(g.world, items);
    return items;
  }
  // Game seconds, the wall clock (the lives' clock) moving with them.
  void Seconds(double s) {
    for (int i = 0; i < static_cast<int>(std::lround(s * 60)); ++i) {
      g.world.wallClock.Move(1.0 / 60);
      g.world.Step();
    }
  }
};

TEST(MapIdleMotion, BehindTheSettingsPopupNothingChangesAndTheLoopMaySleepToTheNextTick) {
  MapScene m;
  ASSERT_FALSE(m.cars.empty());
  ASSERT_FALSE(m.butterflies.empty());
  // Without a popup the map moves frame by frame.
  EXPECT_FALSE(Changes(m.Frame(), m.Frame()).empty());
  EXPECT_EQ(m.g.world.SecondsToNextChange(), 0);

  ASSERT_TRUE(m.OpenSettings());
  std::vector<eng::DrawItem> before = m.Frame();
  for (int f = 0; f < 120; ++f) {
    std::vector<eng::DrawItem> now = m.Frame();
    ASSERT_EQ(Changes(before, now), std::vector<std::string>{}) << "frame " << f;
    before = std::move(now);
    // Only the lives' once-a-second tick is due: the loop can sleep until then.
    const double next = m.g.world.SecondsToNextChange();
    ASSERT_GT(next, 0) << "frame " << f;
    ASSERT_LE(next, 1.0 + 1e-6) << "frame " << f;
  }
  for (Car* c : m.cars) EXPECT_TRUE(c->held());
  for (Butterfly* b : m.butterflies) EXPECT_TRUE(b->held());
}

TEST(MapIdleMotion, ClosingThePopupLetsEachMotionGoOnWhereItStood) {
  MapScene m;
  ASSERT_FALSE(m.cars.empty());
  m.Seconds(1.3);  // the cars somewhere along their way
  ASSERT_TRUE(m.OpenSettings());
  std::vector<eng::Vec3> stood;
  for (Car* c : m.cars) stood.push_back(c->gameObject->localPosition);
  m.Seconds(5);  // longer than the fastest run: nothing may have gone on meanwhile
  for (std::size_t i = 0; i < m.cars.size(); ++i) EXPECT_EQ(m.cars[i]->gameObject->localPosition, stood[i]);

  PopupManager::HidePopup(PopupName::POPUP_SETTING, 0.3f);
  m.g.world.Step();  // the popup starts closing: the map moves again as the dim fades
  m.g.world.Step();
  for (std::size_t i = 0; i < m.cars.size(); ++i) {
    SCOPED_TRACE(i);
    const eng::Vec3 at = m.cars[i]->gameObject->localPosition;
    EXPECT_FALSE(m.cars[i]->held());
    EXPECT_GT(at.x, stood[i].x);  // driving right again,
    EXPECT_LT(at.x - stood[i].x, 0.2f);  // from where it stood, not from its start
    EXPECT_EQ(at.y, stood[i].y);
  }
  EXPECT_EQ(m.g.world.SecondsToNextChange(), 0);
}

TEST(MapIdleMotion, TheLivesCountDownBehindThePopupOnceASecond) {
  MapScene m;
  ASSERT_NE(HeartBar::instance(), nullptr);
  GameManager::SetHeartCount(3);
  m.Seconds(1);
  ASSERT_TRUE(m.OpenSettings());
  const eng::TextRenderer* count = HeartBar::instance()->tTimeCount;
  std::vector<std::string> shown{count->text};
  for (int s = 0; s < 3; ++s) {
    m.Seconds(1);
    shown.push_back(count->text);
  }
  for (std::size_t i = 1; i < shown.size(); ++i) EXPECT_NE(shown[i], shown[i - 1]) << i;
  // The countdown is the only thing that changes, once a second.
  std::vector<eng::DrawItem> a = m.Frame(), b = m.Frame();
  int changedFrames = 0;
  for (int f = 0; f < 120; ++f) {
    m.g.world.wallClock.Move(1.0 / 60);
    a = std::move(b);
    b = m.Frame();
    const auto changes = Changes(a, b);
    if (changes.empty()) continue;
    ++changedFrames;
    ASSERT_EQ(changes.size(), 1u);
    EXPECT_EQ(changes[0].rfind("text ", 0), 0u) << changes[0];
  }
  EXPECT_GE(changedFrames, 1);
  EXPECT_LE(changedFrames, 3);
}

TEST(MapIdleMotion, TheMapsLooksNeverDrawFromTheGamesGenerator) {
  // The next level's board comes from the game's generator: how long the map was watched, or held
  // behind a popup, must not change it.
  MapScene m;
  eng::Random copy = m.g.world.random();
  m.Seconds(12);  // cars finish runs, butterflies pick new points
  ASSERT_TRUE(m.OpenSettings());
  m.Seconds(2);
  PopupManager::HidePopup(PopupName::POPUP_SETTING, 0.3f);
  m.Seconds(3);
  EXPECT_EQ(m.g.world.random().Next(), copy.Next());
}

TEST(MapIdleMotion, TheGiftBoxBouncesOnlyWhileNothingCoversIt) {
  MapScene m;
  MapGiftBox* box = SelectLevelControl::instance()->mapGiftBox;
  ASSERT_NE(box, nullptr);
  ASSERT_NE(box->ani, nullptr);
  ASSERT_TRUE(m.OpenSettings());
  EXPECT_TRUE(box->held());
  EXPECT_FALSE(box->ani->IsAnimating());
  PopupManager::HidePopup(PopupName::POPUP_SETTING, 0.3f);
  m.g.world.Step();
  EXPECT_FALSE(box->held());
  EXPECT_TRUE(box->ani->IsAnimating());
}

}  // namespace
