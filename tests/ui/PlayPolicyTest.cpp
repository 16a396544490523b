// The play policies: what greedy picks on drawn boards, and that a reused world plays a game
// exactly as a fresh one, so the simulator may keep one world per worker.
#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "LevelSketch.h"
#include "TestSupport.h"
#include "board/BlockBase.h"
#include "board/Cell.h"
#include "board/GameplayControl.h"
#include "engine/Log.h"
#include "ui/Harness.h"
#include "ui/PlayPolicy.h"

namespace {

using test::LevelSketch;

// Colours 1 to 3 fill the board without a move, so groups of 0, 4 and 5 drawn over it have
// exactly the size drawn.
struct GreedyCase {
  const char* name;
  std::vector<test::CellToken> cells;
  std::vector<std::string> targets;
  Harness::Move expected;
  std::vector<Harness::Move> bubbles = {};
};

class GreedyPick : public ::testing::TestWithParam<GreedyCase> {};

TEST_P(GreedyPick, TakesTheTapThatAdvancesTheGoalsMost) {
  const GreedyCase& c = GetParam();
  test::ScopedLogLevel quiet(eng::LogLevel::Error);
  LevelSketch sketch = LevelSketch::Filled(3);
  sketch.Put(c.cells);
  for (const Harness::Move& b : c.bubbles) sketch.Bubble(b.x, b.y);
  sketch.targets = c.targets;
  Harness h;
  ASSERT_TRUE(h.LoadLevelText(sketch.Text(), "fixture.json", 1));
  ASSERT_TRUE(h.Start());
  ASSERT_GE(h.RunUntilQuiet(), 0);
  ASSERT_TRUE(h.AcceptsTaps());
  std::vector<TapOption> options;
  ListTapOptions(h, options, true);
  ASSERT_FALSE(options.empty());
  const TapOption* best = &options.front();
  for (const TapOption& o : options)
    if (GreedyPrefers(o, *best)) best = &o;
  EXPECT_EQ(best->move.x, c.expected.x) << c.name;
  EXPECT_EQ(best->move.y, c.expected.y) << c.name;
}

const std::vector<test::CellToken> kTwoZerosFourFours = {{0, 0, "0"}, {1, 0, "0"}, {5, 5, "4"},
                                                          {6, 5, "4"}, {7, 5, "4"}, {8, 5, "4"}};

INSTANTIATE_TEST_SUITE_P(
    Boards, GreedyPick,
    ::testing::Values(
        // A goal on blue: the group of two blues beats the larger group of reds.
        GreedyCase{"goal colour first", kTwoZerosFourFours, {"1_1_1_12_0", "1_0_0_0_0", "1_0_0_0_0", "1_0_0_0_0"}, {0, 0}},
        // No goal colour on the board: the larger group.
        GreedyCase{"larger group", kTwoZerosFourFours, {"1_1_1_12_5", "1_0_0_0_0", "1_0_0_0_0", "1_0_0_0_0"}, {5, 5}},
        // One blue unit left: three blues clear one unit, two reds clear two.
        GreedyCase{"units left cap the gain",
                   {{0, 0, "0"}, {1, 0, "0"}, {2, 0, "0"}, {5, 5, "4"}, {6, 5, "4"}},
                   {"1_1_1_1_0", "1_1_1_2_4", "1_0_0_0_0", "1_0_0_0_0"},
                   {5, 5}},
        // A row rocket whose row holds three lone blues beats a group of two blues.
        GreedyCase{"special by its area",
                   {{0, 0, "0"}, {1, 0, "0"}, {0, 8, "0"}, {2, 8, "0"}, {6, 8, "0"}, {4, 8, "H"}},
                   {"1_1_1_12_0", "1_0_0_0_0", "1_0_0_0_0", "1_0_0_0_0"},
                   {4, 8}},
        // Bubbles to clear: the two blues under bubbles beat the four reds.
        GreedyCase{"bubbles over the group",
                   {{0, 0, "0"}, {1, 0, "0"}, {5, 5, "4"}, {6, 5, "4"}, {7, 5, "4"}, {8, 5, "4"}},
                   {"0_5_0_5_0", "1_0_0_0_0", "1_0_0_0_0", "1_0_0_0_0"},
                   {0, 0},
                   {{0, 0}, {1, 0}}},
        // Equal goal units and no group: the special.
        GreedyCase{"special on a tie",
                   {{3, 3, "V"}, {0, 0, "4"}},
                   {"1_1_1_12_5", "1_0_0_0_0", "1_0_0_0_0", "1_0_0_0_0"},
                   {3, 3}}),
    [](const auto& info) {
      std::string n = info.param.name;
      for (char& ch : n)
        if (ch == ' ') ch = '_';
      return n;
    });

// Creatures the greedy policy moves on: a group under an animal or beside an egg of its colour,
// and a jelly-bird merge, beat a larger group that no goal wants.
struct CreatureCase {
  const char* name;
  std::string goal;
  void (*place)(LevelSketch&);
  BlockType tappedKind;  // what stands in the picked cell
  int tappedX;           // -1: any
};

class GreedyCreaturePick : public ::testing::TestWithParam<CreatureCase> {};

TEST_P(GreedyCreaturePick, PrefersTheTapThatMovesACreatureOn) {
  const CreatureCase& c = GetParam();
  test::ScopedLogLevel quiet(eng::LogLevel::Error);
  LevelSketch sketch = LevelSketch::Filled(3);
  sketch.Put({{5, 5, "4"}, {6, 5, "4"}, {7, 5, "4"}, {8, 5, "4"}});
  c.place(sketch);
  sketch.targets = {c.goal, "1_0_0_0_0", "1_0_0_0_0", "1_0_0_0_0"};
  Harness h;
  ASSERT_TRUE(h.LoadLevelText(sketch.Text(), "fixture.json", 1));
  ASSERT_TRUE(h.Start());
  ASSERT_GE(h.RunUntilQuiet(), 0);
  std::vector<TapOption> options;
  ListTapOptions(h, options, true);
  ASSERT_FALSE(options.empty());
  const TapOption* best = &options.front();
  for (const TapOption& o : options)
    if (GreedyPrefers(o, *best)) best = &o;
  const BlockBase* tapped = h.control().GetCell(best->move.x, best->move.y)->block;
  ASSERT_NE(tapped, nullptr);
  EXPECT_EQ(tapped->BlockType(), c.tappedKind);
  if (c.tappedX >= 0) {
    EXPECT_EQ(best->move.x, c.tappedX);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Boards, GreedyCreaturePick,
    ::testing::Values(
        CreatureCase{"PairUnderACat", "1_1_8_1_0",
                     [](LevelSketch& s) { s.Put({{0, 0, "0"}, {1, 0, "0"}}).Block(0, 3, BlockType::ANIMAL, 0); },
                     BlockType::NORMAL, 0},
        CreatureCase{"PairBesideABlueEgg", "1_1_7_1_0",
                     [](LevelSketch& s) { s.Put({{0, 0, "0"}, {1, 0, "0"}}).Block(2, 0, BlockType::EGG, 0, 2); },
                     BlockType::NORMAL, 0},
        CreatureCase{"PairBesideAnIceWithItsAnimal", "1_1_8_1_2",
                     [](LevelSketch& s) { s.Put({{0, 0, "0"}, {1, 0, "0"}, {2, 0, "."}}).Item(2, 0, CellType::ICE, 1, 2); },
                     BlockType::NORMAL, 0},
        CreatureCase{"JellyBirdMerge", "1_1_18_1_0",
                     [](LevelSketch& s) {
                       s.Block(3, 3, BlockType::JELLY_BIRD, 0, 1).Block(3, 4, BlockType::JELLY_BIRD, 0, 1);
                     },
                     BlockType::JELLY_BIRD, 3}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(TapOptions, EveryCellOrOnePerGroup) {
  test::ScopedLogLevel quiet(eng::LogLevel::Error);
  LevelSketch sketch = LevelSketch::Filled(3);
  sketch.Put(kTwoZerosFourFours).Put(4, 8, "H");
  Harness h;
  ASSERT_TRUE(h.LoadLevelText(sketch.Text(), "fixture.json", 1));
  ASSERT_TRUE(h.Start());
  ASSERT_GE(h.RunUntilQuiet(), 0);
  std::vector<TapOption> options;
  ListTapOptions(h, options, false);
  EXPECT_EQ(options.size(), 7u);  // 2 + 4 group cells and the rocket
  ListTapOptions(h, options, true);
  ASSERT_EQ(options.size(), 3u);
  int groupCells = 0, specials = 0;
  for (const TapOption& o : options) {
    groupCells += o.groupSize;
    specials += o.special ? 1 : 0;
  }
  EXPECT_EQ(groupCells, 6);
  EXPECT_EQ(specials, 1);
}

TEST(PolicyNames, RoundTrip) {
  for (PolicyKind k : {PolicyKind::Random, PolicyKind::Greedy, PolicyKind::Lookahead})
    EXPECT_EQ(ParsePolicyKind(PolicyKindName(k)), k);
  EXPECT_FALSE(ParsePolicyKind("greedy-v1"));
  EXPECT_FALSE(ParsePolicyKind(""));
}

struct ReuseCase {
  PolicyKind policy;
  int level;
  std::uint64_t seed;
};

// Plays the case in a world built for it and in `reused`: the same result, the same taps at the
// same frames and the same final board. False when the level does not load.
bool PlaysAsInAFreshWorld(Harness& reused, const ReuseCase& c) {
  const LevelSource level{c.level, {}, {}};
  PolicyPlayer freshPlayer(c.policy), reusedPlayer(c.policy);
  HarnessOptions o;
  o.seed = c.seed;
  Harness fresh(std::move(o));
  std::vector<TimedTap> freshTaps, reusedTaps;
  const GameResult a = freshPlayer.PlayGame(fresh, level, c.seed, PolicyPlayer::kMaxFrames, &freshTaps);
  if (!a.loaded) return false;
  const std::string freshState = fresh.State().dump();
  const GameResult b = reusedPlayer.PlayGame(reused, level, c.seed, PolicyPlayer::kMaxFrames, &reusedTaps);
  const std::string where = "level " + std::to_string(c.level) + " seed " + std::to_string(c.seed);
  EXPECT_TRUE(a.finished) << where;
  EXPECT_GT(a.taps, 0) << where;
  EXPECT_EQ(a, b) << where;
  EXPECT_EQ(freshTaps.size(), reusedTaps.size()) << where;
  for (std::size_t i = 0; i < std::min(freshTaps.size(), reusedTaps.size()); ++i) {
    EXPECT_EQ(freshTaps[i].frame, reusedTaps[i].frame) << where << " tap " << i;
    EXPECT_EQ(freshTaps[i].move.x, reusedTaps[i].move.x) << where << " tap " << i;
    EXPECT_EQ(freshTaps[i].move.y, reusedTaps[i].move.y) << where << " tap " << i;
  }
  EXPECT_EQ(freshState, reused.State().dump()) << where;
  return true;
}

// A game in a world that played other games before plays exactly as in a world built for it.
TEST(ReusedWorld, PlaysExactlyAsAFreshOne) {
  test::ScopedLogLevel quiet(eng::LogLevel::Error);
  const std::vector<ReuseCase> cases = {
      {PolicyKind::Greedy, 1, 1},  {PolicyKind::Greedy, 12, 7}, {PolicyKind::Random, 5, 3},
      {PolicyKind::Greedy, 25, 2}, {PolicyKind::Random, 30, 9}, {PolicyKind::Greedy, 1, 4},
      // Hats shuffle their release lists and green ghosts listen for rests: twice each, so the
      // second game follows one that used them.
      {PolicyKind::Greedy, 55, 1}, {PolicyKind::Greedy, 57, 2}, {PolicyKind::Greedy, 55, 3},
      {PolicyKind::Greedy, 57, 5},
      // Colour changers draw their colours in the order they joined the board's rest event: the
      // second game takes the copies the first one left.
      {PolicyKind::Greedy, 64, 1}, {PolicyKind::Greedy, 64, 2},
  };
  Harness reused;
  for (const ReuseCase& c : cases) ASSERT_TRUE(PlaysAsInAFreshWorld(reused, c)) << "level " << c.level;
}

// The pool keeps its copies from game to game: every built-in level, one after the other in one
// world, takes pieces the games before it left (every kind of block, obstacle, creature and boss,
// with the state they had), and plays as in a fresh world.
TEST(ReusedWorld, EveryLevelPlaysAsInAFreshWorldAfterTheOthers) {
  eng::SetLogLevel(eng::LogLevel::Error);
  Harness reused;
  int played = 0;
  for (int level = 1; PlaysAsInAFreshWorld(reused, {PolicyKind::Greedy, level, 2 + level % 5u}); ++level)
    ++played;
  EXPECT_GT(played, 60);
}

// The game the runner plays from a fresh world (no reseed) is the one PlayGame plays.
TEST(ReusedWorld, ResetMatchesAWorldBuiltWithTheSeed) {
  test::ScopedLogLevel quiet(eng::LogLevel::Error);
  HarnessOptions o;
  o.seed = 11;
  Harness built(std::move(o));
  ASSERT_TRUE(built.LoadLevel(7));
  ASSERT_TRUE(built.Start());
  PolicyPlayer p1(PolicyKind::Greedy), p2(PolicyKind::Greedy);
  const GameResult a = p1.PlayOn(built, 11);
  Harness other;
  const GameResult b = p2.PlayGame(other, LevelSource{7, {}, {}}, 11);
  EXPECT_EQ(a, b);
  EXPECT_EQ(built.State().dump(), other.State().dump());
}

// Two random games of one seed agree; another seed plays another game.
TEST(RandomPolicy, SeededByTheGame) {
  test::ScopedLogLevel quiet(eng::LogLevel::Error);
  Harness h;
  PolicyPlayer p(PolicyKind::Random);
  std::vector<TimedTap> t1, t2, t3;
  const LevelSource level{3, {}, {}};
  p.PlayGame(h, level, 5, PolicyPlayer::kMaxFrames, &t1);
  p.PlayGame(h, level, 5, PolicyPlayer::kMaxFrames, &t2);
  p.PlayGame(h, level, 6, PolicyPlayer::kMaxFrames, &t3);
  ASSERT_FALSE(t1.empty());
  ASSERT_EQ(t1.size(), t2.size());
  for (std::size_t i = 0; i < t1.size(); ++i) EXPECT_EQ(t1[i].move.x * 9 + t1[i].move.y, t2[i].move.x * 9 + t2[i].move.y);
  bool differs = t1.size() != t3.size();
  for (std::size_t i = 0; !differs && i < t1.size(); ++i)
    differs = t1[i].move.x != t3[i].move.x || t1[i].move.y != t3[i].move.y;
  EXPECT_TRUE(differs);
}

}  // namespace
