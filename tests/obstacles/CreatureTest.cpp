// The creature blocks on small boards: animals rescued on the bottom of their column (and the
// ice that holds one), eggs that crack and hatch, jelly birds that merge, and the requests that
// keep their goals supplied.
#include <algorithm>
#include <string>
#include <vector>

#include "board/BoardTestUtil.h"
#include "board/ItemDatabase.h"
#include "engine/Pool.h"
#include "engine/Skeleton.h"
#include "obstacles/BlockAnimalSmall.h"
#include "obstacles/Egg.h"
#include "obstacles/Ice.h"
#include "obstacles/JellyBird.h"

using namespace boardtest;

namespace {

// Checks the creature blocks by playing short scenes: a helper lays tokens over the distinct
// filler, the game starts and settles, one tap or hit sets things off, and frames are stepped
// until a cell, clip, goal or request can be read. Goals carry two counters that the tests keep
// apart: realTimeAmount drops when a creature is reserved for the goal, Amount when it arrives.
// Pointers to blocks are fetched after settling and before the tap, because a rescued or merged
// block leaves its cell and can no longer be found through it. Pooled objects are reused, so such
// a pointer may later show another life of the same copy.
constexpr int kFps = 60;
constexpr int kOlderThanGuard = 61;  // frames: past the one-second guard of a fresh item

// Joins five fields with underscores, the amount before the id. BlockGoal(BlockType::EGG, 5)
// therefore ends in "_5_0": five eggs of id 0.
std::string BlockGoal(BlockType kind, int amount, int id = 0) {
  return "1_1_" + std::to_string(ToInt(kind)) + "_" + std::to_string(amount) + "_" + std::to_string(id);
}

// The distinct filler with its goals replaced: `goals` first, hidden blue goals after. A pair in
// the top left corner keeps the board from being shuffled for want of a move.
LevelSketch WithGoals(std::vector<std::string> goals) {
  LevelSketch s = LevelSketch::Filled();
  s.Put({{0, 8, "0"}, {1, 8, "0"}});
  // Goals overwrite the sketch's targets from the front and stop at the shorter list, so a surplus
  // goal would be dropped silently and a target without a replacement keeps the sketch's own
  // value.
  for (std::size_t k = 0; k < goals.size() && k < s.targets.size(); ++k) s.targets[k] = goals[k];
  return s;
}

// Returns the first block goal of the kind and ignores its id, which is enough while a board has
// one goal per kind. Null when there is none, so a caller that isn't sure of the goal must check.
Target* GoalFor(Game& g, BlockType kind) {
  for (Target* t : g.gc().Targets())
    if (t->isBlockData && t->blockType == kind) return t;
  return nullptr;
}

int SpawnedOf(Game& g, const std::string& templateName) {
  int n = 0;
  // The comparison adds 1 for a match and 0 otherwise.
  g.h->world().pool().ForEachSpawned([&](eng::GameObject* go) { n += go->templateName() == templateName; });
  return n;
}

// Empty for a null block, a block without a skeleton, or a track 0 with nothing playing, so
// callers can poll it on each frame without checks of their own.
std::string ClipOf(BlockBase* b) {
  eng::TrackEntry* e = b && b->ani ? b->ani->GetCurrent(0) : nullptr;
  return e ? e->animationName : "";
}

// Adding 0.5 before the cast rounds to the nearest frame: 0.1 s gives 6 frames, 1.25 s gives 75.
// Plain truncation could lose a frame when the product falls just below a whole number.
void StepSeconds(Game& g, double seconds) { g.Step(static_cast<int>(seconds * kFps + 0.5)); }

// Kind and id must match in the same entry of the queue. It says nothing about duplicates, so a
// test that cares about them checks the queue's size as well.
bool Requested(Game& g, BlockType kind, int id) {
  const auto& q = g.gc().NextBlocksInst;
  return std::any_of(q.begin(), q.end(), [&](const NextBlockInstModule& r) { return r.type == kind && r.ID == id; });
}

// A pair of colour 0 at (3, 0) and (4, 0) under an animal at (4, 1): tapping the pair drops the
// animal onto the bottom cell of its column.
LevelSketch AnimalOverPair(int animal, std::vector<std::string> goals) {
  LevelSketch s = WithGoals(std::move(goals));
  // The tokens around the pair have other colours, so the tapped group is exactly (3, 0) and (4,
  // 0). With (4, 0) gone the animal falls one row, from (4, 1) to the bottom cell.
  s.Put({{3, 0, "0"}, {4, 0, "0"}, {2, 0, "1"}, {5, 0, "1"}, {3, 1, "2"}, {4, 2, "3"}});
  s.Block(4, 1, BlockType::ANIMAL, animal);
  return s;
}

// Steps until the animal leaves its cell (its rescue begins); the frames taken, or -1.
int StepUntilRescued(Game& g, const BlockBase* animal, int maxFrames = 5 * kFps) {
  // The cell is looked at before each step, so 0 means the animal had already left. A departure
  // during the very last step still gives -1.
  for (int f = 0; f < maxFrames; ++f) {
    if (!animal->cellBase()) return f;
    g.Step();
  }
  return -1;
}

// ---- Rescue ----

struct RescueCase {
  const char* name;
  int animal;
  float flight;  // seconds of the flight before the shrink (0.3 s) that ends it
};

class AnimalRescue : public ::testing::TestWithParam<RescueCase> {};

TEST_P(AnimalRescue, FliesToItsGoalAndTheGoalDropsOnArrival) {
  const RescueCase& c = GetParam();
  Game g;
  // A goal of 2 leaves one to go after the rescue, so both counters can be watched going from 2 to
  // 1 at their different times.
  ASSERT_TRUE(g.Start(AnimalOverPair(c.animal, {BlockGoal(BlockType::ANIMAL, 2, c.animal)})));
  ASSERT_GE(g.Settle(), 0);
  auto* animal = dynamic_cast<BlockAnimalSmall*>(g.block(4, 1));
  ASSERT_NE(animal, nullptr);
  Target* goal = GoalFor(g, BlockType::ANIMAL);
  ASSERT_NE(goal, nullptr);
  const int moves = g.gc().MoveCount();
  g.Tap(3, 0);
  // This stops on the frame the flight begins, which makes that frame the zero point for the
  // timing below.
  ASSERT_GE(StepUntilRescued(g, animal), 0);
  EXPECT_TRUE(animal->isFlyingToTarget);
  EXPECT_EQ(goal->realTimeAmount, 1) << "reserved as the flight starts";
  EXPECT_EQ(g.block(4, 0), nullptr) << "its cell is free at once";
  std::vector<std::string> clips;
  // Flight plus shrink: (1.0 + 0.3) * 60 = 78 frames for the cat and the dog, (1.2 + 0.3) * 60 =
  // 90 for the owl. The loop stops 3 frames short and 6 more follow, so the goal has to drop
  // within 3 frames of the expected end.
  const int end = static_cast<int>((c.flight + 0.3f) * kFps);
  for (int f = 0; f < end - 3; ++f) {
    g.Step();
    const std::string clip = ClipOf(animal);
    // A clip is recorded when it differs from the one before, so a clip that runs for many frames
    // is one entry. The owl's three clips can then be searched for as a direct succession.
    if (clips.empty() || clips.back() != clip) clips.push_back(clip);
  }
  EXPECT_EQ(goal->Amount(), 2) << "still in the air";
  g.Step(6);
  EXPECT_EQ(goal->Amount(), 1);
  EXPECT_FALSE(animal->gameObject->isSpawned());
  EXPECT_EQ(g.gc().MoveCount(), moves - 1) << "only the tap on the pair spent a move";
  if (c.animal == BlockAnimalSmall::Owl) {
    const std::vector<std::string> swing = {"swing-open", "swing-fly", "swing-close"};
    EXPECT_NE(std::search(clips.begin(), clips.end(), swing.begin(), swing.end()), clips.end())
        << "the owl opens its wings, flies and closes them";
  }
}

INSTANTIATE_TEST_SUITE_P(Creatures, AnimalRescue,
                         ::testing::Values(RescueCase{"Cat", BlockAnimalSmall::Cat, 1.0f},
                                           RescueCase{"Dog", BlockAnimalSmall::Dog, 1.0f},
                                           RescueCase{"Owl", BlockAnimalSmall::Owl, 1.2f}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(AnimalRescue, WithoutAGoalTheAnimalFliesOffAndFreesItsCell) {
  Game g;
  // The goal is for cats; the dog has none.
  ASSERT_TRUE(g.Start(AnimalOverPair(BlockAnimalSmall::Dog, {BlockGoal(BlockType::ANIMAL, 1, BlockAnimalSmall::Cat)})));
  ASSERT_GE(g.Settle(), 0);
  BlockBase* dog = g.block(4, 1);
  ASSERT_NE(dog, nullptr);
  // Counted before the tap, so icons already on the board don't pass for the dog's.
  const int icons = SpawnedOf(g, "TargetEffect");
  g.Tap(3, 0);
  ASSERT_GE(StepUntilRescued(g, dog), 0);
  // Unlike a rescue toward a goal, where the animal itself makes the flight, the dog goes back to
  // the pool at once and an icon takes over.
  EXPECT_FALSE(dog->gameObject->isSpawned());
  EXPECT_EQ(SpawnedOf(g, "TargetEffect"), icons + 1) << "an icon flies away in its place";
  EXPECT_EQ(GoalFor(g, BlockType::ANIMAL)->realTimeAmount, 1);
  ASSERT_GE(g.Settle(), 0);
  ASSERT_NE(g.block(4, 0), nullptr) << "the freed cell is filled";
  EXPECT_NE(g.block(4, 0)->BlockType(), BlockType::ANIMAL);
}

TEST(AnimalRescue, NotOnABottomCellThatIsATeleportEntrance) {
  Game g;
  LevelSketch s = AnimalOverPair(BlockAnimalSmall::Cat, {BlockGoal(BlockType::ANIMAL, 1, BlockAnimalSmall::Cat)});
  // (4, 0) leads to (7, 8), whose column stays full: the cat stays on the entrance.
  s.Teleport(4, 0, 0, -1).Teleport(7, 8, -1, 0);
  ASSERT_TRUE(g.Start(s));
  ASSERT_GE(g.Settle(), 0);
  BlockBase* cat = g.block(4, 1);
  ASSERT_NE(cat, nullptr);
  // Proves that the entrance counts as the bottom cell of its column. Without this the test would
  // also pass if (4, 0) simply weren't a rescue cell.
  ASSERT_TRUE(g.cell(4, 0)->isLastCell);
  g.Tap(3, 0);
  ASSERT_GE(g.Settle(), 0);
  EXPECT_EQ(g.block(4, 0), cat);
  EXPECT_EQ(GoalFor(g, BlockType::ANIMAL)->realTimeAmount, 1);
}

TEST(AnimalRescue, AChainThatBreaksOverAnAnimalOnItsBottomCellRescuesIt) {
  Game g;
  LevelSketch s = WithGoals({BlockGoal(BlockType::ANIMAL, 1, BlockAnimalSmall::Cat)});
  // The cat begins on its bottom cell, so no fall can trigger the rescue and the breaking chain
  // has to do it. The rocket stands in the same row, at (0, 0).
  s.Block(4, 0, BlockType::ANIMAL, BlockAnimalSmall::Cat).Item(4, 0, CellType::CHAIN, 1).Put(0, 0, "H");
  ASSERT_TRUE(g.Start(s));
  // The chain must be past its one-second guard before the rocket reaches it.
  g.Step(kOlderThanGuard);
  ASSERT_GE(g.Settle(), 0);
  Target* goal = GoalFor(g, BlockType::ANIMAL);
  g.Tap(0, 0);  // the row rocket breaks the chain
  ASSERT_GE(g.Settle(), 0);
  EXPECT_EQ(goal->realTimeAmount, 0);
  EXPECT_EQ(goal->Amount(), 0);
}

struct BigCase {
  const char* name;
  int animal;
  bool goal;
};

class BigAnimalRescue : public ::testing::TestWithParam<BigCase> {};

TEST_P(BigAnimalRescue, FliesWhenAGoalTakesItAndStaysOtherwise) {
  const BigCase& c = GetParam();
  Game g;
  // The goal is for this animal or for another one.
  const int goalId = c.goal ? c.animal : (c.animal + 1) % 3;
  // With a goal, the id is the animal's own. Otherwise it is the next of the three ids: the hippo,
  // 1, faces a goal for 2, which must not take it.
  LevelSketch s = WithGoals({BlockGoal(BlockType::ANIMAL_BIG, 1, goalId)});
  // The big animal covers (3..4, 1..2) and the pair lies under its whole width, so one tap clears
  // both columns and lets it drop a row.
  s.Put({{3, 0, "0"}, {4, 0, "0"}, {2, 0, "1"}, {5, 0, "1"}}).BigBlock(3, 1, BlockType::ANIMAL_BIG, c.animal);
  ASSERT_TRUE(g.Start(s));
  ASSERT_GE(g.Settle(), 0);
  BlockBase* big = g.block(3, 1);
  ASSERT_NE(big, nullptr);
  ASSERT_EQ(g.block(4, 2), big);
  Target* goal = GoalFor(g, BlockType::ANIMAL_BIG);
  g.Tap(3, 0);
  if (!c.goal) {
    ASSERT_GE(g.Settle(), 0);
    // Staying means more than keeping its base: the four cells it fell into must all hold this
    // same block, and nothing may be reserved on the goal.
    EXPECT_EQ(big->cellBase(), g.cell(3, 0)) << "it stays on the bottom row";
    for (auto [x, y] : {std::pair{3, 0}, {4, 0}, {3, 1}, {4, 1}}) EXPECT_EQ(g.block(x, y), big);
    EXPECT_EQ(goal->realTimeAmount, 1);
    return;
  }
  // Its base cell takes the square it falls to at once; the rescue begins when it lands there.
  for (int f = 0; f < 3 * kFps && big->cellBase(); ++f) g.Step();
  ASSERT_EQ(big->cellBase(), nullptr) << "rescued on landing";
  EXPECT_EQ(goal->realTimeAmount, 0);
  for (auto [x, y] : {std::pair{3, 0}, {4, 0}, {3, 1}, {4, 1}}) EXPECT_NE(g.block(x, y), big);
  // The flight ends about 1.3 s after landing. This looks at 1.25 s, 75 frames, and again 6 frames
  // later at 1.35 s, so the arrival must fall between the two.
  StepSeconds(g, 1.3 - 0.05);
  EXPECT_EQ(goal->Amount(), 1) << "still in the air";
  StepSeconds(g, 0.1);
  EXPECT_EQ(goal->Amount(), 0);
  EXPECT_FALSE(big->gameObject->isSpawned());
}

INSTANTIATE_TEST_SUITE_P(Creatures, BigAnimalRescue,
                         ::testing::Values(BigCase{"Bear", 0, true}, BigCase{"Elephant", 2, true},
                                           BigCase{"HippoWithoutAGoal", 1, false}),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- Replacements ----

struct ReplacementCase {
  const char* name;
  std::vector<test::CellToken> others;  // cats on the board besides the rescued one ("C")
  // An animal still inside an ice counts as held by the board, just like one standing in a cell.
  bool otherInIce;                       // one more cat waits in an ice at (7, 5)
  bool requested;
};

class AnimalReplacement : public ::testing::TestWithParam<ReplacementCase> {};

TEST_P(AnimalReplacement, IsRequestedWhileTheGoalNeedsMoreThanTheBoardHolds) {
  const ReplacementCase& c = GetParam();
  Game g;
  // Three cats to rescue: after this one two remain.
  LevelSketch s = AnimalOverPair(BlockAnimalSmall::Cat, {BlockGoal(BlockType::ANIMAL, 3, BlockAnimalSmall::Cat)});
  for (const test::CellToken& t : c.others) s.Block(t.x, t.y, BlockType::ANIMAL, BlockAnimalSmall::Cat);
  // The cell is emptied first, then gets an ice whose last argument names the animal inside.
  if (c.otherInIce) s.Put(7, 5, ".").Item(7, 5, CellType::ICE, 1, BlockAnimalSmall::Cat);
  ASSERT_TRUE(g.Start(s));
  ASSERT_GE(g.Settle(), 0);
  BlockBase* cat = g.block(4, 1);
  // Drops whatever was requested while the board started and settled, so the queue shows just what
  // this rescue adds.
  g.gc().NextBlocksInst.clear();
  g.Tap(3, 0);
  ASSERT_GE(StepUntilRescued(g, cat), 0);
  // Of the goal of 3, one is reserved by the flight and 2 remain. One cat left, free or iced, is
  // fewer than 2 and asks for another; two cats left, or a cat and an ice, cover the need.
  EXPECT_EQ(Requested(g, BlockType::ANIMAL, BlockAnimalSmall::Cat), c.requested);
  // Requested is satisfied by one match, so the size check is what catches a rescue that asks
  // twice.
  EXPECT_LE(g.gc().NextBlocksInst.size(), 1u);
}

INSTANTIATE_TEST_SUITE_P(
    Creatures, AnimalReplacement,
    ::testing::Values(ReplacementCase{"OneCatLeftOnTheBoard", {{1, 6, "C"}}, false, true},
                      ReplacementCase{"OneCatLeftInAnIce", {}, true, true},
                      ReplacementCase{"TwoCatsLeftOnTheBoard", {{1, 6, "C"}, {6, 7, "C"}}, false, false},
                      ReplacementCase{"ACatAndAnIce", {{1, 6, "C"}}, true, false}),
    [](const auto& info) { return std::string(info.param.name); });

// ---- Ice ----

// An owl in an ice at (4, 1), beside a pair at (3, 1) and (3, 2).
LevelSketch OwlInIce(LevelSketch s) {
  // Blocks of other colours close the pair in, so the group stays at two. Of these, just (3, 1)
  // touches the ice, which gives it a single neighbour hit.
  s.Put({{4, 1, "."}, {3, 1, "0"}, {3, 2, "0"}, {2, 1, "1"}, {2, 2, "2"}, {3, 3, "3"}, {3, 0, "4"}});
  s.Item(4, 1, CellType::ICE, 1, BlockAnimalSmall::Owl);
  return s;
}

// The animal the ice freed: spawned from the pool, in a cell or on its way to one.
BlockAnimalSmall* FlyingAnimal(Game& g) {
  // Keeps the last match found, so it suits boards with one small animal. It searches the pool
  // rather than the cells because the animal has no cell while it jumps.
  BlockAnimalSmall* found = nullptr;
  g.h->world().pool().ForEachSpawned([&](eng::GameObject* go) {
    if (go->templateName() == "Block_ANIMAL") found = go->GetComponent<BlockAnimalSmall>();
  });
  return found;
}

TEST(IceBreak, TheOwlJumpsAtLeastThreeRowsUpAndTakesTheCellOfABlockWithoutScore) {
  // The seeds vary the random choice of the landing cell, so the height rule is tried on several
  // picks.
  for (std::uint64_t seed : {1, 2, 3, 4}) {
    Game g(seed);
    ASSERT_TRUE(g.Start(OwlInIce(WithGoals({BlockGoal(BlockType::ANIMAL, 1, BlockAnimalSmall::Owl)}))));
    g.Step(kOlderThanGuard);
    ASSERT_GE(g.Settle(), 0);
    g.Tap(3, 1);
    const int scoreAfterPair = 2;
    BlockAnimalSmall* owl = nullptr;
    Cell* landed = nullptr;
    bool tapsRefusedInTheJump = false;
    for (int f = 0; f < 4 * kFps && !landed; ++f) {
      g.Step();
      if (!owl) owl = FlyingAnimal(g);
      // Overwritten on each airborne frame, so the final value is that of the last frame before
      // the owl has a cell: the lock on taps must hold right up to the landing.
      if (owl && !owl->cellBase()) tapsRefusedInTheJump = !g.gc().canClick();
      // Having a cell is not enough, because the owl may still be effecting there. Waiting for
      // both puts the check that taps are back after the jump's end.
      if (owl && owl->cellBase() && !owl->isEffecting) landed = owl->cellBase();
    }
    ASSERT_NE(landed, nullptr) << "seed " << seed;
    EXPECT_TRUE(tapsRefusedInTheJump) << "seed " << seed;
    EXPECT_TRUE(g.gc().canClick()) << "taps come back when it lands, seed " << seed;
    EXPECT_EQ(owl->BlockID(), BlockAnimalSmall::Owl);
    // The height is measured from the bottom of the column it landed in, not from the ice's cell.
    EXPECT_GE(landed->y - landed->lastCell->y, 3) << "seed " << seed;
    EXPECT_EQ(g.gc().Score(), scoreAfterPair) << "the block it replaced scored nothing, seed " << seed;
    EXPECT_EQ(g.cell(4, 1)->cellItemBase, nullptr);
    EXPECT_FALSE(g.cell(4, 1)->isSolid);
  }
}

TEST(IceBreak, WithNoBlockHighEnoughTheOwlStaysInTheIcesCell) {
  Game g;
  // Holes above row 2: every block stands within two rows of its column's bottom.
  LevelSketch s = WithGoals({BlockGoal(BlockType::ANIMAL, 1, BlockAnimalSmall::Owl)});
  for (int x = 0; x < 9; ++x)
    for (int y = 3; y < 9; ++y) s.Put(x, y, "#");
  for (int x = 0; x < 9; ++x) s.Put(x, 2, ".");  // spawn row: refills stay low
  // OwlInIce draws a block at (3, 3), which would be three rows up and a valid landing place. The
  // hole must therefore be put back after that call, leaving rows 0 to 2 in play.
  ASSERT_TRUE(g.Start(OwlInIce(s).Put(3, 3, "#")));
  g.Step(kOlderThanGuard);
  ASSERT_GE(g.Settle(), 0);
  g.Tap(3, 1);
  StepSeconds(g, 2.5);
  BlockBase* owl = g.block(4, 1);
  ASSERT_NE(owl, nullptr);
  EXPECT_EQ(owl->BlockType(), BlockType::ANIMAL);
  EXPECT_EQ(owl->BlockID(), BlockAnimalSmall::Owl);
}

TEST(IceBreak, AnAnimalLeftOnItsBottomCellIsRescuedThere) {
  Game g;
  LevelSketch s = WithGoals({BlockGoal(BlockType::ANIMAL, 1, BlockAnimalSmall::Cat)});
  for (int x = 0; x < 9; ++x)
    for (int y = 2; y < 9; ++y) s.Put(x, y, "#");
  // With two rows left on the board there is no cell three rows up, so the freed cat stays at (4,
  // 0). That is its column's bottom cell, and the rescue follows without any fall.
  s.Put({{4, 0, "."}, {3, 0, "0"}, {3, 1, "0"}, {5, 0, "1"}, {5, 1, "2"}, {4, 1, "3"}, {2, 0, "4"}});
  s.Item(4, 0, CellType::ICE, 1, BlockAnimalSmall::Cat);
  ASSERT_TRUE(g.Start(s));
  g.Step(kOlderThanGuard);
  ASSERT_GE(g.Settle(), 0);
  g.Tap(3, 0);
  ASSERT_GE(g.Settle(), 0);
  Target* goal = GoalFor(g, BlockType::ANIMAL);
  EXPECT_EQ(goal->realTimeAmount, 0);
  EXPECT_EQ(goal->Amount(), 0);
}

TEST(IceBreak, WaitsAtMostTenLooksForAQuietBoard) {
  Game g;
  ASSERT_TRUE(g.Start(OwlInIce(WithGoals({BlockGoal(BlockType::ANIMAL, 1, BlockAnimalSmall::Owl)}))));
  g.Step(kOlderThanGuard);
  ASSERT_GE(g.Settle(), 0);
  BlockBase* busy = g.block(8, 8);
  g.Tap(3, 1);
  int frames = 0;
  // A block that never stops effecting keeps the board busy for good.
  for (; frames < 4 * kFps && g.cell(4, 1)->cellItemBase; ++frames) {
    // Set again before each step, so the board stays busy even if something resets the flag
    // meanwhile.
    busy->isEffecting = true;
    g.Step();
  }
  busy->isEffecting = false;
  EXPECT_EQ(g.cell(4, 1)->cellItemBase, nullptr) << "the ice broke";
  // The neighbour hit lands 0.1 s after the tap, then ten looks 0.2 s apart.
  EXPECT_LE(frames, static_cast<int>((0.1f + 10 * 0.2f) * kFps) + 3);
  // The hit at 0.1 s plus ten looks of 0.2 s come to 2.1 s, about 126 frames. The lower bound
  // shows that the ice really waits out its looks on a busy board, the upper one that it then
  // gives up.
  EXPECT_GE(frames, static_cast<int>((0.1f + 10 * 0.2f) * kFps) - 3);
}

// ---- Eggs ----

bool FlyingEgg(Game& g) {
  bool found = false;
  g.h->world().pool().ForEachSpawned([&](eng::GameObject* go) {
    // An egg without a cell is one still on its way from the nest.
    if (go->templateName() == "Block_EGG" && !go->GetComponent<BlockBase>()->cellBase()) found = true;
  });
  return found;
}

struct EggCase {
  const char* name;
  int eggId, eggLevel;
  std::vector<test::CellToken> around;  // drawn beside the egg at (4, 1); the tap is the first
  int levelAfter;                       // -1: hatched and gone
};

class EggHits : public ::testing::TestWithParam<EggCase> {};

TEST_P(EggHits, CrackAndHatchByLevel) {
  const EggCase& c = GetParam();
  Game g;
  LevelSketch s = WithGoals({BlockGoal(BlockType::EGG, 5)});
  s.Put(c.around).Block(4, 1, BlockType::EGG, c.eggId, c.eggLevel);
  ASSERT_TRUE(g.Start(s));
  ASSERT_GE(g.Settle(), 0);
  BlockBase* egg = g.block(4, 1);
  ASSERT_NE(egg, nullptr);
  ASSERT_EQ(egg->BlockLevel(), c.eggLevel);
  g.Tap(c.around.front().x, c.around.front().y);
  ASSERT_GE(g.Settle(), 0);
  if (c.levelAfter < 0) {
    // The pool may have handed the same copy out again by now, so being spawned alone proves
    // nothing. What must not hold is that it is spawned, an egg, and in a cell all at once; the
    // goal falling from 5 to 4 confirms the hatch.
    EXPECT_FALSE(egg->gameObject->isSpawned() && egg->BlockType() == BlockType::EGG && egg->cellBase());
    EXPECT_EQ(GoalFor(g, BlockType::EGG)->Amount(), 4);
  } else {
    EXPECT_EQ(g.block(4, 1), egg);
    EXPECT_EQ(egg->BlockLevel(), c.levelAfter);
    EXPECT_EQ(GoalFor(g, BlockType::EGG)->Amount(), 5);
  }
}

// Each hit takes one level and a hit at level 1 hatches. An egg with a colour answers to groups of
// that colour, the basic egg also to the red pair, and a rocket to neither rule. In the double
// touch, (3, 1) and (4, 2) border the egg while (3, 2) is diagonal to it, so level 2 loses exactly
// two.
INSTANTIATE_TEST_SUITE_P(
    Creatures, EggHits,
    ::testing::Values(
        EggCase{"BlueEggBesideBluePair", 0, 2, {{3, 1, "0"}, {2, 1, "0"}, {3, 0, "2"}, {3, 2, "2"}}, 1},
        EggCase{"BlueEggBesideGreenPair", 0, 2, {{3, 1, "1"}, {2, 1, "1"}, {3, 0, "2"}, {3, 2, "2"}}, 2},
        EggCase{"BasicEggBesideRedPair", Egg::kBasic, 2, {{3, 1, "4"}, {2, 1, "4"}, {3, 0, "2"}, {3, 2, "2"}}, 1},
        EggCase{"CrackedEggHatches", 0, 1, {{3, 1, "0"}, {2, 1, "0"}, {3, 0, "2"}, {3, 2, "2"}}, -1},
        // Two blocks of one group touch it: two hits, crack and hatch in one tap.
        EggCase{"WholeEggTouchedTwiceByOneGroup", 0, 2, {{3, 1, "0"}, {3, 2, "0"}, {4, 2, "0"}, {2, 1, "1"}, {2, 2, "1"}}, -1},
        EggCase{"RocketCracksAWholeEgg", 0, 2, {{0, 1, "H"}}, 1},
        EggCase{"RocketHatchesACrackedEgg", 0, 1, {{0, 1, "H"}}, -1}),
    [](const auto& info) { return std::string(info.param.name); });

struct EggRequestCase {
  const char* name;
  int eggsLeft;  // other eggs on the board when one hatches toward a goal of 3
  bool requested;
};

class EggRequest : public ::testing::TestWithParam<EggRequestCase> {};

TEST_P(EggRequest, ANewEggIsAskedForWhileTheBoardHoldsFewerThanTheGoalNeeds) {
  const EggRequestCase& c = GetParam();
  Game g;
  LevelSketch s = WithGoals({BlockGoal(BlockType::EGG, 3)});
  s.Put({{3, 1, "0"}, {2, 1, "0"}, {3, 0, "2"}, {3, 2, "2"}}).Block(4, 1, BlockType::EGG, 0, 1);
  // The spare eggs fill column 8 downward from the top, far from the tap and of id 1, so the
  // colour 0 group cannot crack them. They still count toward a goal written with id 0.
  for (int k = 0; k < c.eggsLeft; ++k) s.Block(8, 8 - k, BlockType::EGG, 1, 2);
  ASSERT_TRUE(g.Start(s));
  ASSERT_GE(g.Settle(), 0);
  // Earlier requests would hide whether this hatch made one.
  g.gc().NextBlocksInst.clear();
  g.Tap(3, 1);
  // Until the hatched egg's icon is sent (its clear routine's first frame).
  for (int f = 0; f < 10 && GoalFor(g, BlockType::EGG)->realTimeAmount == 3; ++f) g.Step();
  ASSERT_EQ(GoalFor(g, BlockType::EGG)->realTimeAmount, 2);
  // The goal of 3 has 2 left once the egg is reserved. With 0 or 1 eggs standing a new one is
  // asked for, with 2 it is not.
  EXPECT_EQ(Requested(g, BlockType::EGG, 0), c.requested);
}

INSTANTIATE_TEST_SUITE_P(Creatures, EggRequest,
                         ::testing::Values(EggRequestCase{"OneEggLeftForTwo", 1, true},
                                           EggRequestCase{"TwoEggsLeftForTwo", 2, false},
                                           EggRequestCase{"NoEggLeft", 0, true}),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- Egg nest ----

// A nest at (4, 4) on a board of holes with only the blocks drawn, so every hand-out has just
// these to choose from.
LevelSketch NestBoard(std::vector<test::CellToken> blocks, int level) {
  LevelSketch s = WithGoals({BlockGoal(BlockType::EGG, 2)});
  // The holes cover the corner pair from WithGoals too, so a caller has to include a pair of its
  // own if the board is to keep a move.
  for (int x = 0; x < 9; ++x)
    for (int y = 0; y < 9; ++y) s.Put(x, y, "#");
  s.Put(blocks).Put(4, 4, ".").Item(4, 4, CellType::EGG_NEST, level);
  return s;
}

TEST(EggNest, TwoHandOutsAtOnceLandOnTwoBlocksAndBothEggsStand) {
  // Three blocks to choose from, two hand-outs: over these seeds two choices at random would
  // fall on one block more than once.
  for (std::uint64_t seed = 1; seed <= 16; ++seed) {
    // Two independent picks among three blocks coincide one time in three. Over 16 seeds the
    // chance of never seeing that is (2/3)^16, about 0.15 percent, so a hand-out that ignores the
    // other's choice would be noticed.
    Game g(seed);
    ASSERT_TRUE(g.Start(NestBoard({{0, 0, "0"}, {1, 0, "0"}, {3, 4, "2"}}, 3)));
    g.Step(kOlderThanGuard);
    ASSERT_GE(g.Settle(), 0);
    CellItemBase* nest = g.cell(4, 4)->cellItemBase;
    ASSERT_NE(nest, nullptr);
    // Both hits come with no step between them, so the second hand-out begins before the first has
    // placed its egg. The nest goes from level 3 to 1.
    nest->OnHitSpecialEffect(nullptr);
    nest->OnHitSpecialEffect(nullptr);
    ASSERT_EQ(nest->CellLevel(), 1);
    bool tapsRefused = false;
    for (int f = 0; f < 4 * kFps; ++f) {
      g.Step();
      // Gathers over the whole run, since the moment at which taps are refused differs from seed
      // to seed.
      tapsRefused = tapsRefused || !g.gc().canClick();
    }
    ASSERT_GE(g.Settle(), 0);
    EXPECT_TRUE(tapsRefused) << "seed " << seed;
    EXPECT_TRUE(g.gc().canClick()) << "both hand-outs gave taps back, seed " << seed;
    EXPECT_EQ(g.CountBlocks(BlockType::EGG), 2) << "seed " << seed;
    // Three blocks less two eggs leaves one. Had both eggs chosen the same block, two normal
    // blocks would remain.
    EXPECT_EQ(g.CountBlocks(BlockType::NORMAL), 1) << "each egg took a block of its own, seed " << seed;
    EXPECT_EQ(g.cell(4, 4)->cellItemBase, nest) << "the nest stays";
  }
}

TEST(EggNest, AHandOutWaitsAtMostSixteenLooksForAStillBoard) {
  Game g;
  ASSERT_TRUE(g.Start(NestBoard({{0, 0, "0"}, {1, 0, "0"}, {2, 0, "1"}}, 2)));
  g.Step(kOlderThanGuard);
  ASSERT_GE(g.Settle(), 0);
  BlockBase* moving = g.block(2, 0);
  g.cell(4, 4)->cellItemBase->OnHitSpecialEffect(nullptr);
  int frames = 0;
  // A block that never stops moving: the board is never still.
  for (; frames < 8 * kFps && g.CountBlocks(BlockType::EGG) == 0 && !FlyingEgg(g); ++frames) {
    moving->isMoving = true;
    g.Step();
  }
  moving->isMoving = false;
  // The loop also ends after 480 frames with no egg, so this tells a hand-out from a timeout. The
  // limit checked next is 0.6 + 3.2 + 0.3 = 4.1 s, about 246 frames, plus 3 of slack.
  EXPECT_TRUE(FlyingEgg(g) || g.CountBlocks(BlockType::EGG) == 1) << "the egg was handed out";
  // 0.6 s, sixteen looks 0.2 s apart, 0.3 s of the nest's shake.
  EXPECT_LE(frames, static_cast<int>((0.6f + 16 * 0.2f + 0.3f) * kFps) + 3);
}

// ---- Fly icons without their animation ----

TEST(FlyIcon, WithoutItsAnimationACreatureStillLeavesWithItsSprite) {
  Game g;
  ASSERT_TRUE(g.Start(AnimalOverPair(BlockAnimalSmall::Dog, {BlockGoal(BlockType::ANIMAL, 1, BlockAnimalSmall::Cat)})));
  ASSERT_GE(g.Settle(), 0);
  // Emptying the animation name in each block entry forces the icon to fall back on its sprite. It
  // is done before the tap, so the icon is created from the changed entries.
  for (auto& [kind, datas] : g.gc().itemDatabase.blockDict)
    for (ItemDatabaseModule& e : datas.Items) e.targetEffectAnim.clear();
  BlockBase* dog = g.block(4, 1);
  g.Tap(3, 0);
  ASSERT_GE(StepUntilRescued(g, dog), 0);
  eng::GameObject* icon = nullptr;
  g.h->world().pool().ForEachSpawned([&](eng::GameObject* go) {
    if (go->templateName() == "TargetEffect") icon = go;
  });
  ASSERT_NE(icon, nullptr);
  auto* effect = icon->GetComponent<TargetEffect>();
  ASSERT_NE(effect->render, nullptr);
  EXPECT_TRUE(effect->render->enabled);
  EXPECT_EQ(effect->render->sprite, "animal_dog");
  // A copy of the position, not a reference, so the later comparison is against where the icon
  // began.
  const eng::Vec3 start = icon->position();
  StepSeconds(g, 0.5);
  EXPECT_NE(icon->position().y, start.y) << "it flies off";
  StepSeconds(g, 1.5);
  EXPECT_FALSE(icon->isSpawned()) << "and leaves";
}

// ---- Jelly birds ----

struct GroupCase {
  const char* name;
  BlockType kind;
  int id, level;
  bool joins;
};

class JellyGrouping : public ::testing::TestWithParam<GroupCase> {};

TEST_P(JellyGrouping, OnlyBirdsOfTheSameColourAndLevelJoin) {
  const GroupCase& c = GetParam();
  Game g;
  LevelSketch s = LevelSketch::Filled();
  s.Block(4, 4, BlockType::JELLY_BIRD, 2, 2).Block(5, 4, c.kind, c.id, c.level);
  ASSERT_TRUE(g.Start(s));
  // The list starts with the block itself and the call adds the neighbours that join it. No tap is
  // needed, so the rule is tested apart from the merge.
  std::vector<BlockBase*> group{g.block(4, 4)};
  g.cell(4, 4)->GetNormalBlockAround(group);
  EXPECT_EQ(std::find(group.begin(), group.end(), g.block(5, 4)) != group.end(), c.joins);
}

// Each refused case differs from the bird of colour 2 and level 2 in one respect under test:
// colour, level, or kind. The normal block shares its colour, so colour alone must not be enough.
INSTANTIATE_TEST_SUITE_P(Creatures, JellyGrouping,
                         ::testing::Values(GroupCase{"SameColourAndLevel", BlockType::JELLY_BIRD, 2, 2, true},
                                           GroupCase{"OtherColour", BlockType::JELLY_BIRD, 3, 2, false},
                                           GroupCase{"OtherLevel", BlockType::JELLY_BIRD, 2, 1, false},
                                           GroupCase{"NormalBlockOfItsColour", BlockType::NORMAL, 2, 1, false}),
                         [](const auto& info) { return std::string(info.param.name); });

LevelSketch ThreeBirds() {
  LevelSketch s = WithGoals({BlockGoal(BlockType::JELLY_BIRD, 2)});
  // (4, 4) touches both other birds, so a tap there gathers all three.
  s.Block(3, 4, BlockType::JELLY_BIRD, 0, 2).Block(4, 4, BlockType::JELLY_BIRD, 0, 2).Block(4, 5, BlockType::JELLY_BIRD, 0, 2);
  return s;
}

TEST(JellyMerge, ThreeBirdsBecomeOneOfLevelOneInTheTappedCellWithoutAMove) {
  Game g;
  ASSERT_TRUE(g.Start(ThreeBirds()));
  ASSERT_GE(g.Settle(), 0);
  BlockBase* tapped = g.block(4, 4);
  // The absorbed birds are kept by pointer because their cells no longer lead to them after the
  // merge.
  BlockBase* left = g.block(3, 4);
  BlockBase* above = g.block(4, 5);
  const int moves = g.gc().MoveCount();
  g.Tap(4, 4);
  StepSeconds(g, 0.6);
  EXPECT_EQ(g.block(4, 4), tapped);
  // The tapped bird survives and goes from level 2 to 1, while the other two return to the pool.
  EXPECT_EQ(tapped->BlockLevel(), 1);
  EXPECT_FALSE(left->gameObject->isSpawned());
  EXPECT_FALSE(above->gameObject->isSpawned());
  ASSERT_GE(g.Settle(), 0);
  EXPECT_EQ(g.gc().MoveCount(), moves);
  EXPECT_EQ(g.CountBlocks(BlockType::JELLY_BIRD), 1);
  EXPECT_EQ(GoalFor(g, BlockType::JELLY_BIRD)->Amount(), 2) << "absorbed birds count for nothing";
}

TEST(JellyMerge, BirdsInAMergeAreBusySoASecondTapCannotTakeThemAgain) {
  // The second tap is tried on the bird that stays and on one being absorbed, since either could
  // start another merge.
  for (test::CellToken second : {test::CellToken{4, 4}, test::CellToken{3, 4}}) {
    Game g;
    ASSERT_TRUE(g.Start(ThreeBirds()));
    ASSERT_GE(g.Settle(), 0);
    BlockBase* tapped = g.block(4, 4);
    g.Tap(4, 4);
    // 12 frames after the first tap, well inside the 0.6 s that the test above allows a merge.
    StepSeconds(g, 0.2);
    g.Tap(second.x, second.y);
    ASSERT_GE(g.Settle(), 0);
    EXPECT_TRUE(tapped->gameObject->isSpawned());
    EXPECT_EQ(g.block(4, 4), tapped);
    EXPECT_EQ(tapped->BlockLevel(), 1) << "one level lost, the tap at " << second.x << "," << second.y;
    EXPECT_EQ(GoalFor(g, BlockType::JELLY_BIRD)->Amount(), 2);
  }
}

TEST(JellyMerge, ALoneBirdOnlyAnimates) {
  Game g;
  LevelSketch s = WithGoals({BlockGoal(BlockType::JELLY_BIRD, 1)});
  s.Block(4, 4, BlockType::JELLY_BIRD, 0, 2).Block(5, 4, BlockType::JELLY_BIRD, 1, 2);
  ASSERT_TRUE(g.Start(s));
  ASSERT_GE(g.Settle(), 0);
  g.Tap(4, 4);
  // Two frames are enough for the clip to begin and too few for it to have given way to another.
  g.Step(2);
  EXPECT_EQ(ClipOf(g.block(4, 4)), "interact");
  ASSERT_GE(g.Settle(), 0);
  EXPECT_EQ(g.block(4, 4)->BlockLevel(), 2);
  EXPECT_EQ(g.block(5, 4)->BlockLevel(), 2);
}

// ---- Pool reuse ----

struct PoolCase {
  const char* name;
  const char* templ;
  int level;
};

class CreaturePool : public ::testing::TestWithParam<PoolCase> {};

TEST_P(CreaturePool, AReusedCopyComesBackAsItsTemplateMadeIt) {
  const PoolCase& c = GetParam();
  Game g;
  ASSERT_TRUE(g.Start(LevelSketch::Filled()));
  auto& pool = g.h->world().pool();
  eng::GameObject* first = pool.Spawn(c.templ, eng::Vec3());
  ASSERT_NE(first, nullptr);
  if (auto* b = first->GetComponent<BlockBase>()) {
    // Read from the fresh copy before it is altered, so the expected kind is the template's own.
    const BlockType kind = b->BlockType();
    b->SetBlockID(2);
    b->SetBlockType(BlockType::NORMAL);
    b->SetBlockLevel(0);
    pool.Despawn(first);
    eng::GameObject* again = pool.Spawn(c.templ, eng::Vec3());
    // Without the same copy coming back, b would still point at the despawned one and the checks
    // below would read the wrong object.
    ASSERT_EQ(again, first) << "the same copy is reused";
    EXPECT_EQ(b->BlockType(), kind);
    EXPECT_EQ(b->BlockLevel(), c.level);
    EXPECT_EQ(b->BlockID(), 0);
    EXPECT_FALSE(b->isEffecting);
  } else {
    auto* item = first->GetComponent<CellItemBase>();
    // Templates without a block component must carry a cell item instead; here that is the ice.
    ASSERT_NE(item, nullptr);
    const CellType kind = item->CellType();
    item->SetCellType(CellType::BOX);
    item->SetCellLevel(0);
    pool.Despawn(first);
    ASSERT_EQ(pool.Spawn(c.templ, eng::Vec3()), first);
    EXPECT_EQ(item->CellType(), kind);
    EXPECT_EQ(item->CellLevel(), c.level);
  }
}

INSTANTIATE_TEST_SUITE_P(Creatures, CreaturePool,
                         ::testing::Values(PoolCase{"Animal", "Block_ANIMAL", 1}, PoolCase{"BigAnimal", "Block_ANIMAL_BIG", 1},
                                           PoolCase{"Egg", "Block_EGG", 2}, PoolCase{"JellyBird", "Block_JELLY_BIRD", 2},
                                           PoolCase{"Ice", "Cell_ICE", 1}),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- Level check ----

struct ReachCase {
  const char* name;
  int x, y;
  bool chained, loop;
  const char* refusal;  // "" for a level that passes
};

class AnimalPlacement : public ::testing::TestWithParam<ReachCase> {};

TEST_P(AnimalPlacement, IsRefusedWhereNoBottomCellCanRescueIt) {
  const ReachCase& c = GetParam();
  Game g;
  LevelSketch s = WithGoals({BlockGoal(BlockType::ANIMAL, 1)});
  if (c.loop) s.Teleport(4, 0, 0, -1).Teleport(4, 3, -1, 0);  // the bottom of column 4 leads back up it
  s.Block(c.x, c.y, BlockType::ANIMAL, 0);
  // A chained animal may start on the bottom cell because breaking the chain rescues it; without
  // the chain nothing would set the rescue off.
  if (c.chained) s.Item(c.x, c.y, CellType::CHAIN, 1);
  ASSERT_TRUE(g.Start(s));
  // Start succeeds even for a refused placement, and the refusal is read from this text, empty for
  // a level that passes.
  const std::string problem = g.h->SetUpProblem();
  if (std::string(c.refusal).empty()) EXPECT_EQ(problem, "");
  else EXPECT_NE(problem.find(c.refusal), std::string::npos) << problem;
}

// In the loop cases the bottom cell (4, 0) sends whatever reaches it back to (4, 3). An animal at
// (4, 2), or on the exit itself, would circle without being rescued, so both are refused with the
// same reason.
INSTANTIATE_TEST_SUITE_P(
    Creatures, AnimalPlacement,
    ::testing::Values(ReachCase{"HighInAColumn", 4, 6, false, false, ""},
                      ReachCase{"OnTheBottomCell", 4, 0, false, false, "from the start"},
                      ReachCase{"ChainedOnTheBottomCell", 4, 0, true, false, ""},
                      ReachCase{"AboveATeleportLoop", 4, 2, false, true, "never fall"},
                      ReachCase{"OnTheLoopsExit", 4, 3, false, true, "never fall"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
