// Board-wide effects: the paced sweep of skill hits, the pumpkin spread, the hat release, the
// random block cell, the camera shake and the mascot's clips.
#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "../blocks/SpecialsBoard.h"
#include "board/BoardEffects.h"
#include "board/CellItemBase.h"
#include "engine/Pool.h"
#include "engine/Random.h"
#include "engine/Skeleton.h"
#include "engine/Templates.h"
#include "engine/World.h"

using namespace specials;

namespace {

// ---- Paced sweep ----

TEST(PacedSweep, HitsOneBlockEvery0Point2SecondsAfterASecondThenLetsTheBoardFall) {
  Board board(SpecialsLevel());
  ASSERT_TRUE(board.ok);
  std::vector<BlockBase*> list;
  for (int x = 0; x < 5; ++x) list.push_back(board.block(x, 6));
  board.gc().ClearBlockBySpecialSkill(list, board.cell(4, 4));
  // Taps are refused as soon as the call returns, before a frame has run.
  EXPECT_FALSE(board.gc().canClick());
  for (int i = 0; i < 5; ++i) {
    // Block 0 is due at frame 60, block 1 at 72 and block 4 at 108.
    const int due = 60 + 12 * i;  // frames after the call
    // Stops one frame short of the due frame, counting from the previous hit: 59 frames for block
    // 0, then 72 - 1 - 60 = 11 for block 1. The single step after it must then clear the block,
    // which pins each hit to an exact frame.
    board.Step(due - 1 - (i == 0 ? 0 : 60 + 12 * (i - 1)));
    EXPECT_FALSE(board.Cleared(i, 6)) << "block " << i << " early";
    board.Step(1);
    EXPECT_TRUE(board.Cleared(i, 6)) << "block " << i;
    EXPECT_FALSE(board.gc().canClick());
  }
  // The last hit also has its 0.2 s wait. It falls at frame 108, so taps return at frame 120 and
  // not with the hit itself.
  board.Step(11);
  EXPECT_FALSE(board.gc().canClick());
  board.Step(1);  // 1 s + 5 x 0.2 s
  EXPECT_TRUE(board.gc().canClick());
  EXPECT_TRUE(board.gc().world().IsRoutineRunning(board.gc().moveDownCrt));
}

TEST(PacedSweep, ABlockClearedBeforeItsTurnIsSkippedWithoutAWait) {
  Board board(SpecialsLevel());
  ASSERT_TRUE(board.ok);
  std::vector<BlockBase*> list = {board.block(0, 6), board.block(1, 6), board.block(2, 6)};
  board.gc().ClearBlockBySpecialSkill(list, board.cell(4, 4));
  // Cleared after the sweep has taken its list but before the first hit, so the sweep meets this
  // block already gone. Block 2 then takes over its turn at frame 72 instead of waiting until 84.
  list[1]->Clear({});
  board.Step(60);
  EXPECT_TRUE(board.Cleared(0, 6));
  EXPECT_FALSE(board.Cleared(2, 6));
  board.Step(12);
  EXPECT_TRUE(board.Cleared(2, 6)) << "0.2 s after the first, not 0.4 s";
}

TEST(PacedSweep, TapsStayOffWhenTheLevelEndedDuringTheSweep) {
  Board board(SpecialsLevel());
  ASSERT_TRUE(board.ok);
  board.gc().ClearBlockBySpecialSkill({board.block(0, 6)}, board.cell(4, 4));
  board.Step(30);
  // The level ends at frame 30, while the sweep is still in its opening second. A one-block sweep
  // is over at frame 72, so by frame 90 it has had its chance to give the taps back and must not
  // have done so.
  GameManager::state() = GameState::Win;
  board.Step(60);
  EXPECT_FALSE(board.gc().canClick());
  // The state is reached through the class and not through this board, so it is put back before
  // the test ends.
  GameManager::state() = GameState::Playing;
}

// ---- Pumpkin spread ----

void AddPumpkinTemplate(Harness& h) {
  // Meant as the set-up hook of a Board. The template has to be added before the prefab database
  // is loaded again, since the load reads the templates present at that moment.
  h.world().templates().Add("Cell_PUMPKIN", nlohmann::json::parse(R"({"name": "Cell_PUMPKIN", "components": [
      {"type": "SpriteRenderer", "sprite": "fade", "size": [0.9, 0.9], "sortingLayer": "CellItem"},
      {"type": "CellItemBase", "cellType": "PUMPKIN", "isSolid": true}]})"));
  h.control().prefabDatabase.Load(h.world().templates());
}

