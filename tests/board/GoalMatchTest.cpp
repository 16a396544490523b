// Matching cleared blocks and cell items to goals, and the two counters of a goal display.
#include <cmath>

#include "GoalTestUtil.h"
#include "engine/Pool.h"

using namespace goaltest;

namespace {

// The setup of one block goal, handed to InitTargets in the order of the displays.
struct Goal {
  BlockType kind;
  int id;
  int amount;
};

// `kind` and `id` describe the cleared block, while `goals` fills the displays from index 0.
struct BlockMatchCase {
  const char* name;
  BlockType kind;
  int id;
  std::vector<Goal> goals;
  int expected;  // display index, -1: none
};

class BlockMatch : public ::testing::TestWithParam<BlockMatchCase> {};

TEST_P(BlockMatch, TheFirstQualifyingDisplayIsReservedOnce) {
  const BlockMatchCase& c = GetParam();
  GoalGame game;
  for (BlockType k : {BlockType::EGG, BlockType::BALLOON, BlockType::GHOST, BlockType::HAT, BlockType::JELLY_BIRD})
    AddBlockTemplate(*game.g.h, k);
  LevelSketch sketch;
  ASSERT_TRUE(game.g.Start(sketch));
  for (std::size_t k = 0; k < c.goals.size(); ++k)
    game.target(static_cast<int>(k))->InitTargets(true, CellType::NORMAL, c.goals[k].kind, c.goals[k].id, c.goals[k].amount);
  // The block is created on its own rather than cleared from the board, so FindTargetMatch is the
  // only thing that can change the counters.
  BlockBase* b = game.gc().CreateBlock(eng::Vec3(0, 0, 0), c.kind);
  ASSERT_NE(b, nullptr);
  b->SetBlockID(c.id);

  Target* found = game.gc().FindTargetMatch(b);
  for (std::size_t k = 0; k < c.goals.size(); ++k) {
    Target* t = game.target(static_cast<int>(k));
    const bool chosen = static_cast<int>(k) == c.expected;
    // In the case that skips a fully reserved goal the amounts are 0 and 4 and display 1 is
    // expected, so the reservations must end at 0 and 3. With -1 no display may change.
    EXPECT_EQ(t->realTimeAmount, c.goals[k].amount - (chosen ? 1 : 0)) << c.name << " display " << k;
    EXPECT_EQ(t->Amount(), c.goals[k].amount) << "the shown amount waits for the icon";
  }
  EXPECT_EQ(found, c.expected < 0 ? nullptr : game.target(c.expected)) << c.name;
}

// Normal blocks and rainbows must agree with the goal in ID as well as kind. Either rocket serves
// a goal for the other one, whatever the IDs, and the remaining kinds listed compare the kind
// alone. Among several fitting displays the first with units left to reserve wins.
const BlockMatchCase kBlockCases[] = {
    {"colour matches", BlockType::NORMAL, 2, {{BlockType::NORMAL, 2, 5}}, 0},
    {"other colour", BlockType::NORMAL, 3, {{BlockType::NORMAL, 2, 5}}, -1},
    {"first display in order", BlockType::NORMAL, 1, {{BlockType::NORMAL, 1, 4}, {BlockType::NORMAL, 1, 4}}, 0},
    {"skips a goal fully reserved", BlockType::NORMAL, 1, {{BlockType::NORMAL, 1, 0}, {BlockType::NORMAL, 1, 4}}, 1},
    {"horizontal rocket for a vertical goal", BlockType::ROW_ROCKET, 0, {{BlockType::COLUMN_ROCKET, 3, 2}}, 0},
    {"vertical rocket for a horizontal goal", BlockType::COLUMN_ROCKET, 5, {{BlockType::ROW_ROCKET, 1, 2}}, 0},
    {"rocket is not a bomb", BlockType::ROW_ROCKET, 0, {{BlockType::BOMB, 0, 2}}, -1},
    {"bomb ignores the ID", BlockType::BOMB, 4, {{BlockType::BOMB, 0, 2}}, 0},
    {"egg ignores the ID", BlockType::EGG, 3, {{BlockType::EGG, 6, 2}}, 0},
    {"balloon ignores the ID", BlockType::BALLOON, 1, {{BlockType::BALLOON, 5, 2}}, 0},
    {"ghost ignores the ID", BlockType::GHOST, 0, {{BlockType::GHOST, 2, 2}}, 0},
    {"hat ignores the ID", BlockType::HAT, 4, {{BlockType::HAT, 1, 2}}, 0},
    {"jelly bird ignores the ID", BlockType::JELLY_BIRD, 2, {{BlockType::JELLY_BIRD, 0, 2}}, 0},
    {"rainbow needs its ID", BlockType::RAINBOW, 3, {{BlockType::RAINBOW, 2, 2}}, -1},
    {"rainbow with its ID", BlockType::RAINBOW, 2, {{BlockType::RAINBOW, 2, 2}}, 0},
    {"kind must match", BlockType::NORMAL, 0, {{BlockType::BOMB, 0, 3}, {BlockType::NORMAL, 0, 3}}, 1},
};
INSTANTIATE_TEST_SUITE_P(Goals, BlockMatch, ::testing::ValuesIn(kBlockCases));

// This overload is stricter than the one that takes a block: a rocket needs the exact kind and ID.
// With false as the last argument it only looks, so the reservation stays at 3; with true it takes
// one unit and leaves 2.
TEST(GoalMatch, KindAndIdLookupReservesOnlyWhenAsked) {
  GoalGame game;
  ASSERT_TRUE(game.g.Start(LevelSketch{}));
  Target* t = game.target(0);
  t->InitTargets(true, CellType::NORMAL, BlockType::ROW_ROCKET, 0, 3);
  GameplayControl& gc = game.gc();
  EXPECT_EQ(gc.FindTargetMatch(BlockType::ROW_ROCKET, 4, false), nullptr) << "the kind lookup checks the ID";
  EXPECT_EQ(gc.FindTargetMatch(BlockType::COLUMN_ROCKET, 0, false), nullptr) << "the kind lookup pairs no rockets";
  EXPECT_EQ(gc.FindTargetMatch(BlockType::ROW_ROCKET, 0, false), t);
  EXPECT_EQ(t->realTimeAmount, 3);
  EXPECT_EQ(gc.FindTargetMatch(BlockType::ROW_ROCKET, 0, true), t);
  EXPECT_EQ(t->realTimeAmount, 2);
}

TEST(GoalMatch, CellItemsByIdOrByKind) {
  GoalGame game;
  AddCellItemTemplate(*game.g.h, CellType::BOX, true);
  AddCellItemTemplate(*game.g.h, CellType::JELLY_BOX, true);
  ASSERT_TRUE(game.g.Start(LevelSketch{}));
  GameplayControl& gc = game.gc();
  Target* boxHigh = game.target(0);
  Target* box = game.target(1);
  Target* jelly = game.target(2);
  // The first argument tells the two sorts of goal apart: false goes with a cell kind and NOONE
  // for the block, true with a block kind.
  boxHigh->InitTargets(false, CellType::BOX, BlockType::NOONE, 6, 4);
  box->InitTargets(false, CellType::BOX, BlockType::NOONE, 2, 4);
  jelly->InitTargets(false, CellType::JELLY_BOX, BlockType::NOONE, 0, 4);

  CellItemBase* item = gc.CreateCellItem(eng::Vec3(0, 0, 0), CellType::BOX);
  ASSERT_NE(item, nullptr);
  item->SetCellType(CellType::BOX);
  item->SetCellID(6);
  // With the ID: the display of that ID, even above 5.
  EXPECT_EQ(gc.FindTargetCellMatch(item, true), boxHigh);
  EXPECT_EQ(boxHigh->realTimeAmount, 3);
  // Without: a box goal above ID 5 never qualifies, the next box goal does.
  EXPECT_EQ(gc.FindTargetCellMatch(item, false), box);
  EXPECT_EQ(box->realTimeAmount, 3);
  item->SetCellID(9);
  // No display has ID 9, and a lookup by ID does not fall back to another goal of the same kind.
  EXPECT_EQ(gc.FindTargetCellMatch(item, true), nullptr);

  CellItemBase* j = gc.CreateCellItem(eng::Vec3(1, 0, 0), CellType::JELLY_BOX);
  ASSERT_NE(j, nullptr);
  j->SetCellType(CellType::JELLY_BOX);
  // A jelly box reserves three units, but never more than the goal still needs.
  int units = 0;
  // The goal of 4 is used up in two calls: the first takes 3 and leaves 1, the second takes the 1
  // that is left.
  EXPECT_EQ(gc.FindTargetCellMatch(j, false, &units), jelly);
  EXPECT_EQ(units, 3);
  EXPECT_EQ(jelly->realTimeAmount, 1);
  EXPECT_EQ(gc.FindTargetCellMatch(j, false, &units), jelly);
  EXPECT_EQ(units, 1);
  EXPECT_EQ(jelly->realTimeAmount, 0);
  EXPECT_EQ(gc.FindTargetCellMatch(j, false, &units), nullptr);
  // The count is written even when nothing matches, replacing the 1 from the call before, so a
  // caller can rely on it without checking the pointer.
  EXPECT_EQ(units, 0);
}

// ---- The two counters ----

TEST(GoalCounters, TheIconsInFlightKeepAmountAboveTheReservation) {
  GoalGame game;
  ASSERT_TRUE(game.g.Start(BlueRow(4, 20, {"1_1_1_10_0", "1_0_0_0_0", "1_0_0_0_0", "1_0_0_0_0"})));
  Target* t = game.target(0);
  game.g.Tap(0, 0);
  game.g.Step(2);  // the clear routines run on the next frame
  EXPECT_EQ(t->realTimeAmount, 6);
  EXPECT_EQ(t->Amount(), 10);
  EXPECT_EQ(game.gc().flyingEffects, 4);
  // The icons land one by one between 1.3 s and 1.5 s.
  int lowest = t->Amount();
  bool sawPartial = false;
  // The limit of 120 frames is two seconds, longer than the slowest icon needs. The loop stops as
  // soon as the amount reaches 6.
  for (int i = 0; i < 120 && t->Amount() > 6; ++i) {
    game.g.Step();
    EXPECT_GE(t->Amount(), t->realTimeAmount);
    // A value of 7, 8 or 9 seen after a frame shows that the four icons did not all land together.
    if (t->Amount() < 10 && t->Amount() > 6) sawPartial = true;
    EXPECT_LE(t->Amount(), lowest) << "Amount only falls";
    lowest = t->Amount();
  }
  EXPECT_EQ(t->Amount(), 6);
  EXPECT_TRUE(sawPartial) << "the icons land one after another";
  EXPECT_EQ(game.gc().flyingEffects, 0);
}

// An icon that goes back to the pool early must still deliver its unit. Otherwise the amount would
// stay above the reservation and the goal could not be met by landings.
TEST(GoalCounters, AnIconReturnedBeforeLandingStillCounts) {
  GoalGame game;
  ASSERT_TRUE(game.g.Start(BlueRow(2, 20, {"1_1_1_5_0", "1_0_0_0_0", "1_0_0_0_0", "1_0_0_0_0"})));
  Target* t = game.target(0);
  game.g.Tap(0, 0);
  game.g.Step(10);
  ASSERT_EQ(t->realTimeAmount, 3);
  ASSERT_EQ(t->Amount(), 5);
  std::vector<eng::GameObject*> icons;
  // The icons are gathered first and despawned in a second loop, because despawning changes the
  // set that ForEachSpawned is walking through.
  game.g.h->world().pool().ForEachSpawned([&](eng::GameObject* go) {
    if (auto* icon = go->GetComponent<TargetEffect>(); icon && icon->flying()) icons.push_back(go);
  });
  ASSERT_EQ(icons.size(), 2u);
  for (eng::GameObject* go : icons) game.g.h->world().pool().Despawn(go);
  EXPECT_EQ(t->Amount(), 3);
  EXPECT_EQ(game.gc().flyingEffects, 0);
  // Settling lets the rest of the original flight time pass, so a landing left over from a
  // despawned icon would show as an amount below 3.
  game.g.Settle();
  EXPECT_EQ(t->Amount(), 3) << "never counted twice";
}

// The display object is the same on both levels, so an icon cannot tell from its pointer alone
// that its goal is gone. If the two old icons still counted, the new goal of 7 would drop to 5.
TEST(GoalCounters, AnIconOfAnEarlierLevelDoesNotCountOnTheNextOne) {
  GoalGame game;
  const LevelSketch sketch = BlueRow(2, 20, {"1_1_1_5_0", "1_0_0_0_0", "1_0_0_0_0", "1_0_0_0_0"});
  ASSERT_TRUE(game.g.Start(sketch));
  game.g.Tap(0, 0);
  game.g.Step(10);
  std::vector<eng::GameObject*> icons;
  game.g.h->world().pool().ForEachSpawned([&](eng::GameObject* go) {
    if (auto* icon = go->GetComponent<TargetEffect>(); icon && icon->flying()) icons.push_back(go);
  });
  ASSERT_FALSE(icons.empty());
  // The same display is set up for a new level while the icons are still out.
  Target* t = game.target(0);
  t->Clear();
  t->InitTargets(true, CellType::NORMAL, BlockType::NORMAL, 0, 7);
  for (eng::GameObject* go : icons) game.g.h->world().pool().Despawn(go);
  EXPECT_EQ(t->Amount(), 7);
}

TEST(FlyingIcon, ReachesTheDisplaysColumnBeforeItsRowAndCountsOnLanding) {
  GoalGame game;
  ASSERT_TRUE(game.g.Start(LevelSketch{}));
  GameplayControl& gc = game.gc();
  Target* t = game.target(2);
  t->InitTargets(true, CellType::NORMAL, BlockType::NORMAL, 1, 3);
  // No block was matched here, so the reservation is made by hand. It keeps the usual relation: 3
  // shown = 2 reserved + 1 in flight.
  t->realTimeAmount = 2;  // the unit the icon carries was reserved
  eng::GameObject* go = game.g.h->world().pool().Spawn(gc.prefabDatabase.targetEffectPrefab, eng::Vec3(-3, -3, 0));
  ASSERT_NE(go, nullptr);
  auto* icon = go->GetComponent<TargetEffect>();
  ASSERT_NE(icon, nullptr);
  icon->MoveToTarget(t);
  EXPECT_TRUE(icon->flying());
  const eng::Vec3 to = t->gameObject->position();
  // A value of -1 means "not seen yet", and each variable keeps the first frame in which its event
  // was noticed.
  int xFrame = -1, landFrame = -1;
  for (int f = 1; f <= 120 && landFrame < 0; ++f) {
    game.g.Step();
    // Checked before the landing in the same frame, so the row can be compared at the moment the
    // column is reached, while the amount is still 3.
    if (xFrame < 0 && std::fabs(go->position().x - to.x) < 1e-3) {
      xFrame = f;
      EXPECT_GT(std::fabs(go->position().y - to.y), 1e-3) << "x arrives first (its move is 0.2 s shorter)";
      EXPECT_EQ(t->Amount(), 3);
    }
    if (t->Amount() == 2) landFrame = f;
  }
  ASSERT_GT(xFrame, 0);
  ASSERT_GT(landFrame, 0);
  // The gap of 0.2 seconds is 12 frames, and the tolerance allows 3 frames either way.
  EXPECT_NEAR((landFrame - xFrame) / 60.0, 0.2, 0.05);
  // The margin of 0.02 seconds is just over one frame, since a landing is noticed only after a
  // whole step.
  EXPECT_GE(landFrame / 60.0, 1.3 - 0.02);
  EXPECT_LE(landFrame / 60.0, 1.5 + 0.02);
  EXPECT_FALSE(go->activeSelf()) << "back in the pool";
  EXPECT_EQ(gc.flyingEffects, 0);
}

TEST(FlyingIcon, ADisplayDestroyedInFlightIsNeverRead) {
  GoalGame game;
  ASSERT_TRUE(game.g.Start(LevelSketch{}));
  GameplayControl& gc = game.gc();
  eng::World& world = game.g.h->world();
  // A display of its own, outside the goal row, so nothing else reads it once it is freed.
  eng::GameObject* display = world.Create("LoneDisplay");
  auto* t = display->AddComponent<Target>();
  t->InitTargets(true, CellType::NORMAL, BlockType::NORMAL, 1, 3);
  eng::GameObject* go = world.pool().Spawn(gc.prefabDatabase.targetEffectPrefab, eng::Vec3(-3, -3, 0));
  ASSERT_NE(go, nullptr);
  auto* icon = go->GetComponent<TargetEffect>();
  icon->MoveToTarget(t);
  // Half a second in, the icon is still flying, as the earliest landing comes at 1.3 seconds.
  game.g.Step(30);
  world.Destroy(display);
  // With the 30 frames before, this makes 2.5 seconds, well past the latest landing at 1.5. The
  // icon must finish its flight and lower flyingEffects without touching the freed display.
  game.g.Step(120);  // freed at the end of the frame; the icon lands after that
  EXPECT_FALSE(go->activeSelf()) << "landed and back in the pool";
  EXPECT_FALSE(icon->flying());
  EXPECT_EQ(gc.flyingEffects, 0);
}

TEST(FlyingIcon, MovingOutCountsForNothing) {
  GoalGame game;
  ASSERT_TRUE(game.g.Start(LevelSketch{}));
  GameplayControl& gc = game.gc();
  Target* t = game.target(0);
  t->InitTargets(true, CellType::NORMAL, BlockType::NORMAL, 1, 3);
  eng::GameObject* go = game.g.h->world().pool().Spawn(gc.prefabDatabase.targetEffectPrefab, eng::Vec3(0, -3, 0));
  ASSERT_NE(go, nullptr);
  go->GetComponent<TargetEffect>()->MoveOut();
  game.g.Step(100);
  EXPECT_FALSE(go->activeSelf());
  EXPECT_EQ(t->Amount(), 3);
  // The object is back in the pool but not destroyed, so its last position can still be read. It
  // must lie off to the left or right, 5 to 7 from the centre.
  const float x = go->position().x, y = go->position().y;
  EXPECT_TRUE((x >= 5 && x <= 7) || (x >= -7 && x <= -5)) << x;
  EXPECT_GE(y, 4);
  EXPECT_LE(y, 8);
}

TEST(GoalCounters, ATempDisplayKeepsItsAmount) {
  GoalGame game;
  ASSERT_TRUE(game.g.Start(LevelSketch{}));
  Target* t = game.target(0);
  t->InitTargets(true, CellType::NORMAL, BlockType::NORMAL, 0, 4);
  // Set after InitTargets, so the starting amount of 4 is stored first. From then on SetAmount
  // changes nothing, whether the value is lower, zero, negative or higher.
  t->isTargetTemp = true;
  for (int v : {3, 0, -2, 9}) {
    t->SetAmount(v);
    EXPECT_EQ(t->Amount(), 4);
  }
}

TEST(GoalCounters, ReachingZeroShowsTheTickAndHidesTheCount) {
  GoalGame game;
  ASSERT_TRUE(game.g.Start(LevelSketch{}));
  Target* t = game.target(1);
  t->InitTargets(true, CellType::NORMAL, BlockType::NORMAL, 2, 1);
  t->Show();
  ASSERT_NE(t->iTargetComplete, nullptr);
  ASSERT_NE(t->tAmount, nullptr);
  EXPECT_FALSE(t->iTargetComplete->activeSelf());
  EXPECT_EQ(t->tAmount->text, "1");
  // A single call has to switch both parts: the tick's object becomes active, and the count's text
  // component is disabled.
  t->SetAmount(0);
  EXPECT_TRUE(t->iTargetComplete->activeSelf());
  EXPECT_FALSE(t->tAmount->enabled);
  // Displays are reused from level to level, so Clear must undo both changes, or the next goal
  // would start ticked off and without its number.
  t->Clear();
  EXPECT_FALSE(t->iTargetComplete->activeSelf()) << "the next level starts without the tick";
  EXPECT_TRUE(t->tAmount->enabled);
}

}  // namespace
