// The grid, its links and the column analysis, on small fixtures.
#include "BoardTestUtil.h"

using namespace boardtest;

namespace {

struct Link {
  int x, y;
  int downX, downY;  // -1: no cellDown
  int upX, upY;      // -1: no cellUp
};

struct ColumnCase {
  const char* name;
  LevelSketch sketch;
  std::vector<Link> links;
  std::vector<std::pair<int, int>> tunnels;     // cells that are tunnels
  std::vector<std::pair<int, int>> notTunnels;  // holes that are not
};

// Column 0 drawn from the bottom up; every other column full of empty cells.
LevelSketch Column0(const std::string& bottomToTop) {
  LevelSketch sketch;
  for (int y = 0; y < 9; ++y) sketch.Put(0, y, bottomToTop.substr(static_cast<std::size_t>(y), 1));
  return sketch;
}

class ColumnAnalysis : public ::testing::TestWithParam<ColumnCase> {};

TEST_P(ColumnAnalysis, Links) {
  const ColumnCase& c = GetParam();
  Game g;
  ASSERT_TRUE(g.Start(c.sketch));
  for (const Link& l : c.links) {
    Cell* cell = g.cell(l.x, l.y);
    SCOPED_TRACE(std::string(c.name) + " cell " + std::to_string(l.x) + "," + std::to_string(l.y));
    if (l.downX < 0) EXPECT_EQ(cell->cellDown, nullptr);
    else EXPECT_EQ(cell->cellDown, g.cell(l.downX, l.downY));
    if (l.upX < 0) EXPECT_EQ(cell->cellUp, nullptr);
    else EXPECT_EQ(cell->cellUp, g.cell(l.upX, l.upY));
  }
  for (auto [x, y] : c.tunnels) EXPECT_TRUE(g.cell(x, y)->isTunnel) << c.name << " " << x << "," << y;
  for (auto [x, y] : c.notTunnels) EXPECT_FALSE(g.cell(x, y)->isTunnel) << c.name << " " << x << "," << y;
}

INSTANTIATE_TEST_SUITE_P(
    Board, ColumnAnalysis,
    ::testing::Values(
        ColumnCase{"holes in rows 4 and 5", Column0("....##..."),
                   {{0, 6, 0, 3, 0, 7}, {0, 3, 0, 2, 0, 6}, {0, 0, -1, -1, 0, 1}},
                   {{0, 4}, {0, 5}}, {}},
        ColumnCase{"column starting at row 2", Column0("##......."),
                   {{0, 2, -1, -1, 0, 3}, {0, 3, 0, 2, 0, 4}}, {}, {{0, 0}, {0, 1}}},
        ColumnCase{"tunnel in row 7 under row 8", Column0(".......#."),
                   {{0, 6, 0, 5, -1, -1}, {0, 8, 0, 6, -1, -1}}, {{0, 7}}, {}},
        ColumnCase{"teleport pair 0",
                   LevelSketch().Teleport(2, 1, 0, -1).Teleport(6, 3, -1, 0),
                   {{2, 1, 6, 3, 2, 2}, {6, 3, 6, 2, 2, 1}, {6, 4, -1, -1, 6, 5}},
                   {},
                   {}},
        ColumnCase{"a hole between cells is a tunnel", Column0("...#....."),
                   {{0, 4, 0, 2, 0, 5}, {0, 2, 0, 1, 0, 4}},
                   {{0, 3}},
                   {}}));

TEST(Grid, ListOrderAndNeighbours) {
  Game g;
  ASSERT_TRUE(g.Start(LevelSketch{}));
  auto& gc = g.gc();
  ASSERT_EQ(gc.listAllCells.size(), 81u);
  EXPECT_EQ(gc.listAllCells[34], gc.Cells[3][7]);  // 3 x 9 + 7
  Cell* c = g.cell(4, 4);
  // Around cells come in list order: left, down, up, right.
  ASSERT_EQ(c->listAroundCells.size(), 4u);
  EXPECT_EQ(c->listAroundCells[0], g.cell(3, 4));
  EXPECT_EQ(c->listAroundCells[1], g.cell(4, 3));
  EXPECT_EQ(c->listAroundCells[2], g.cell(4, 5));
  EXPECT_EQ(c->listAroundCells[3], g.cell(5, 4));
  EXPECT_EQ(c->gUL, g.cell(3, 5));
  EXPECT_EQ(c->gUR, g.cell(5, 5));
  EXPECT_EQ(c->gDL, g.cell(3, 3));
  EXPECT_EQ(c->gDR, g.cell(5, 3));
  EXPECT_EQ(g.cell(0, 0)->listAroundCells.size(), 2u);
  ASSERT_EQ(c->listChildrenBigCells.size(), 3u);
  EXPECT_EQ(g.cell(8, 8)->listChildrenBigCells.size(), 0u);
}

TEST(Grid, SpawnAndBottomCells) {
  Game g;
  LevelSketch sketch;
  // Column 0: only row 0 exists: a bottom cell but no spawn cell. Column 1: rows 2 to 6.
  for (int y = 1; y < 9; ++y) sketch.Put(0, y, "#");
  for (int y : {0, 1, 7, 8}) sketch.Put(1, y, "#");
  ASSERT_TRUE(g.Start(sketch));
  for (int y = 0; y < 9; ++y) EXPECT_FALSE(g.cell(0, y)->isInstCell) << y;
  EXPECT_TRUE(g.cell(0, 0)->isLastCell);
  EXPECT_TRUE(g.cell(1, 6)->isInstCell);
  EXPECT_TRUE(g.cell(1, 2)->isLastCell);
  for (int y = 0; y < 9; ++y) EXPECT_EQ(g.cell(1, y)->lastCell, g.cell(1, 2)) << y;
  EXPECT_TRUE(g.cell(2, 8)->isInstCell);
  EXPECT_TRUE(g.cell(2, 0)->isLastCell);
}

TEST(Grid, CanMoveTo) {
  Game g;
  LevelSketch sketch = LevelSketch::Filled();
  sketch.Put(4, 8, ".");  // empty, no cellUp
  sketch.Put(2, 3, ".");  // empty under a block
  sketch.Put(6, 3, ".");
  sketch.Put(6, 4, ".");  // empty under an empty cell
  sketch.Put(7, 5, "#");
  ASSERT_TRUE(g.Start(sketch));
  EXPECT_TRUE(g.cell(4, 8)->CanMoveTo());
  EXPECT_TRUE(g.cell(2, 3)->CanMoveTo());
  EXPECT_FALSE(g.cell(6, 3)->CanMoveTo());  // its cellUp holds no block
  EXPECT_FALSE(g.cell(7, 5)->CanMoveTo());  // a hole
  EXPECT_FALSE(g.cell(0, 0)->CanMoveTo());  // full
}

// A piece is built when it first shows: one never shown may be missing.
bool Shown(const eng::SpriteRenderer* r) { return r && r->enabled; }

TEST(Grid, OutlinePieces) {
  Game g;
  LevelSketch sketch;
  sketch.Put(4, 4, "#");  // a hole in the middle: every neighbour exists
  sketch.Put(0, 0, "#");
  ASSERT_TRUE(g.Start(sketch));
  g.Step(10);  // the outline is drawn 0.1 s after the links
  Cell* hole = g.cell(4, 4);
  for (int i = 0; i < 4; ++i) EXPECT_TRUE(Shown(hole->borderRoundRectIn[i])) << i;
  // The corner cell of the board: rounded corner 0 (up and left open) on (0, 8).
  Cell* ul = g.cell(0, 8);
  EXPECT_TRUE(Shown(ul->borderRoundRect[0]));
  EXPECT_FALSE(Shown(ul->borderLine[0]));
  EXPECT_TRUE(Shown(ul->borderLine[1]));  // up open, up-right open, right closed
  // (1, 0) next to the missing (0, 0): its left is open, down-left open, down open -> corner 3.
  EXPECT_TRUE(Shown(g.cell(1, 0)->borderRoundRect[3]));
  // The missing (0, 0) has up and right: inner corner 1.
  EXPECT_TRUE(Shown(g.cell(0, 0)->borderRoundRectIn[1]));
  EXPECT_FALSE(Shown(g.cell(0, 0)->borderRoundRectIn[0]));
  // A piece sits where its template puts it, on its own cell.
  ASSERT_TRUE(ul->borderLine[1]);
  EXPECT_NEAR(ul->borderLine[1]->gameObject->position().x, ul->position().x + 0.25f, 1e-5f);
  EXPECT_NEAR(ul->borderLine[1]->gameObject->position().y, ul->position().y + 0.6f, 1e-5f);
  // A middle cell shows nothing and builds no pieces.
  for (auto* r : g.cell(2, 6)->borderLine) EXPECT_EQ(r, nullptr);
}

// Pieces built for one level's holes are hidden again when the next level on the same board has none.
TEST(Grid, OutlinePiecesOnTheNextLevel) {
  Game g;
  LevelSketch holed;
  holed.Put(4, 4, "#");
  ASSERT_TRUE(g.Start(holed));
  g.Step(10);
  Cell* hole = g.cell(4, 4);
  for (auto* r : hole->borderRoundRectIn) EXPECT_TRUE(Shown(r));
  ASSERT_TRUE(g.Start(LevelSketch()));
  g.Step(10);
  for (auto* r : hole->borderLine) EXPECT_FALSE(Shown(r));
  for (auto* r : hole->borderRoundRect) EXPECT_FALSE(Shown(r));
  for (auto* r : hole->borderRoundRectIn) EXPECT_FALSE(Shown(r));
  // The board's own edge still has its outline.
  EXPECT_TRUE(Shown(g.cell(0, 8)->borderRoundRect[0]));
}

TEST(Grid, TeleportMarkers) {
  Game g;
  ASSERT_TRUE(g.Start(LevelSketch().Teleport(2, 1, 3, -1)));
  ASSERT_TRUE(g.cell(2, 1)->teleportIn);
  EXPECT_TRUE(g.cell(2, 1)->teleportIn->activeSelf());
  EXPECT_EQ(g.cell(2, 1)->tTeleportInID->text, "3");
  // Entry and exit are built together; a cell without a teleport builds neither.
  ASSERT_TRUE(g.cell(2, 1)->teleportOut);
  EXPECT_FALSE(g.cell(2, 1)->teleportOut->activeSelf());
  EXPECT_EQ(g.cell(3, 3)->teleportIn, nullptr);
  EXPECT_EQ(g.cell(3, 3)->teleportOut, nullptr);
  // The next level without teleports hides the built markers again.
  ASSERT_TRUE(g.Start(LevelSketch()));
  EXPECT_FALSE(g.cell(2, 1)->teleportIn->activeSelf());
}

TEST(SetUp, BoardPositionAndCamera) {
  Game g;
  // A 7 by 7 board in the top left corner.
  const LevelSketch sketch({"1111111##", "1111111##", "1111111##", "1111111##", "1111111##", "1111111##",
                            "1111111##", "#########", "#########"});
  ASSERT_TRUE(g.Start(sketch));
  const eng::Vec3 p = g.gc().board->position();
  EXPECT_FLOAT_EQ(p.x, 1.0f);
  EXPECT_FLOAT_EQ(p.y, -0.5f);
  EXPECT_FLOAT_EQ(g.h->world().camera.orthographicSize, 8.2f);
}

TEST(SetUp, GoalsAndColourSet) {
  Game g;
  LevelSketch sketch({"222222222", "222222222", "222222222", "222222222", "222222222", "222222222",
                      "222222222", "222222222", "222222222"});
  // A hidden goal (amount 0) on a normal-block kind still adds its colour.
  sketch.targets = {"1_0_1_5_4", "1_0_1_0_3", "0_3_0_2_0", "1_0_1_0_0"};
  AddCellItemTemplate(*g.h, CellType::LEAF, true);  // a goal of leaves needs the kind in the game
  ASSERT_TRUE(g.Start(sketch));
  auto& t = g.gc().Targets();
  EXPECT_TRUE(t[0]->gameObject->activeSelf());
  EXPECT_FALSE(t[1]->gameObject->activeSelf());
  EXPECT_TRUE(t[2]->gameObject->activeSelf());
  EXPECT_EQ(t[0]->Amount(), 5);
  EXPECT_EQ(t[0]->realTimeAmount, 5);
  EXPECT_FALSE(t[2]->isBlockData);
  auto ids = g.gc().listCellInstID;
  std::sort(ids.begin(), ids.end());
  EXPECT_EQ(ids, (std::vector<int>{0, 2, 3, 4}));  // goals 4 and 3 (hidden), blocks 2, the empty goal 0
  EXPECT_EQ(g.gc().MoveCount(), 20);
}

TEST(SetUp, BigBlockCoversFourCells) {
  Game g;
  AddBlockTemplate(*g.h, BlockType::ANIMAL_BIG, "BlockBase", true);
  ASSERT_TRUE(g.Start(LevelSketch::Filled().BigBlock(3, 4, BlockType::ANIMAL_BIG)));
  BlockBase* b = g.block(3, 4);
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(g.block(4, 4), b);
  EXPECT_EQ(g.block(3, 5), b);
  EXPECT_EQ(g.block(4, 5), b);
  const eng::Vec3 expect = g.cell(3, 4)->position() + eng::Vec3(0.5f, 0.5f, 0);
  EXPECT_FLOAT_EQ(b->position().x, expect.x);
  EXPECT_FLOAT_EQ(b->position().y, expect.y);
  EXPECT_EQ(g.CountBlocks(BlockType::ANIMAL_BIG), 4);  // four cells, one block
}

}  // namespace