int Pumpkins(Board& board) {
  int n = 0;
  // A cell without an item is ruled out before its type is asked for, and the combined condition
  // adds 0 or 1.
  for (Cell* c : board.gc().listAllCells)
    n += c->cellItemBase && c->cellItemBase->CellType() == CellType::PUMPKIN;
  return n;
}

// Three moves are played: a quiet one takes the pumpkins from 1 to 2, one marked as having broken
// a pumpkin leaves them at 2, and another quiet one brings them to 3. The last step also shows
// that the mark does not carry over to the next move.
TEST(PumpkinSpread, OnePumpkinPerQuietMoveNoneAfterAMoveThatBrokeOne) {
  // Three red pairs to tap, away from the pumpkin at (4, 4).
  LevelSketch sketch =
      SpecialsLevel({{0, 0, "4"}, {0, 1, "4"}, {8, 0, "4"}, {8, 1, "4"}, {0, 7, "4"}, {0, 8, "4"}, {4, 4, "."}});
  sketch.Item(4, 4, CellType::PUMPKIN);
  Board board(sketch, 7, AddPumpkinTemplate);
  ASSERT_TRUE(board.ok);
  ASSERT_EQ(Pumpkins(board), 1);
  std::vector<BlockRef> around;
  // The neighbours' blocks are remembered by BlockRef because a raw pointer would not turn null
  // when its block goes, and the check after the move relies on that.
  for (Cell* n : board.cell(4, 4)->listAroundCells) around.emplace_back(n->block);

  board.Tap(0, 0);
  ASSERT_GE(board.Settle(), 0);
  EXPECT_EQ(Pumpkins(board), 2);
  // The two points come from the tapped pair alone.
  EXPECT_EQ(board.gc().Score(), 2) << "the block under the new pumpkin scores nothing";
  int taken = 0;
  // The index pairs each neighbour with the block remembered for it, so this loop must follow the
  // same list in the same order as the one that filled the references.
  for (std::size_t i = 0; i < around.size(); ++i) {
    Cell* n = board.cell(4, 4)->listAroundCells[i];
    if (n->cellItemBase) {
      ++taken;
      EXPECT_EQ(around[i].Get(), nullptr) << "its block is gone";
      EXPECT_EQ(n->block, nullptr);
      EXPECT_TRUE(n->isSolid);
    }
  }
  EXPECT_EQ(taken, 1);

  board.Tap(8, 0);
  // Set between the tap and the settling, so that it is in place when the end of the move decides
  // about a new pumpkin.
  board.gc().isLastMoveBreakPumpkin = true;  // as a pumpkin broken by this move does
  ASSERT_GE(board.Settle(), 0);
  EXPECT_EQ(Pumpkins(board), 2);

  board.Tap(0, 7);
  ASSERT_GE(board.Settle(), 0);
  EXPECT_EQ(Pumpkins(board), 3);
}

TEST(PumpkinSpread, WithoutAPumpkinTemplateNothingIsCreated) {
  Board board(SpecialsLevel({{0, 0, "4"}, {0, 1, "4"}}));
  ASSERT_TRUE(board.ok);
  // With the entry gone the call must leave the target untouched. The block at (4, 4) may not be
  // cleared first and the lack of a template noticed afterwards, as that would leave a hole.
  board.gc().prefabDatabase.cellPrefabDict.erase(CellType::PUMPKIN);  // a build without pumpkins
  board.gc().InstantiateNewPumpkin(board.cell(3, 3), board.cell(4, 4));
  EXPECT_EQ(board.cell(4, 4)->cellItemBase, nullptr);
  EXPECT_FALSE(board.Cleared(4, 4));
}

