// The special-behaviour blocks on small boards: the countdown bomb and when its loss is decided,
// the biscuit's cream, the shielded candy's shield, the colour-changing block, the cloud, and what
// a reused copy of each starts with.
#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include "board/BoardTestUtil.h"
#include "board/CellBubble.h"
#include "engine/Audio.h"
#include "engine/Pool.h"
#include "obstacles/Biscuit.h"
#include "obstacles/BombTime.h"
#include "obstacles/CandyWithShield.h"
#include "obstacles/ChangeColor.h"
#include "obstacles/Cloud.h"

using namespace boardtest;

namespace {

bool Played(Game& g, const std::string& sound) {
  const auto& s = g.h->world().audio().soundsPlayed;
  return std::find(s.begin(), s.end(), sound) != s.end();
}

BombTime* BombAt(Game& g, int x, int y) { return dynamic_cast<BombTime*>(g.block(x, y)); }

// The goal string of a block goal.
std::string BlockGoal(BlockType kind, int amount, int id) {
  return "1_0_" + std::to_string(ToInt(kind)) + "_" + std::to_string(amount) + "_" + std::to_string(id);
}

// A level's goal list: the goals given, the other slots empty.
std::vector<std::string> Goals(std::vector<std::string> goals) {
  while (goals.size() < 4) goals.push_back("1_0_0_0_0");
  return goals;
}

// Some block on the board is a countdown that has run out.
bool RunOutBombOnBoard(Game& g) {
  for (Cell* c : g.gc().listAllCells)
    if (c->block && c->block->LosesLevelAtRest()) return true;
  return false;
}

// ---- The countdown bomb: when a run-out count loses the level ----

struct ExpiryCase {
  const char* name;
  std::vector<test::CellToken> pair;  // the group tapped, (0, 0) first
  int bombX, bombY;                   // the bomb, colour 0, at a count of 1
  std::vector<std::string> goals;
  GameState after;                    // once the board has settled
};

void PrintTo(const ExpiryCase& c, std::ostream* os) { *os << c.name; }

class BombExpiry : public ::testing::TestWithParam<ExpiryCase> {};

TEST_P(BombExpiry, IsDecidedWhenTheBoardSettles) {
  const ExpiryCase& c = GetParam();
  Game g;
  LevelSketch s = LevelSketch::Filled().Put(c.pair).Block(c.bombX, c.bombY, BlockType::BOMB_TIME, 0);
  s.Put({{6, 0, "0"}, {7, 0, "0"}});  // a second pair, for a tap while the bomb's fate is open
  s.targets = Goals(c.goals);
  ASSERT_TRUE(g.Start(s));
  ASSERT_GE(g.Settle(), 0);
  BombTime* bomb = BombAt(g, c.bombX, c.bombY);
  ASSERT_NE(bomb, nullptr);
  EXPECT_EQ(bomb->TimeCount(), BombTime::kStartCount);
  bomb->SetTimeCount(1);
  const int moves = g.gc().MoveCount();

  g.Tap(0, 0);
  EXPECT_EQ(bomb->TimeCount(), 0);
  EXPECT_EQ(GameManager::state(), GameState::Playing) << "nothing is decided inside the tap";
  EXPECT_FALSE(g.gc().canClick());
  g.Step();
  g.Tap(6, 0);  // refused: the board has not settled
  EXPECT_EQ(g.gc().MoveCount(), moves - 1);

  ASSERT_GE(g.Settle(), 0);
  EXPECT_EQ(GameManager::state(), c.after);
  if (c.after == GameState::MoreMove) {
    EXPECT_TRUE(RunOutBombOnBoard(g));
  }
  if (c.after == GameState::Playing) {
    EXPECT_FALSE(RunOutBombOnBoard(g));
    EXPECT_TRUE(g.h->AcceptsTaps()) << "taps come back once the board settled";
    EXPECT_EQ(g.gc().loseCalls, 0);
  }
}

INSTANTIATE_TEST_SUITE_P(
    SpecialBlocks, BombExpiry,
    ::testing::Values(
        // The bomb left alone: its run-out count loses the level, with the continue offer.
        ExpiryCase{"BombLeftOnTheBoardLoses", {{0, 0, "0"}, {1, 0, "0"}}, 4, 5, {BlockGoal(BlockType::NORMAL, 30, 3)},
                   GameState::MoreMove},
        // The tap that took it to 0 clears it: nothing is lost.
        ExpiryCase{"BombClearedOnItsLastCountCostsNothing", {{0, 0, "0"}}, 1, 0,
                   {BlockGoal(BlockType::NORMAL, 30, 3)}, GameState::Playing},
        // The same tap finishes the goals: the level is won.
        ExpiryCase{"TapThatWinsAndExpiresABombWins", {{0, 0, "0"}, {1, 0, "0"}}, 4, 5,
                   {BlockGoal(BlockType::NORMAL, 2, 0)}, GameState::Win}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(BombTime, CountsEveryMoveFromThirtyWithAPulseAndAsksForANewBombWhenCleared) {
  Game g;
  LevelSketch s = LevelSketch::Filled().Put({{0, 0, "0"}, {3, 0, "0"}, {4, 0, "0"}});
  s.Block(1, 0, BlockType::BOMB_TIME, 0).Block(6, 6, BlockType::BOMB_TIME, 0);
  ASSERT_TRUE(g.Start(s));
  ASSERT_GE(g.Settle(), 0);
  BombTime* near = BombAt(g, 1, 0);
  BombTime* far = BombAt(g, 6, 6);
  ASSERT_TRUE(near && far);
  eng::GameObject* text = far->gameObject->Find("tTimeCount");
  ASSERT_NE(text, nullptr);
  EXPECT_EQ(text->GetComponent<eng::TextRenderer>()->text, "30");

  g.Tap(3, 0);  // a move elsewhere: both count
  g.Step(3);
  EXPECT_GT(text->localScale.x, 1.f) << "the new count pulses";
  ASSERT_GE(g.Settle(), 0);
  EXPECT_EQ(near->TimeCount(), 29);
  EXPECT_EQ(far->TimeCount(), 29);
  EXPECT_EQ(text->GetComponent<eng::TextRenderer>()->text, "29");
  EXPECT_FLOAT_EQ(text->localScale.x, 1.f);

  g.gc().NextBlocksInst.clear();
  g.Tap(0, 0);  // clears the near bomb with its pair
  EXPECT_EQ(g.gc().NextBlocksInst.size(), 1u);
  ASSERT_FALSE(g.gc().NextBlocksInst.empty());
  EXPECT_EQ(g.gc().NextBlocksInst.front().type, BlockType::BOMB_TIME);
  EXPECT_EQ(g.gc().NextBlocksInst.front().ID, 0);
  ASSERT_GE(g.Settle(), 0);
  EXPECT_EQ(far->TimeCount(), 28);
}

TEST(BombTime, OutsidePlayARunOutCountDecidesNothing) {
  Game g;
  // A pair, so the board has a move and is not shuffled.
  ASSERT_TRUE(g.Start(LevelSketch::Filled().Block(4, 4, BlockType::BOMB_TIME, 0).Put({{0, 0, "0"}, {1, 0, "0"}})));
  ASSERT_GE(g.Settle(), 0);
  BombTime* bomb = BombAt(g, 4, 4);
  ASSERT_NE(bomb, nullptr);
  GameManager::state() = GameState::Pause;
  bomb->SetTimeCount(1);
  bomb->SetTimeCount(0);
  EXPECT_FALSE(g.gc().CountdownDecisionPending());
  GameManager::state() = GameState::Playing;
  g.Step(30);
  EXPECT_EQ(g.gc().loseCalls, 0);
}

// ---- The biscuit ----

TEST(Biscuit, GrowsItsCreamBackAtTheSecondRestAfterItBroke) {
  Game g;
  // A pair beside the biscuit and two pairs away from it, for later moves.
  LevelSketch s = LevelSketch::Filled().Put({{3, 1, "0"}, {3, 2, "0"}, {7, 7, "0"}, {8, 7, "0"}, {7, 4, "0"}, {8, 4, "0"}});
  s.Block(4, 1, BlockType::BISCUIT, 0, 2);
  ASSERT_TRUE(g.Start(s));
  ASSERT_GE(g.Settle(), 0);
  auto* biscuit = dynamic_cast<Biscuit*>(g.block(4, 1));
  ASSERT_NE(biscuit, nullptr);
  ASSERT_EQ(biscuit->BlockLevel(), 2);
  EXPECT_FLOAT_EQ(biscuit->render->color.a, 1.f);

  g.Tap(3, 1);
  EXPECT_EQ(biscuit->BlockLevel(), 1);
  EXPECT_FLOAT_EQ(biscuit->render->color.a, 0.f) << "the cream goes at once";
  EXPECT_TRUE(Played(g, "S_BISCUIT_BREAK"));
  ASSERT_GE(g.Settle(), 0);
  EXPECT_EQ(biscuit->BlockLevel(), 1) << "the rest of the breaking move keeps it bare";
  EXPECT_FALSE(Played(g, "S_BISCUIT_CHANGE_LEVEL"));

  g.Tap(7, 7);
  ASSERT_GE(g.Settle(), 0);
  EXPECT_EQ(biscuit->BlockLevel(), 2);
  EXPECT_TRUE(Played(g, "S_BISCUIT_CHANGE_LEVEL"));
  g.Step(70);
  EXPECT_FLOAT_EQ(biscuit->render->color.a, 1.f) << "the cream has faded back in";
  EXPECT_GT(biscuit->render->sortingOrder, biscuit->biscuitRender->sortingOrder) << "the cream lies on top";
}

TEST(Biscuit, AGroupTouchingItTwiceFinishesItAndCountsItsGoal) {
  Game g;
  LevelSketch s = LevelSketch::Filled().Put({{3, 1, "0"}, {3, 2, "0"}, {4, 2, "0"}});
  s.Block(4, 1, BlockType::BISCUIT, 0, 2);
  s.targets = Goals({BlockGoal(BlockType::BISCUIT, 3, 0)});
  ASSERT_TRUE(g.Start(s));
  ASSERT_GE(g.Settle(), 0);
  g.Tap(3, 1);
  g.Step();
  EXPECT_EQ(g.gc().Targets()[0]->realTimeAmount, 2);
  ASSERT_GE(g.Settle(), 0);
  EXPECT_EQ(g.gc().Targets()[0]->Amount(), 2);
  // Three still wanted and none left: the refill is asked for a biscuit with its cream.
  const bool asked = std::any_of(g.gc().NextBlocksInst.begin(), g.gc().NextBlocksInst.end(), [](const auto& q) {
    return q.type == BlockType::BISCUIT && q.level == 2;
  });
  EXPECT_TRUE(asked || g.CountBlocks(BlockType::BISCUIT) > 0);
}

// ---- The shielded candy ----

TEST(CandyWithShield, TogglesAtMostOnceASecond) {
  Game g;
  ASSERT_TRUE(g.Start(LevelSketch::Filled().Block(4, 4, BlockType::CANDY_SHIELD, 0, 2)));
  ASSERT_GE(g.Settle(), 0);
  g.Step(70);
  auto* candy = dynamic_cast<CandyWithShield*>(g.block(4, 4));
  ASSERT_NE(candy, nullptr);
  ASSERT_EQ(candy->BlockLevel(), 2);
  ASSERT_TRUE(candy->shield->activeSelf());
  struct Step {
    int framesBefore;  // game frames since the last rest
    int level;         // after this rest
  };
  // Rests within a second of a toggle leave the shield as it is.
  const Step steps[] = {{0, 1}, {0, 1}, {30, 1}, {31, 2}, {59, 2}, {2, 1}};
  for (const Step& st : steps) {
    g.Step(st.framesBefore);
    g.gc().OnAllBlockMoveCompletedAction.Invoke();
    EXPECT_EQ(candy->BlockLevel(), st.level) << "after " << st.framesBefore << " frames";
    EXPECT_EQ(candy->shield->activeSelf(), st.level == 2);
    EXPECT_EQ(candy->BlockType(), BlockType::CANDY_SHIELD);
  }
  g.Step(10);
  EXPECT_TRUE(Played(g, "S_SHOW_CANDY_SHIELD"));
  EXPECT_TRUE(Played(g, "S_HIDE_CANDY_SHIELD"));
}

TEST(CandyWithShield, IsHitOnlyWithItsShieldDownAndCountsTowardCandyGoals) {
  Game g;
  LevelSketch s = LevelSketch::Filled().Put({{3, 4, "0"}, {2, 4, "0"}, {5, 4, "0"}, {6, 4, "0"}});
  s.Block(4, 4, BlockType::CANDY_SHIELD, 0, 2);
  s.targets = Goals({BlockGoal(BlockType::CANDY, 1, 0)});
  ASSERT_TRUE(g.Start(s));
  ASSERT_GE(g.Settle(), 0);
  g.Step(70);
  BlockBase* candy = g.block(4, 4);
  ASSERT_NE(candy, nullptr);
  g.Tap(3, 4);  // shield up: not hit
  EXPECT_EQ(candy->BlockLevel(), 2);
  EXPECT_EQ(g.block(4, 4), candy);
  ASSERT_GE(g.Settle(), 0);
  g.Step(70);
  ASSERT_EQ(candy->BlockLevel(), 1) << "the rest took the shield down";
  g.Tap(5, 4);
  g.Step();
  EXPECT_EQ(g.gc().Targets()[0]->realTimeAmount, 0);
  ASSERT_GE(g.Settle(), 0);
  EXPECT_EQ(GameManager::state(), GameState::Win);
}

// ---- The colour-changing block ----

TEST(ChangeColor, TakesARandomColourAtEveryRestOnlyWhileOnTheBoard) {
  Game g;
  LevelSketch s = LevelSketch::Filled();
  for (int x = 0; x < 4; ++x) s.Block(x, 8, BlockType::CHANGE_COLOR, 0);
  ASSERT_TRUE(g.Start(s));
  ASSERT_GE(g.Settle(), 0);
  std::vector<ChangeColor*> blocks;
  for (int x = 0; x < 4; ++x) blocks.push_back(dynamic_cast<ChangeColor*>(g.block(x, 8)));
  ASSERT_TRUE(std::all_of(blocks.begin(), blocks.end(), [](auto* b) { return b != nullptr; }));
  std::set<int> seen;
  int changed = 0;
  for (int rest = 0; rest < 12; ++rest) {
    std::vector<int> before;
    for (auto* b : blocks) before.push_back(b->BlockID());
    g.gc().OnAllBlockMoveCompletedAction.Invoke();
    for (std::size_t k = 0; k < blocks.size(); ++k) {
      const int id = blocks[k]->BlockID();
      ASSERT_GE(id, 0);
      ASSERT_LE(id, 5);
      seen.insert(id);
      changed += id != before[k];
      EXPECT_EQ(blocks[k]->render->sprite, blocks[k]->listNormalBlockSprites[static_cast<std::size_t>(id)]);
    }
  }
  EXPECT_EQ(seen.size(), 6u) << "every colour comes up";
  EXPECT_GT(changed, 24) << "a new draw at each rest";
  // Back in the pool it no longer draws.
  ChangeColor* gone = blocks[0];
  const int id = gone->BlockID();
  g.cell(0, 8)->block = nullptr;
  g.h->world().pool().Despawn(gone->gameObject);
  g.gc().OnAllBlockMoveCompletedAction.Invoke();
  EXPECT_EQ(gone->BlockID(), id);
}

// ---- The cloud ----

TEST(Cloud, ARocketSpreadsBubblesAroundItAndANewCloudComesButNoGoalCounts) {
  Game g;
  LevelSketch s = LevelSketch::Filled().Put(0, 4, "H").Bubble(5, 5);
  s.Block(4, 4, BlockType::CLOUD, 0);
  s.targets = Goals({BlockGoal(BlockType::CLOUD, 1, 0), BlockGoal(BlockType::NORMAL, 40, 3)});
  ASSERT_TRUE(g.Start(s));
  ASSERT_GE(g.Settle(), 0);
  CellBubble* kept = g.cell(5, 5)->bubble;
  ASSERT_NE(kept, nullptr);
  BlockBase* cloud = g.block(4, 4);
  ASSERT_NE(cloud, nullptr);
  g.gc().NextBlocksInst.clear();
  g.Tap(0, 4);
  ASSERT_GE(g.Settle(), 0);
  int bubbles = 0;
  for (int x = 3; x <= 5; ++x)
    for (int y = 3; y <= 5; ++y) bubbles += g.cell(x, y)->bubble != nullptr;
  // The row's own clears burst the bubbles they land in; the three cells above and below stay
  // covered, and the cloud's own cell keeps its bubble.
  EXPECT_GE(bubbles, 6);
  EXPECT_NE(g.cell(4, 4)->bubble, nullptr);
  EXPECT_EQ(g.cell(5, 5)->bubble, kept) << "a cell with a bubble gets no second one";
  EXPECT_EQ(g.gc().Targets()[0]->Amount(), 1);
  EXPECT_EQ(g.gc().Targets()[0]->realTimeAmount, 1);
  const bool asked = std::any_of(g.gc().NextBlocksInst.begin(), g.gc().NextBlocksInst.end(),
                                 [](const auto& q) { return q.type == BlockType::CLOUD && q.level == 1; });
  EXPECT_TRUE(asked || g.CountBlocks(BlockType::CLOUD) > 0);
  EXPECT_TRUE(g.h->IsQuiet());
}

TEST(Cloud, ATapOnlyPlaysItsClip) {
  Game g;
  ASSERT_TRUE(g.Start(LevelSketch::Filled().Block(4, 4, BlockType::CLOUD, 0)));
  ASSERT_GE(g.Settle(), 0);
  BlockBase* cloud = g.block(4, 4);
  ASSERT_NE(cloud->ani, nullptr);
  const int moves = g.gc().MoveCount();
  g.Tap(4, 4);
  ASSERT_NE(cloud->ani->GetCurrent(0), nullptr);
  EXPECT_EQ(cloud->ani->GetCurrent(0)->animationName, "interact");
  g.Step(60);
  EXPECT_EQ(cloud->ani->GetCurrent(0)->animationName, "idling");
  EXPECT_EQ(g.gc().MoveCount(), moves);
  EXPECT_EQ(g.block(4, 4), cloud);
}

// ---- Reused copies ----

TEST(SpecialBlocks, AReusedCopyStartsAsItsTemplateSaysWhateverItsLastLifeDid) {
  Game g;
  ASSERT_TRUE(g.Start(LevelSketch::Filled()));
  ASSERT_GE(g.Settle(), 0);
  struct Case {
    BlockType kind;
    int level;  // the template's
  };
  for (const Case& c : {Case{BlockType::CANDY_SHIELD, 2}, Case{BlockType::BOMB_TIME, 1}, Case{BlockType::CLOUD, 1}}) {
    SCOPED_TRACE(std::string(Name(c.kind)));
    BlockBase* b = g.gc().CreateBlock(eng::Vec3(0, 20, 0), c.kind);
    ASSERT_NE(b, nullptr);
    g.Step();
    // A last life that turned it into something else.
    b->startBlockType = BlockType::CANDY;
    b->SetBlockType(BlockType::CANDY);
    b->SetBlockLevel(7);
    if (auto* candy = dynamic_cast<CandyWithShield*>(b)) candy->canChangeLevel = false;
    if (auto* bomb = dynamic_cast<BombTime*>(b)) bomb->SetTimeCount(3);
    eng::GameObject* go = b->gameObject;
    g.h->world().pool().Despawn(go);
    BlockBase* again = g.gc().CreateBlock(eng::Vec3(0, 20, 0), c.kind);
    ASSERT_EQ(again, b) << "the pool hands the same copy back";
    EXPECT_EQ(again->BlockType(), c.kind);
    EXPECT_EQ(again->startBlockType, c.kind);
    EXPECT_EQ(again->BlockLevel(), c.level);
    if (auto* candy = dynamic_cast<CandyWithShield*>(again)) {
      EXPECT_TRUE(candy->canChangeLevel);
      EXPECT_TRUE(candy->shield->activeSelf());
    }
    if (auto* bomb = dynamic_cast<BombTime*>(again)) {
      EXPECT_EQ(bomb->TimeCount(), BombTime::kStartCount);
    }
    g.h->world().pool().Despawn(again->gameObject);
  }
}

// ---- The level check ----

TEST(SpecialBlocks, TheLevelCheckWarnsOfGoalsAndBombsThatCanNeverBeMet) {
  struct Case {
    const char* name;
    LevelSketch level;
    std::vector<std::string> goals;
    const char* warning;  // "" when none is due
  };
  LevelSketch bombs = LevelSketch::Filled().Block(4, 4, BlockType::BOMB_TIME, 2);
  LevelSketch bombsWithBlue = LevelSketch::Filled().Block(4, 4, BlockType::BOMB_TIME, 0);
  LevelSketch biscuits = LevelSketch::Filled().Block(4, 4, BlockType::BISCUIT, 2, 2).Block(5, 5, BlockType::BISCUIT, 0, 2);
  // A goal on violet blocks: the hidden goals of a sketch would bring colour 0 in.
  const std::string violet = BlockGoal(BlockType::NORMAL, 10, 3);
  const std::vector<Case> cases = {
      {"bombs without colour 0", bombs, {violet}, "lack colour 0"},
      {"bombs with colour 0", bombsWithBlue, {violet}, ""},
      {"biscuits of ID 2 wanted beyond those placed", biscuits, {BlockGoal(BlockType::BISCUIT, 3, 2)}, "BISCUIT of ID 2"},
      {"as many biscuits of ID 2 as placed", biscuits, {BlockGoal(BlockType::BISCUIT, 1, 2)}, ""},
      {"biscuits of ID 0", biscuits, {BlockGoal(BlockType::BISCUIT, 9, 0)}, ""},
      {"colour changers of ID 4", LevelSketch::Filled(), {BlockGoal(BlockType::CHANGE_COLOR, 2, 4)}, "CHANGE_COLOR of ID 4"},
      {"bombs of ID 3", bombsWithBlue, {BlockGoal(BlockType::BOMB_TIME, 1, 3)}, "BOMB_TIME of ID 3"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    LevelSketch s = c.level;
    if (!c.goals.empty()) s.targets = Goals(c.goals);
    const std::vector<std::string> warnings = LevelSetUpWarnings(s.Level());
    std::string all;
    for (const std::string& w : warnings) all += w + "\n";
    if (*c.warning) {
      EXPECT_NE(all.find(c.warning), std::string::npos) << all;
    } else {
      EXPECT_TRUE(warnings.empty()) << all;
    }
  }
}

}  // namespace
