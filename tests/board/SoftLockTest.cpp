// A level never stops answering: cells no block can reach, empty cells at level start and a board
// that stays busy never keep taps off for good.
#include <utility>
#include <vector>

#include "BoardTestUtil.h"
#include "engine/Tween.h"

using namespace boardtest;

namespace {

using Spot = std::pair<int, int>;

bool LevelEnded() {
  const GameState s = GameManager::state();
  return s == GameState::Win || s == GameState::Lose || s == GameState::MoreMove;
}

// Steps the game until it takes a tap again or the level has ended; false when `seconds` of game
// time pass first.
bool TapsBackOrEnded(Game& g, float seconds) {
  for (int f = 0; f < static_cast<int>(seconds * 60); ++f) {
    if (g.h->AcceptsTaps() || LevelEnded()) return true;
    g.Step();
  }
  return g.h->AcceptsTaps() || LevelEnded();
}

std::vector<Spot> NeverFed(Game& g) {
  std::vector<Spot> spots;
  for (const Cell* c : g.gc().CellsNeverFed()) spots.emplace_back(c->x, c->y);
  return spots;
}

// The board of no move with the teleport pair 0 from (2, 1) to (6, 3); (2, 0) lies under the entry.
LevelSketch TeleportBoard() {
  return LevelSketch::Filled().Teleport(2, 1, 0, -1).Teleport(6, 3, -1, 0);
}

// The board of no move whose column 4 is only its row-0 cell.
LevelSketch RowZeroColumnBoard() {
  LevelSketch s = LevelSketch::Filled();
  for (int y = 1; y < 9; ++y) s.Put(4, y, "#");
  return s;
}

TEST(NeverFed, TheColumnAnalysisKnowsTheCellsNoBlockCanReach) {
  struct Case {
    const char* name;
    LevelSketch sketch;
    std::vector<Spot> neverFed;
  };
  LevelSketch tunnel = LevelSketch::Filled();
  tunnel.Put(3, 4, "#").Put(3, 5, "#");
  // Column 4 is its row 8, an exit fed from the entry (0, 8); what lies under that entry is fed
  // by nothing, since the entry's blocks leave through the teleport.
  LevelSketch exitInSpawnCell = LevelSketch::Filled();
  for (int y = 0; y < 8; ++y) exitInSpawnCell.Put(4, y, "#");
  exitInSpawnCell.Teleport(4, 8, -1, 1).Teleport(0, 8, 1, -1);
  LevelSketch exitWithoutEntry = LevelSketch::Filled();  // column 7 tops out in an exit nothing feeds
  for (int y = 4; y < 9; ++y) exitWithoutEntry.Put(7, y, "#");
  exitWithoutEntry.Teleport(7, 3, -1, 2);
  const Case cases[] = {
      {"a full board", LevelSketch::Filled(), {}},
      {"a tunnel", tunnel, {}},
      {"a cell under a teleport entry", TeleportBoard(), {{2, 0}}},
      {"a column of only row 0", RowZeroColumnBoard(), {{4, 0}}},
      {"a spawn cell that is a teleport exit",
       exitInSpawnCell,
       {{0, 0}, {0, 1}, {0, 2}, {0, 3}, {0, 4}, {0, 5}, {0, 6}, {0, 7}}},
      {"a column below an exit without entry", exitWithoutEntry, {{7, 0}, {7, 1}, {7, 2}, {7, 3}}},
  };
  for (const Case& c : cases) {
    Game g;
    ASSERT_TRUE(g.Start(c.sketch)) << c.name;
    EXPECT_EQ(NeverFed(g), c.neverFed) << c.name;
    for (const Spot& s : c.neverFed) {
      // Empty, it does not count as waiting.
      Cell* cell = g.cell(s.first, s.second);
      BlockBase* b = cell->block;
      cell->block = nullptr;
      EXPECT_FALSE(cell->CanMoveTo()) << c.name;
      cell->block = b;
    }
  }
}

// Each way a level used to stop taking taps, with the taps that lead there. The boards have no
// move of their own, so the match check shuffles once the taps are made.
TEST(SoftLock, TapsComeBackOrTheLevelEnds) {
  struct Case {
    const char* name;
    LevelSketch sketch;
    std::vector<Harness::Move> taps;
  };
  LevelSketch emptyAtStart = LevelSketch::Filled();
  emptyAtStart.Put(3, 3, ".").Put(3, 4, ".").Put(6, 8, ".").Put(1, 0, ".");
  LevelSketch neverFedEmptyAtStart = RowZeroColumnBoard();
  neverFedEmptyAtStart.Put(4, 0, ".");
  LevelSketch underEntry = TeleportBoard();
  underEntry.Put(2, 0, "0").Put(3, 0, "0");  // a pair of blue, the only move
  LevelSketch rowZero = RowZeroColumnBoard();
  rowZero.Put(4, 0, "0").Put(3, 0, "0");
  const Case cases[] = {
      {"empty cells at level start", emptyAtStart, {}},
      {"a never-fed cell empty at level start", neverFedEmptyAtStart, {}},
      {"the cell under a teleport entry cleared", underEntry, {{2, 0}}},
      {"a column of only row 0 cleared", rowZero, {{4, 0}}},
  };
  for (const Case& c : cases) {
    Game g;
    ASSERT_TRUE(g.Start(c.sketch)) << c.name;
    for (const Harness::Move& m : c.taps) {
      ASSERT_TRUE(TapsBackOrEnded(g, 10)) << c.name;
      const int moves = g.gc().MoveCount();
      g.Tap(m.x, m.y);
      ASSERT_EQ(g.gc().MoveCount(), moves - 1) << c.name << ": the tap was refused";
    }
    // The match check (1 s), a shuffle (0.5 s, 1 s of moves, 2 s more) and the refill fit well in 10 s.
    if (!TapsBackOrEnded(g, 10)) {
      ADD_FAILURE() << c.name << ": taps did not come back";
      continue;
    }
    if (LevelEnded()) continue;
    EXPECT_TRUE(g.gc().canClick()) << c.name;
    // And a tap is taken: the greedy policy finds a move after the shuffle.
    std::optional<Harness::Move> m = g.h->GreedyMove();
    if (!m) {
      ADD_FAILURE() << c.name << ": no move after the shuffle";
      continue;
    }
    const int moves = g.gc().MoveCount();
    g.Tap(m->x, m->y);
    EXPECT_EQ(g.gc().MoveCount(), moves - 1) << c.name;
  }
}

TEST(SoftLock, AShuffleOnABoardThatStaysBusyStillHandsTapsBack) {
  Game g;
  ASSERT_TRUE(g.Start(LevelSketch::Filled()));
  ASSERT_GE(g.Settle(), 0);
  // A block whose effect never ends, held by a tween for a minute so that no sweep frees it.
  BlockBase* busy = g.block(4, 4);
  busy->isEffecting = true;
  eng::DOScale(busy->gameObject, 1.f, 60);
  g.gc().ShuffleBoard();
  g.Step();
  ASSERT_FALSE(g.gc().canClick());
  int frames = 0;
  for (; frames < 60 * 10 && !g.gc().canClick(); ++frames) g.Step();
  EXPECT_TRUE(g.gc().canClick()) << "taps stayed off";
  // The busy block kept its cell; the others were shuffled around it.
  EXPECT_EQ(g.block(4, 4), busy);
  EXPECT_TRUE(busy->isEffecting);
}

TEST(LevelStart, EmptyCellsAreFilledBeforeTheGoalBoardHandsOver) {
  struct Case {
    const char* name;
    std::vector<test::CellToken> empty;
  };
  const Case cases[] = {
      {"a cell in a column", {{3, 3, "."}}},
      {"the spawn cell", {{5, 8, "."}}},
      {"a whole column", {{0, 0, "."}, {0, 1, "."}, {0, 2, "."}, {0, 3, "."}, {0, 4, "."}, {0, 5, "."},
                          {0, 6, "."}, {0, 7, "."}, {0, 8, "."}}},
      {"under a tunnel", {{6, 5, "#"}, {6, 4, "#"}, {6, 3, "."}, {6, 2, "."}}},
      {"a teleport exit", {{6, 0, "."}, {6, 1, "."}, {6, 2, "."}, {6, 3, "."}}},
  };
  for (const Case& c : cases) {
    Game g;
    g.h.reset();
    HarnessOptions o;
    o.missionBoard = true;  // taps come 3.5 s after the start, as in the game
    g.h = std::make_unique<Harness>(std::move(o));
    LevelSketch sketch = LevelSketch::Filled();
    sketch.Put(c.empty);
    sketch.Teleport(2, 1, 0, -1).Teleport(6, 3, -1, 0);
    ASSERT_TRUE(g.Start(sketch)) << c.name;
    const int moves = g.gc().MoveCount();
    int restEvents = 0;
    g.gc().OnAllBlockMoveCompletedAction.Add([&restEvents] { ++restEvents; });
    int frames = 0;
    for (; frames < 60 * 10 && GameManager::state() != GameState::Playing; ++frames) g.Step();
    ASSERT_EQ(GameManager::state(), GameState::Playing) << c.name;
    for (const Cell* cell : g.gc().listAllCells) {
      if (cell->CellType() == CellType::NOONE) continue;
      EXPECT_NE(cell->block, nullptr) << c.name << ": Cell_" << cell->x << "_" << cell->y << " still empty";
      if (cell->block) {
        EXPECT_FALSE(cell->block->isMoving) << c.name << ": Cell_" << cell->x << "_" << cell->y;
      }
    }
    // Not a move: nothing spent, nothing scored, and the board's answers to a move did not run.
    EXPECT_EQ(g.gc().MoveCount(), moves) << c.name;
    EXPECT_EQ(g.gc().Score(), 0) << c.name;
    EXPECT_EQ(restEvents, 0) << c.name;
  }
}

}  // namespace