// ---- Hat release ----

TEST(HatRelease, ABlockAbout2TimesIn100AndACellItemOtherwise) {
  Board board(SpecialsLevel({{4, 4, "."}}), 3, [](Harness& h) {
    h.world().templates().Add("Cell_BOX", nlohmann::json::parse(R"({"name": "Cell_BOX", "components": [
        {"type": "CellItemBase", "cellType": "BOX"}]})"));
    h.control().prefabDatabase.Load(h.world().templates());
  });
  ASSERT_TRUE(board.ok);
  GameplayControl& gc = board.gc();
  // Each list holds one kind and each database entry below one item, so whichever way the draw
  // goes, the result has known IDs and levels to compare.
  gc.listBlockTypeForHatEffect = {BlockType::NORMAL};
  gc.listCellTypeForHatEffect = {CellType::BOX};
  ItemDatabaseModule block;
  block.blockType = BlockType::NORMAL;
  block.blockID = 3;
  block.blockLevel = 1;
  ItemDatabaseModule box;
  box.cellType = CellType::BOX;
  box.cellId = 2;
  box.cellLevel = 3;
  box.isSolid = true;
  gc.itemDatabase.blockDict[BlockType::NORMAL].Items = {block};
  gc.itemDatabase.cellDict[CellType::BOX].Items = {box};
  Cell* c = board.cell(4, 4);
  // The level start filled the cell; the hat needs it empty.
  if (BlockBase* b = c->block) {
    // Returning the object to the pool and clearing the cell's pointer are separate steps here.
    // Without the second, the cell would still point at a despawned block.
    gc.world().pool().Despawn(b->gameObject);
    c->block = nullptr;
  }
  int blocks = 0, items = 0;
  // At 2 in 100, 2000 calls should give about 40 blocks with a standard deviation near 6. The
  // limits of 15 and 70 lie about four deviations or more away, wide enough for chance but not for
  // a different share.
  for (int i = 0; i < 2000; ++i) {
    gc.CreateHatItem(c);
    if (BlockBase* b = c->block) {
      ++blocks;
      EXPECT_EQ(b->BlockID(), 3);
      EXPECT_EQ(b->cellBase(), c);
      gc.world().pool().Despawn(b->gameObject);
      c->block = nullptr;
    }
    if (CellItemBase* item = c->cellItemBase) {
      ++items;
      EXPECT_EQ(item->CellID(), 2);
      EXPECT_EQ(item->CellLevel(), 3);
      EXPECT_TRUE(c->isSolid);
      gc.world().pool().Despawn(item->gameObject);
      c->cellItemBase = nullptr;
      // Solidity is reset along with the item. If it stayed true, the check above would pass in
      // later rounds even when the new item had not set it.
      c->isSolid = false;
    }
  }
  // No call may come up empty: the blocks and items found must account for all 2000.
  EXPECT_EQ(blocks + items, 2000);
  EXPECT_GT(blocks, 15);
  EXPECT_LT(blocks, 70);
}

// ---- Random block cell ----

TEST(RandomBlockCell, NeverAnswersABusyBlockAndNullWhenNoneIsLeft) {
  Board board(SpecialsLevel());
  ASSERT_TRUE(board.ok);
  // Expects a full board, since each cell's block is used without a null check. Afterwards only
  // column 2 is free, and the next line takes (2, 0) out through the other flag, which leaves the
  // eight cells with y from 1 to 8.
  for (Cell* c : board.gc().listAllCells)
    if (c->x != 2) c->block->isEffecting = true;
  board.block(2, 0)->isMoving = true;
  std::map<int, int> rows;
  // With eight candidates and even draws, 200 tries make it practically certain that each row
  // turns up at least once.
  for (int i = 0; i < 200; ++i) {
    Cell* c = board.gc().GetRandomCellHaveBlock(false);
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->x, 2);
    EXPECT_NE(c->y, 0);
    ++rows[c->y];
  }
  EXPECT_EQ(rows.size(), 8u) << "every free cell comes up";
  for (int y = 0; y < 9; ++y) board.block(2, y)->isEffecting = true;
  EXPECT_EQ(board.gc().GetRandomCellHaveBlock(false), nullptr);
  for (Cell* c : board.gc().listAllCells) {
    c->block->isEffecting = false;
    c->block->isMoving = false;
  }
}

