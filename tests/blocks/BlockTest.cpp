// The block base and the normal block: clears (and clearing twice), refill requests, level
// hooks, drawing order, the hint pulse and the highlight, and pooled objects that stay quiet.
#include <set>

#include "../board/BoardTestUtil.h"
#include "blocks/BlockNormal.h"
#include "engine/Tween.h"

using namespace boardtest;

namespace {

// The filler never draws colour 0, the colour of the sketch's usual goals, so clears there would
// not count. The first goal is therefore set to 20 blocks of colour 1, and one cleared block of
// that colour brings it to 19.
LevelSketch Filled() {
  LevelSketch sketch = LevelSketch::Filled();
  sketch.targets = {"1_0_1_20_1", "1_0_1_0_0", "1_0_1_0_0", "1_0_1_0_0"};
  return sketch;
}

TEST(BlockClear, ASecondClearDoesNothing) {
  Game g;
  ASSERT_TRUE(g.Start(Filled()));
  // (0, 0) is colour 1, the goal's colour.
  BlockBase* b = g.block(0, 0);
  // The three clears come within one frame, before the clear routine has run. The block must
  // refuse the later two by its own state, and `pendingClears` at 1 shows that only the first was
  // taken.
  b->Clear({.createNewBlockInInst = true, .createBreakEffect = true, .activeSpecialSkill = true});
  b->Clear({.createNewBlockInInst = true, .createBreakEffect = true, .activeSpecialSkill = true});
  b->Clear({});
  EXPECT_EQ(g.gc().pendingClears, 1);
  g.Step(2);
  EXPECT_FALSE(b->gameObject->isSpawned());
  EXPECT_EQ(g.gc().Score(), 1);
  EXPECT_EQ(g.gc().Targets()[0]->realTimeAmount, 19);
  EXPECT_EQ(g.gc().flyingEffects, 1);  // one goal icon
  EXPECT_EQ(g.gc().pendingClears, 0);
  // A clear of the object back in the pool changes nothing either.
  b->Clear({.createNewBlockInInst = true, .createBreakEffect = true, .activeSpecialSkill = true});
  g.Step(2);
  EXPECT_EQ(g.gc().Score(), 1);
}

TEST(BlockClear, NothingRunsOnAPooledBlock) {
  Game g;
  ASSERT_TRUE(g.Start(Filled()));
  BlockBase* b = g.block(3, 3);
  int calls = 0, routineSteps = 0, tweenSteps = 0;
  // Both calls are due after 0.1 s, but the block is back in the pool two frames later, so a count
  // above 0 would mean that a call outlived the return.
  b->Invoke("Later", 0.1f, [&] { ++calls; });
  b->DelayedCall(0.1f, [&] { ++calls; });
  // The counter is a parameter and not a capture on purpose. A coroutine keeps its parameters in
  // its own frame, while captures belong to the lambda object, which is gone at the end of this
  // statement.
  b->StartCoroutine([](int& steps) -> eng::Routine {
    for (;;) {
      co_await eng::WaitForSeconds(0.05f);
      ++steps;
    }
  }(routineSteps));
  eng::DOMove(b->gameObject, b->position() + eng::Vec3(0, 3, 0), 2)->OnUpdate([&] { ++tweenSteps; });
  b->Clear({});
  g.Step(2);
  ASSERT_FALSE(b->gameObject->isSpawned());
  // The routine and the tween may still have run before the return, so the counts at this moment
  // are the reference, not 0.
  const int stepsAtReturn = routineSteps, tweensAtReturn = tweenSteps;
  g.Step(60);
  EXPECT_EQ(calls, 0);
  EXPECT_EQ(routineSteps, stepsAtReturn);
  EXPECT_EQ(tweenSteps, tweensAtReturn);
}

TEST(BlockClear, ABlockClearedOnItsWayInLeavesNoTrace) {
  Game g;
  // The top cell is left empty so that a block can be created there and caught while it is still
  // moving.
  ASSERT_TRUE(g.Start(Filled().Put(4, 8, ".")));
  g.gc().CreateNewBlock(g.cell(4, 8), 0);
  g.Step(2);
  BlockBase* incoming = g.block(4, 8);
  ASSERT_NE(incoming, nullptr);
  ASSERT_TRUE(incoming->isMoving);
  incoming->Clear({});
  g.gc().MoveDown(0.1f);  // as the skill that cleared it would
  ASSERT_GE(g.Settle(), 0);
  // No cell may be empty, hold a pooled object or hold a block that names another cell; a leftover
  // of the cleared block would break one of these.
  for (Cell* c : g.gc().listAllCells) {
    ASSERT_NE(c->block, nullptr);
    EXPECT_TRUE(c->block->gameObject->isSpawned());
    EXPECT_EQ(c->block->cellBase(), c);
  }
}

// With `specialHit` set the test takes the other way of clearing and does not pass
// `createNewBlockInInst` on, so the flag has no effect in that row.
struct RefillCase {
  bool createNewBlockInInst;
  bool specialHit;  // cleared by a special skill: the refill waits 1.2 s
  int refillsRequested;
};

class ClearRefill : public ::testing::TestWithParam<RefillCase> {};

TEST_P(ClearRefill, SpawnCell) {
  const RefillCase c = GetParam();
  Game g;
  ASSERT_TRUE(g.Start(Filled()));
  Cell* top = g.cell(2, 8);
  ASSERT_TRUE(top->isInstCell);
  if (c.specialHit) top->block->OnHitSpecialEffect(nullptr);
  else top->block->Clear({.createNewBlockInInst = c.createNewBlockInInst, .createBreakEffect = c.createNewBlockInInst});
  g.Step(1);  // the clear routine runs on the next frame
  EXPECT_EQ(g.gc().pendingRefills, c.refillsRequested);
  if (c.specialHit) {
    // The 1.2 s wait is about 72 frames. This check comes 61 frames after the hit and the next one
    // 91 frames after it, so they lie on either side of its end.
    g.Step(60);  // 1 s: still waiting
    EXPECT_EQ(top->block, nullptr);
    g.Step(30);
    EXPECT_NE(top->block, nullptr);
  }
}

INSTANTIATE_TEST_SUITE_P(Blocks, ClearRefill,
                         ::testing::Values(RefillCase{true, false, 1}, RefillCase{false, false, 0},
                                           RefillCase{true, true, 1}));

// The balloon must leave its cell within the call itself, as no frame is stepped before the
// checks.
TEST(BlockLevel, LevelZeroClearsOnlyTheOtherKinds) {
  Game g;
  AddBlockTemplate(*g.h, BlockType::BALLOON);
  ASSERT_TRUE(g.Start(Filled().Block(1, 1, BlockType::BALLOON, 2).Put(3, 3, "H2")));
  BlockBase* balloon = g.block(1, 1);
  BlockBase* rocket = g.block(3, 3);
  BlockBase* normal = g.block(5, 5);
  balloon->SetBlockLevel(0);
  rocket->SetBlockLevel(0);
  normal->SetBlockLevel(0);
  EXPECT_EQ(g.block(1, 1), nullptr);
  EXPECT_EQ(g.block(3, 3), rocket);
  EXPECT_EQ(g.block(5, 5), normal);
}

TEST(BlockLooks, DrawingOrderAndColourWords) {
  Game g;
  ASSERT_TRUE(g.Start(Filled()));
  BlockBase* b = g.block(0, 0);
  // The object is moved by hand, so the order has to be worked out again from its position: the
  // higher block gets the larger number and is drawn in front.
  b->gameObject->SetPosition(eng::Vec3(0, -3.7f, 0));
  b->OnSetSortingLayer();
  EXPECT_EQ(b->render->sortingOrder, 32);
  b->gameObject->SetPosition(eng::Vec3(0, 2.6f, 0));
  b->OnSetSortingLayer();
  EXPECT_EQ(b->render->sortingOrder, 45);
  EXPECT_EQ(BlockBase::IdToColor(0), "blue");
  EXPECT_EQ(BlockBase::IdToColor(5), "yellow");
  EXPECT_EQ(BlockBase::IdToColor(6), "all");
  EXPECT_EQ(BlockBase::IdToColor(-1), "all");
}

// The steps build on one another: an icon is added to the colour the block has at that moment,
// NORMAL takes the icon off again, and values without a sprite leave the last one in place.
TEST(BlockLooks, SpritePerColourAndPreviewIcons) {
  Game g;
  ASSERT_TRUE(g.Start(Filled()));
  BlockBase* b = g.block(0, 0);
  b->SetBlockID(4);
  EXPECT_EQ(b->render->sprite, "block_red");
  b->SetBlockNormalSpecialIcon(BlockType::BOMB);
  EXPECT_EQ(b->render->sprite, "block_red_hint_bomb");
  b->SetBlockNormalSpecialIcon(BlockType::CANDY);  // not an icon kind: no change
  EXPECT_EQ(b->render->sprite, "block_red_hint_bomb");
  b->SetBlockNormalSpecialIcon(BlockType::NORMAL);
  EXPECT_EQ(b->render->sprite, "block_red");
  b->SetBlockID(9);  // no such colour: the sprite stays
  EXPECT_EQ(b->render->sprite, "block_red");
}

TEST(BlockLooks, HintPulseAndHighlight) {
  Game g;
  ASSERT_TRUE(g.Start(Filled()));
  BlockBase* b = g.block(2, 2);
  b->HintEffect();
  g.Step(10);
  EXPECT_LT(b->render->color.a, 1.0f);
  EXPECT_GE(b->render->color.a, 0.7f);
  // No frame passes before the next check, so stopping has to restore the full alpha at once
  // instead of fading back.
  b->StopHint();
  EXPECT_FLOAT_EQ(b->render->color.a, 1.0f);

  b->RainbowEffect();
  EXPECT_TRUE(b->isEffecting);
  EXPECT_EQ(b->render->sortingOrder, 999);
  ASSERT_NE(b->glow, nullptr);
  EXPECT_TRUE(b->glow->enabled);
  g.Step(20);
  EXPECT_NEAR(b->gameObject->localScale.x, 0.8f, 1e-4);
  // Together with the 20 frames before, this makes 190 frames, about 3.17 s, just past the end of
  // the shake.
  g.Step(170);  // the 3 s shake ends
  EXPECT_FALSE(b->isEffecting);
  EXPECT_FALSE(b->glow->enabled);
  EXPECT_FLOAT_EQ(b->gameObject->localScale.x, 1.0f);
}

TEST(BlockClear, SpecialSkillHitDoesNotHitNeighbours) {
  Game g;
  AddBlockTemplate(*g.h, BlockType::BALLOON);
  // The balloon has two levels, so a single hit lowers it to 1 and leaves it on the board, where
  // its level can still be read.
  ASSERT_TRUE(g.Start(Filled().Block(1, 0, BlockType::BALLOON, 1, 2)));  // colour 1 like (0, 0)
  BlockBase* balloon = g.block(1, 0);
  g.block(0, 0)->OnHitSpecialEffect(nullptr);
  EXPECT_EQ(balloon->BlockLevel(), 2);
  // A tapped-style clear (the hammer) does hit them.
  g.block(2, 0)->SetBlockID(1);
  // The filler draws (2, 0) as 1 + 2 % 5 = 3, which is why the line above recolours it to the
  // balloon's colour. The hit on the neighbour happens inside the call, so no frame is needed
  // before the check.
  g.block(2, 0)->Clear({.createNewBlockInInst = true, .createBreakEffect = true, .activeSpecialSkill = true});
  EXPECT_EQ(balloon->BlockLevel(), 1);
}

}  // namespace
