// The one lock on taps: whatever refuses taps holds a lock, and every way out of it gives the
// lock back; taps are accepted while none is held and the level is played.
#include "BoardTestUtil.h"
#include "board/GameLink.h"
#include "engine/Pool.h"
#include "engine/Routine.h"
#include "engine/Tween.h"

using namespace boardtest;

namespace {

// A pair of colour 0 at the bottom left: the board has a move and no shuffle comes.
LevelSketch PairLevel() { return LevelSketch::Filled().Put({{0, 0, "0"}, {1, 0, "0"}}); }

constexpr float kHoldSeconds = 1;

// A piece that refuses taps for a while, in each of the forms the kinds use.
class TapHolder : public eng::Behaviour {
 public:
  eng::Routine HoldCrt(GameplayControl* gc) {
    TapLock taps = gc->HoldTaps();
    co_await eng::WaitForSeconds(kHoldSeconds);
  }
  void HoldInDelayedCall(GameplayControl* gc) {
    SharedTapLock taps = gc->HoldTapsShared();
    DelayedCall(kHoldSeconds, [taps] { taps->Release(); });
  }
  void HoldInTween(GameplayControl* gc) {
    SharedTapLock taps = gc->HoldTapsShared();
    eng::DOScale(gameObject, 2.f, kHoldSeconds)->OnComplete([taps] { taps->Release(); });
  }
};

enum class Holder { RoutineLocal, DelayedCall, TweenCallback, SkillSweep, Shuffle };
enum class Exit { Ends, OwnerPooled, LevelLost, LevelWon };

struct Case {
  const char* name;
  Holder holder;
  Exit exit;
};

// Starts the holder; returns the pooled object that owns it (null: the board owns it).
eng::GameObject* StartHolding(Game& g, Holder holder) {
  GameplayControl& gc = g.gc();
  if (holder == Holder::SkillSweep) {
    gc.ClearBlockBySpecialSkill(std::vector<BlockBase*>{g.block(4, 6), g.block(5, 6)}, g.cell(4, 4));
    return nullptr;
  }
  if (holder == Holder::Shuffle) {
    gc.ShuffleBoard();
    return nullptr;
  }
  BlockBase* piece = gc.CreateBlock(eng::Vec3(20, 20, 0), BlockType::NORMAL);
  auto* h = piece->gameObject->AddComponent<TapHolder>();
  if (holder == Holder::RoutineLocal) h->StartCoroutine(h->HoldCrt(&gc));
  if (holder == Holder::DelayedCall) h->HoldInDelayedCall(&gc);
  if (holder == Holder::TweenCallback) h->HoldInTween(&gc);
  return piece->gameObject;
}

void LeaveMidWay(Game& g, Exit exit, eng::GameObject* owner) {
  GameplayControl& gc = g.gc();
  switch (exit) {
    case Exit::Ends:
      break;
    case Exit::OwnerPooled:
      // The board's own routines go with the board's pool, a piece's with the piece.
      if (owner) gc.world().pool().Despawn(owner);
      else gc.ClearPool();
      break;
    case Exit::LevelLost:
      gc.ForceLose();
      break;
    case Exit::LevelWon:
      gamelink::SetState(GameState::Win);
      gc.Win();
      break;
  }
}

class TapLockExit : public ::testing::TestWithParam<Case> {};

TEST_P(TapLockExit, TapsComeBackExactlyWhenTheLevelIsStillPlayed) {
  const Case& c = GetParam();
  Game g;
  ASSERT_TRUE(g.Start(PairLevel()));
  ASSERT_GE(g.Settle(), 0);
  ASSERT_TRUE(g.gc().canClick());

  eng::GameObject* owner = StartHolding(g, c.holder);
  EXPECT_FALSE(g.gc().canClick()) << "taps while held";
  g.Step(20);
  EXPECT_FALSE(g.gc().canClick()) << "taps while held";
  LeaveMidWay(g, c.exit, owner);
  g.Step(60 * 8);  // every holder would long have ended

  const bool played = c.exit == Exit::Ends || c.exit == Exit::OwnerPooled;
  EXPECT_EQ(g.gc().canClick(), played);
  if (played) {
    EXPECT_EQ(g.gc().TapLocksHeld(), 0) << "a lock outlived its holder";
    return;
  }
  // An ended level never takes a tap again, whatever gave its lock back.
  BlockBase* b = g.block(0, 0);
  g.Tap(0, 0);
  if (b) {
    EXPECT_EQ(g.block(0, 0), b) << "a tap was played after the level ended";
  }
  EXPECT_FALSE(g.gc().canClick());
}

std::vector<Case> AllCases() {
  const std::pair<Holder, const char*> holders[] = {{Holder::RoutineLocal, "RoutineLocal"},
                                                    {Holder::DelayedCall, "DelayedCall"},
                                                    {Holder::TweenCallback, "TweenCallback"},
                                                    {Holder::SkillSweep, "SkillSweep"},
                                                    {Holder::Shuffle, "Shuffle"}};
  const std::pair<Exit, const char*> exits[] = {
      {Exit::Ends, "Ends"}, {Exit::OwnerPooled, "OwnerPooled"}, {Exit::LevelLost, "LevelLost"}, {Exit::LevelWon, "LevelWon"}};
  static std::vector<std::string> names;
  std::vector<Case> out;
  names.reserve(std::size(holders) * std::size(exits));
  for (auto [h, hn] : holders)
    for (auto [e, en] : exits) {
      names.push_back(std::string(hn) + "_" + en);
      out.push_back({names.back().c_str(), h, e});
    }
  return out;
}

INSTANTIATE_TEST_SUITE_P(Holders, TapLockExit, ::testing::ValuesIn(AllCases()),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(TapLock, TapsWaitForTheLastOfSeveralHolders) {
  Game g;
  ASSERT_TRUE(g.Start(PairLevel()));
  ASSERT_GE(g.Settle(), 0);
  TapLock popup = g.gc().HoldTaps();
  g.gc().ClearBlockBySpecialSkill(std::vector<BlockBase*>{g.block(4, 6)}, g.cell(4, 4));
  g.Step(60 * 3);  // the sweep has ended
  EXPECT_FALSE(g.gc().canClick()) << "the sweep's end handed back a lock it did not hold";
  popup.Release();
  EXPECT_TRUE(g.gc().canClick());
  popup.Release();  // a second release must not free someone else's lock
  TapLock other = g.gc().HoldTaps();
  popup.Release();
  EXPECT_FALSE(g.gc().canClick());
  EXPECT_EQ(g.gc().TapLocksHeld(), 1);
}

TEST(TapLock, ALockOfTheLastLevelDoesNotHoldTheNext) {
  Game g;
  ASSERT_TRUE(g.Start(PairLevel()));
  ASSERT_GE(g.Settle(), 0);
  TapLock stale = g.gc().HoldTaps();
  gamelink::SetState(GameState::Map);
  g.gc().StartNewGame();
  ASSERT_GE(g.Settle(), 0);
  EXPECT_FALSE(stale.Held());
  EXPECT_TRUE(g.gc().canClick()) << "the next level is held by a lock of the last";
  TapLock fresh = g.gc().HoldTaps();
  stale.Release();
  EXPECT_FALSE(g.gc().canClick()) << "the stale lock's release freed the new level's lock";
  fresh.Release();
  EXPECT_TRUE(g.gc().canClick());
}

TEST(TapLock, TheContinueOfferGivesTapsBackOnlyOnceTheHolderEnded) {
  Game g;
  ASSERT_TRUE(g.Start(PairLevel()));
  ASSERT_GE(g.Settle(), 0);
  TapLock held = g.gc().HoldTaps();
  g.gc().ForceLose();
  g.Step(60);
  ASSERT_EQ(GameManager::state(), GameState::MoreMove);
  // The offer is taken: more moves, play goes on.
  g.gc().SetMoveCount(g.gc().MoveCount() + 8);
  gamelink::SetState(GameState::Playing);
  g.Step(2);
  EXPECT_FALSE(g.gc().canClick()) << "the continue handed back a lock still held";
  held.Release();
  EXPECT_TRUE(g.gc().canClick());
}

}  // namespace