// ---- Camera shake ----

TEST(CameraShake, ShakesAfterItsDelayAndPutsTheCameraBack) {
  Board board(SpecialsLevel());
  ASSERT_TRUE(board.ok);
  eng::World& w = board.harness->world();
  const eng::Vec2 rest = w.camera.position;
  // The first argument is the length and the second the delay. At 60 frames a second the shake
  // waits 12 frames and runs for 30, so frame 10 is still quiet, frames 11 to 35 catch it moving
  // and frame 65 is well past its end.
  board.gc().ShakeCamera(0.5f, 0.2f);
  board.Step(10);
  EXPECT_EQ(w.camera.position, rest) << "still waiting";
  // The largest offset over many frames is kept, because a shaking camera may be close to its rest
  // position on a single frame.
  float moved = 0;
  for (int i = 0; i < 25; ++i) {
    board.Step(1);
    moved = std::max(moved, std::abs(w.camera.position.x - rest.x) + std::abs(w.camera.position.y - rest.y));
  }
  EXPECT_GT(moved, 0.01f);
  board.Step(30);
  EXPECT_EQ(w.camera.position, rest);
  // A new shake completes the running one first.
  board.gc().ShakeCamera(1, 0);
  board.Step(10);
  // Started 10 frames into a one-second shake. If the new shake took the displaced camera as its
  // rest position, it would end in the wrong place. It lasts 12 frames, so 20 frames later the
  // camera must be home, long before the first shake would have finished.
  board.gc().ShakeCamera(0.2f, 0);
  board.Step(20);
  EXPECT_EQ(w.camera.position, rest);
}

// ---- Mascot ----

struct ClipCase {
  const char* name;
  int moves;
  GameState state;
  const char* completed;
  const char* next;  // "" : nothing is set
  // Compared only when a next clip is named; for an empty name the value has no effect.
  bool loop;
};

void PrintTo(const ClipCase& c, std::ostream* os) { *os << c.name; }

class MascotClip : public ::testing::TestWithParam<ClipCase> {};

TEST_P(MascotClip, FollowsTheMovesLeftAndTheClipThatEnded) {
  const ClipCase& c = GetParam();
  // Each case gets a fresh generator with the same seed, so no result depends on which cases ran
  // before it.
  eng::Random rng(5);
  const CharacterClip next = NextCharacterClip(c.moves, c.state, c.completed, rng);
  EXPECT_EQ(next.name, c.next);
  if (!next.name.empty()) {
    EXPECT_EQ(next.loop, c.loop);
  }
}

// The clip that ended can outweigh the move count: with 3 moves left "sad-idling" stays, while
// "idling" with 4 left turns to worry. The sad clips form a chain, "sad", "sad-2", "sad-idling",
// and only the last one loops. After a win or a loss some clips have no successor, which the empty
// names stand for.
INSTANTIATE_TEST_SUITE_P(
    Board, MascotClip,
    ::testing::Values(ClipCase{"FourMovesWorry", 4, GameState::Playing, "idling", "worry-idling", false},
                      ClipCase{"OneMoveWorry", 1, GameState::Playing, "attention-1", "worry-idling", false},
                      ClipCase{"FiveMovesSad", 5, GameState::Playing, "idling", "sad", false},
                      ClipCase{"NoMovesSad", 0, GameState::Playing, "worry", "sad", false},
                      ClipCase{"SadThenSad2", 5, GameState::Playing, "sad", "sad-2", false},
                      ClipCase{"Sad2ThenSadIdling", 5, GameState::Playing, "sad-2", "sad-idling", true},
                      ClipCase{"SadIdlingLoops", 3, GameState::Playing, "sad-idling", "sad-idling", true},
                      ClipCase{"FunnyIdlingLoops", 20, GameState::Playing, "funny-idling", "funny-idling", true},
                      ClipCase{"WinAfterFunny", 12, GameState::Win, "funny-1", "funny-idling", true},
                      ClipCase{"WinAfterOtherClip", 12, GameState::Win, "attention-1", "", false},
                      ClipCase{"LoseSetsNothingOnce", 0, GameState::Lose, "worry", "", false},
                      ClipCase{"LoseKeepsSadIdling", 0, GameState::Lose, "sad-2", "sad-idling", true}),
    [](const auto& info) { return std::string(info.param.name); });

