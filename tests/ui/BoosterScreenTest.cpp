// The booster slots in the whole game scene: the level popup's gift goes into slot 1, is reported
// and survives only when the level is started; a selected slot's dimming takes the other taps.
#include <gtest/gtest.h>

#include <string>
#include <variant>

#include "GameHarness.h"
#include "blocks/BoosterControl.h"
#include "blocks/BoosterItem.h"
#include "board/Cell.h"
#include "board/GameplayControl.h"
#include "engine/Camera.h"
#include "engine/Input.h"
#include "services/Analytics.h"
#include "services/ServiceHub.h"
#include "ui/PopupLevel.h"

namespace {

int GetBoosterEvents(const std::string& screen, const std::string& item) {
  int n = 0;
  for (const auto& e : static_cast<JsonLinesAnalytics*>(ServiceHub::Get<Analytics>()->transport())->events) {
    if (e.name != "Get_Booster") continue;
    bool s = false, i = false;
    for (const auto& p : e.parameters) {
      const auto* text = std::get_if<std::string>(&p.value);
      s = s || (p.name == "Screen" && text && *text == screen);
      i = i || (p.name == "Item_Name" && text && *text == item);
    }
    n += s && i;
  }
  return n;
}

TEST(LevelGift, TheOpenedGiftFillsSlotOneAndLastsIntoTheStartedLevel) {
  GameHarness g;
  ASSERT_TRUE(g.ReachLevelPopup());
  auto* popup = g.Popup(PopupName::POPUP_LEVEL)->GetComponent<PopupLevel>();
  BoosterItem* slot = BoosterControl::CurrentSlot(1);
  ASSERT_TRUE(popup && slot);
  EXPECT_EQ(slot->Status(), BoosterItemStatus::LOCK);
  popup->OnGiftboxOpened();
  ASSERT_TRUE(slot->Booster());
  EXPECT_EQ(slot->Status(), BoosterItemStatus::BOOSTER);
  EXPECT_EQ(slot->Amount(), slot->Booster()->amount);
  EXPECT_TRUE(popup->boosterObj->activeSelf());
  EXPECT_EQ(popup->boosterIcon->sprite, slot->Booster()->spr) << "the popup shows the booster slot 1 holds";
  EXPECT_EQ(popup->tBoosterAmount->text, "x" + std::to_string(slot->Booster()->amount));
  EXPECT_EQ(GetBoosterEvents("PopupLevel", std::string(BoosterAnalyticsName(slot->Booster()->type))), 1);
  const BoosterType won = slot->Booster()->type;
  ASSERT_TRUE(g.StartLevel());
  EXPECT_EQ(slot->Status(), BoosterItemStatus::BOOSTER) << "the gift is kept for the level";
  EXPECT_EQ(slot->Booster()->type, won);
  EXPECT_EQ(BoosterControl::CurrentSlot(0)->Status(), BoosterItemStatus::VIEW_AD) << "every level offers a video";
}

}  // namespace

namespace {

struct PointerGame {
  GameHarness g;
  void Click(eng::Vec2 at) {
    g.world.input().PointerDown(at);
    g.world.Step();
    g.world.input().PointerUp(at);
    g.world.Step();
  }
  // Where an object of a canvas sits on the screen (its canvas counts from the screen's centre).
  static eng::Vec2 OnScreen(const eng::GameObject* go) {
    const eng::Vec3 p = go->localPosition;
    return {p.x + eng::kLogicalWidth / 2, p.y + eng::kLogicalHeight / 2};
  }
};

TEST(BoosterDimming, StopsTheOtherWidgetsButNotTheBoardCell) {
  PointerGame p;
  ASSERT_TRUE(p.g.ReachLevelPopup());
  ASSERT_TRUE(p.g.StartLevel());
  ASSERT_TRUE(p.g.StepUntil([&] { return p.g.scene.gameplay->canClick(); }, 5));
  BoosterControl* control = BoosterControl::instance();
  BoosterItem* slot0 = control->Slot(0);
  BoosterItem* slot1 = control->Slot(1);
  slot1->Give(*control->boosterDatabase.Find(BoosterType::HAMMER));
  const eng::GameObject* pause = p.g.world.root()->FindDeep("PauseButton");
  ASSERT_NE(pause, nullptr);
  const eng::Vec2 pauseAt = PointerGame::OnScreen(pause);

  p.Click(PointerGame::OnScreen(slot1->gameObject));
  ASSERT_EQ(slot1->Status(), BoosterItemStatus::USE);
  p.g.world.StepSeconds(0.4);
  // The pause button and the other slot are under the dimming: their taps stop there.
  EXPECT_NE(p.g.world.UIHit(pauseAt), pause);
  p.Click(pauseAt);
  EXPECT_FALSE(PopupManager::IsOpen(PopupName::POPUP_PAUSE));
  EXPECT_EQ(p.g.world.UIHit(PointerGame::OnScreen(slot0->gameObject))->name, "DimBottom");
  // The selected slot is over it.
  EXPECT_EQ(p.g.world.UIHit(PointerGame::OnScreen(slot1->gameObject)), slot1->gameObject);
  // The board is not: a press on a cell with a block uses the booster there.
  Cell* cell = p.g.scene.gameplay->GetCell(3, 3);
  ASSERT_TRUE(cell && cell->block);
  const eng::Vec2 cellAt = p.g.world.camera.WorldToScreen(cell->position().xy());
  EXPECT_EQ(p.g.world.UIHit(cellAt), nullptr);
  const int moves = p.g.scene.gameplay->MoveCount();
  p.Click(cellAt);
  EXPECT_TRUE(control->IsUsing());
  ASSERT_TRUE(p.g.StepUntil([&] { return !control->IsUsing(); }, 5));
  EXPECT_EQ(p.g.scene.gameplay->MoveCount(), moves);
  EXPECT_EQ(slot1->Amount(), control->boosterDatabase.Find(BoosterType::HAMMER)->amount - 1);
  // The dimming is gone with the use: the pause button takes its tap again.
  EXPECT_EQ(p.g.world.UIHit(pauseAt), pause);
}

}  // namespace