// Of 3000 draws, 1200, 900 and 900 mean shares of 40, 30 and 30 in 100. The tolerances are more
// than four standard deviations wide, so a different seed would hardly ever fail them.
TEST(MascotClipDraws, IdleClipsByTheirSharesAndWorryOnlyWithTenMovesOrFewer) {
  eng::Random rng(9);
  std::map<std::string, int> many, few;
  for (int i = 0; i < 3000; ++i) ++many[NextCharacterClip(20, GameState::Playing, "idling", rng).name];
  for (int i = 0; i < 3000; ++i) ++few[NextCharacterClip(8, GameState::Playing, "idling", rng).name];
  // Asked with count, because indexing the map would add the missing name.
  EXPECT_EQ(many.count("worry-idling"), 0u);
  EXPECT_NEAR(many["idling"], 1200, 120);
  EXPECT_NEAR(many["idling2"], 900, 110);
  EXPECT_NEAR(many["attention-idle"], 900, 110);
  EXPECT_NEAR(few["worry-idling"], 1470, 130) << "a second draw above 50: 49 in 100";
}

TEST(Mascot, TheMascotBesideTheBoardPlaysTheNextClipWhenOneEnds) {
  Board board(SpecialsLevel());
  ASSERT_TRUE(board.ok);
  eng::SkeletonAnimation* mascot = board.gc().character;
  ASSERT_NE(mascot, nullptr);
  ASSERT_TRUE(mascot->HasAnimation("attention-1"));
  board.gc().SetMoveCount(4);
  mascot->SetAnimation(0, "attention-1", false);
  // Runs just past the end of the clip, so the follower has started but is still playing. The
  // small excess adds up over the steps below and has to stay shorter than the clip being checked.
  board.StepSeconds(mascot->ClipDuration("attention-1") + 0.05);
  ASSERT_NE(mascot->GetCurrent(0), nullptr);
  EXPECT_EQ(mascot->GetCurrent(0)->animationName, "worry-idling");
  // Changed while "worry-idling" is playing; the new count shows only in the choice made when that
  // clip ends.
  board.gc().SetMoveCount(5);
  board.StepSeconds(mascot->ClipDuration("worry-idling") + 0.02);
  EXPECT_EQ(mascot->GetCurrent(0)->animationName, "sad");
  board.StepSeconds(mascot->ClipDuration("sad") + 0.02);
  EXPECT_EQ(mascot->GetCurrent(0)->animationName, "sad-2");
  board.StepSeconds(mascot->ClipDuration("sad-2") + 0.02);
  EXPECT_EQ(mascot->GetCurrent(0)->animationName, "sad-idling");
  EXPECT_TRUE(mascot->GetCurrent(0)->loop);
}

TEST(Mascot, EveryClipThePlayFlowNamesIsAuthored) {
  Board board(SpecialsLevel());
  ASSERT_TRUE(board.ok);
  // Covers the clip names used by the mascot tests above, so a clip missing from the art is
  // reported by name here. A new name in those tests belongs in this list too.
  for (const char* clip : {"idling", "idling2", "attention-idle", "attention-1", "funny-1", "funny-idling", "worry",
                           "worry-idling", "sad", "sad-2", "sad-idling"})
    EXPECT_TRUE(board.gc().character->HasAnimation(clip)) << clip;
}

}  // namespace
