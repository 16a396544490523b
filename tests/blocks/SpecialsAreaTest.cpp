// The cells each area skill covers, fired by tapping specials on small boards.
#include <algorithm>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "board/CellItemBase.h"
#include "engine/Pool.h"
#include "engine/Templates.h"
#include "engine/World.h"
#include "SpecialsBoard.h"

using namespace specials;

namespace {

using Pattern = std::function<bool(int dx, int dy)>;

// The patterns get offsets from the tapped cell, not board coordinates, and need no edge checks:
// Expected only asks about cells on the board, so a shape at an edge is simply cut off there.
const Pattern kRow = [](int, int dy) { return dy == 0; };
const Pattern kColumn = [](int dx, int) { return dx == 0; };
const Pattern kCross = [](int dx, int dy) { return dx == 0 || dy == 0; };
// Three rows and three columns, so 45 cells around (4, 4) (27 + 27 - 9), but only 32 around the
// corner (8, 8), where two of each fit.
const Pattern kThickCross = [](int dx, int dy) { return std::abs(dx) <= 1 || std::abs(dy) <= 1; };
const Pattern kSquare3 = [](int dx, int dy) { return std::abs(dx) <= 1 && std::abs(dy) <= 1; };
const Pattern kSquare7 = [](int dx, int dy) { return std::abs(dx) <= 3 && std::abs(dy) <= 3; };

struct AreaCase {
  const char* name;
  std::vector<CellToken> puts;  // the tapped special first
  Pattern covered;
};

// Writes the pattern in the same text form as Board::ClearedMap, so the two can be compared as
// strings. It has no '.' for a cell without a block, so each of the 81 cells must start with one.
// For kRow at (0, 8) the first string is all 'x' and the other eight all 'o'.
std::vector<std::string> Expected(const AreaCase& c) {
  const int X = c.puts[0].x, Y = c.puts[0].y;
  std::vector<std::string> rows;
  for (int y = 8; y >= 0; --y) {
    std::string r;
    for (int x = 0; x < 9; ++x) {
      if (x) r += ' ';
      r += c.covered(x - X, y - Y) ? 'x' : 'o';
    }
    rows.push_back(r);
  }
  return rows;
}

// GoogleTest finds this by argument-dependent lookup and prints the name instead of the raw bytes
// of the case.
void PrintTo(const AreaCase& c, std::ostream* os) { *os << c.name; }

class AreaSkill : public ::testing::TestWithParam<AreaCase> {};

// Cleared cells are judged by the blocks remembered at the start, not by what stands there
// afterwards, so blocks that fall or refill do not disturb the result. A cell too many fails as
// well as one too few.
TEST_P(AreaSkill, ClearsExactlyThePattern) {
  const AreaCase& c = GetParam();
  Board board(SpecialsLevel(c.puts));
  ASSERT_TRUE(board.ok);
  board.Tap(c.puts[0].x, c.puts[0].y);
  ASSERT_GE(board.Settle(), 0);
  EXPECT_EQ(Join(board.ClearedMap()), Join(Expected(c))) << c.name;
}

// A second special in a case stands right beside the first and merges into it, so the pattern is
// still centred on the first one. The names become part of the test names and must stay unique and
// alphanumeric.
INSTANTIATE_TEST_SUITE_P(
    Specials, AreaSkill,
    ::testing::Values(
        AreaCase{"RowMiddle", {{4, 4, "H"}}, kRow},
        AreaCase{"RowTopEdge", {{0, 8, "H"}}, kRow},
        AreaCase{"ColumnMiddle", {{4, 4, "V"}}, kColumn},
        AreaCase{"ColumnRightEdge", {{8, 0, "V"}}, kColumn},
        AreaCase{"Square3Middle", {{4, 4, "X"}}, kSquare3},
        AreaCase{"Square3Corner", {{0, 0, "X"}}, kSquare3},
        AreaCase{"Square3Edge", {{8, 5, "X"}}, kSquare3},
        AreaCase{"CrossRocketRocket", {{4, 4, "H"}, {5, 4, "V"}}, kCross},
        AreaCase{"CrossAtCorner", {{0, 0, "V"}, {0, 1, "V"}}, kCross},
        AreaCase{"ThickCrossRocketBomb", {{4, 4, "H"}, {4, 3, "X"}}, kThickCross},
        AreaCase{"ThickCrossBombRocket", {{3, 3, "X"}, {2, 3, "V"}}, kThickCross},
        AreaCase{"ThickCrossAtEdge", {{8, 8, "V"}, {7, 8, "X"}}, kThickCross},
        AreaCase{"Square7BombBomb", {{4, 4, "X"}, {4, 5, "X"}}, kSquare7},
        AreaCase{"Square7NearCorner", {{1, 1, "X"}, {2, 1, "X"}}, kSquare7}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace

namespace {

// A 2 by 2 block and a 2 by 2 item that count the skill hits they get (the block stays).
class CountingBigBlock : public BlockBase {
 public:
  // Static, so the test can read it without finding the object. It outlives a board and has to be
  // reset before each use.
  static inline int hits = 0;
  // Does not call the base class, so a hit only counts and the block remains to take the next one.
  void OnHitSpecialEffect(Cell*) override { ++hits; }
};
class CountingBigItem : public CellItemBase {
 public:
  static inline int hits = 0;
  void OnHitSpecialEffect(Cell*) override { ++hits; }
};

// Handed to Board as its prepare step, which runs before the level is loaded, so the big pieces
// can be created from these templates. The component types are registered ahead of the templates
// that name them, and the prefab database is loaded last, once both templates are in.
void AddBigTemplates(Harness& h) {
  eng::RegisterComponent<CountingBigBlock>("CountingBigBlock");
  eng::RegisterComponent<CountingBigItem>("CountingBigItem");
  h.world().templates().Add("Block_ANIMAL_BIG", nlohmann::json::parse(R"({"name": "Block_ANIMAL_BIG", "components": [
      {"type": "SpriteRenderer", "sprite": "fade", "size": [1.9, 1.9], "sortingLayer": "Block"},
      {"type": "CountingBigBlock", "blockType": "ANIMAL_BIG", "isBlockBig": true}]})"));
  h.world().templates().Add("Cell_CAGE_BIG", nlohmann::json::parse(R"({"name": "Cell_CAGE_BIG", "components": [
      {"type": "SpriteRenderer", "sprite": "fade", "size": [1.9, 1.9], "sortingLayer": "CellItem"},
      {"type": "CountingBigItem", "cellType": "CAGE_BIG", "isSolid": true, "isBigCellItem": true}]})"));
  h.control().prefabDatabase.Load(h.world().templates());
}

// The merged bombs cover x and y from 1 to 7. The big block fills (1, 1) to (2, 2) and the big
// item (6, 6) to (7, 7), so both have all four cells inside. The block gets one hit for each cell,
// while the item is hit once however many of its cells are covered.
TEST(AreaSkillHits, ABigBlockIsHitOncePerCoveredCellAndABigItemOnce) {
  LevelSketch sketch = SpecialsLevel({{4, 4, "X"}, {4, 5, "X"}});
  sketch.BigBlock(1, 1, BlockType::ANIMAL_BIG);  // inside the 7 by 7 square, all four cells
  // Inside it too, all four cells, without blocks of their own.
  sketch.Put({{6, 6, "."}, {7, 6, "."}, {6, 7, "."}, {7, 7, "."}}).BigItem(6, 6, CellType::CAGE_BIG);
  CountingBigBlock::hits = 0;
  CountingBigItem::hits = 0;
  Board board(sketch, 7, AddBigTemplates);
  ASSERT_TRUE(board.ok);
  ASSERT_NE(board.block(2, 2), nullptr);
  // Two cells sharing one object shows that the block really spans them; four separate blocks
  // would make the count of 4 meaningless.
  ASSERT_EQ(board.block(2, 2), board.block(1, 1));
  ASSERT_NE(board.cell(7, 7)->cellItemBase, nullptr);
  board.Tap(4, 4);
  // 150 frames, well past the 1.5 s two merged bombs wait and the 0.1 s until their hits land.
  board.StepSeconds(2.5);
  EXPECT_EQ(CountingBigBlock::hits, 4);
  EXPECT_EQ(CountingBigItem::hits, 1);
}

// A lone row rocket fires 30 frames after the tap. The block is marked as moving for just that
// frame, so only the gathering can see the mark.
TEST(AreaSkillHits, ABlockFallingThroughTheRowWhenItIsGatheredIsNotHit) {
  Board board(SpecialsLevel({{4, 4, "H"}}));
  ASSERT_TRUE(board.ok);
  board.Tap(4, 4);
  board.Step(29);
  BlockBase* falling = board.block(6, 4);
  falling->isMoving = true;
  board.Step(1);  // the row is gathered
  // Taken back at once, so that the block counts as resting again while the board settles.
  falling->isMoving = false;
  ASSERT_GE(board.Settle(), 0);
  EXPECT_FALSE(board.Cleared(6, 4));
  // The neighbours on both sides of the skipped block are gone, so the row did fire and passed
  // beyond it.
  EXPECT_TRUE(board.Cleared(5, 4));
  EXPECT_TRUE(board.Cleared(7, 4));
}

TEST(AreaSkillHits, AGatheredBlockThatWentBackToThePoolIsSkippedWhenTheHitLands) {
  // The cross of two rockets gathers at 0.5 s and hits at 1 s.
  Board board(SpecialsLevel({{4, 4, "H"}, {5, 4, "V"}}));
  ASSERT_TRUE(board.ok);
  board.Tap(4, 4);
  // Frame 36 lies between the gathering at frame 30 and the hits at frame 60, so the block is
  // already on the blast's list but not yet hit.
  board.StepSeconds(0.6);
  Cell* c = board.cell(0, 4);
  BlockBase* gathered = c->block;
  ASSERT_NE(gathered, nullptr);
  gathered->Clear({});
  // Gives the clearing time to finish and return the object to the pool; the next check depends on
  // that.
  board.Step(2);
  ASSERT_FALSE(gathered->gameObject->isSpawned());
  // The pooled object comes back as a new block in the same cell.
  BlockBase* fresh = board.gc().CreateBlock(c->position(), BlockType::NORMAL);
  ASSERT_EQ(fresh, gathered) << "the pool hands the same object out again";
  fresh->SetBlockID(5);
  // The cell and the block point at each other, so both sides of the link are set.
  c->block = fresh;
  fresh->SetCellBase(c);
  // Taken after the object came back, so it follows the new life. The raw pointer could not tell
  // the two lives apart.
  const BlockRef ref(fresh);
  // Brings the total to 68 frames, past the hits at 60. The cleared neighbour at (1, 4) confirms
  // that they landed.
  board.StepSeconds(0.5);
  EXPECT_NE(ref.Get(), nullptr) << "the new block was not part of the gather";
  EXPECT_TRUE(board.Cleared(1, 4));
}

}  // namespace

namespace {

// Each area blast's own look, sound and timing: the effects it shows (template and place beside
// the blast's centre), how long after its sound its hits land, and when it shakes the camera.
struct EffectSeen {
  std::string templ;
  float dx, dy;
};

struct BlastCase {
  const char* name;
  std::vector<CellToken> puts;  // the tapped special first: the blast's centre
  const char* sound;
  // Seconds, like shakeDelay, and counted from the frame of the sound, not from the tap.
  float hitDelay;
  float shakeDelay;  // negative: no shake
  std::vector<EffectSeen> effects;
  int probeDx, probeDy;  // a covered plain block
};

void PrintTo(const BlastCase& c, std::ostream* os) { *os << c.name; }

class AreaBlastLook : public ::testing::TestWithParam<BlastCase> {};

// Looks through the whole pool, not just near the centre, so a stray blast effect anywhere on the
// board makes the count wrong. The order is whatever the pool gives, so callers must not rely on
// it.
std::vector<EffectSeen> EffectsAround(Board& board, eng::Vec3 centre) {
  std::vector<EffectSeen> seen;
  board.harness->world().pool().ForEachSpawned([&](eng::GameObject* go) {
    const std::string& t = go->templateName();
    if (t == "RowRocketEffect" || t == "ColumnRocketEffect" || t == "BombEffect" || t == "BombBigEffect")
      seen.push_back({t, go->position().x - centre.x, go->position().y - centre.y});
  });
  return seen;
}

// Rounds to the nearest frame, so a product just under a whole number does not lose one: 0.1 s
// gives 6 frames, 0.5 s gives 30.
int Frames(float seconds) { return static_cast<int>(seconds * 60 + 0.5f); }

TEST_P(AreaBlastLook, ShowsItsEffectsHitsAfterItsDelayAndShakes) {
  const BlastCase& c = GetParam();
  Board board(SpecialsLevel(c.puts));
  ASSERT_TRUE(board.ok);
  const int X = c.puts[0].x, Y = c.puts[0].y;
  const eng::Vec3 centre = board.cell(X, Y)->position();
  BlockBase* probe = board.block(X + c.probeDx, Y + c.probeDy);
  ASSERT_NE(probe, nullptr);
  const BlockRef probeRef(probe);
  // A hit block may still be clearing or already be back in the pool, where the reference gives
  // null; both count as hit.
  auto hit = [&] { return !probeRef.Get() || probeRef.Get()->isClearing(); };
  const eng::Camera& cam = board.harness->world().camera;
  // A copy, while cam is a reference, so later camera movement shows up as a difference from it.
  const eng::Vec2 rest = cam.position;

  board.Tap(X, Y);
  int frames = 0;
  // Steps one frame at a time to know the blast's frame exactly, as all later timings count from
  // it. The limit of 180 frames is twice the longest wait here, the 90 of two bombs.
  while (board.Sounds(c.sound) == 0 && frames < 180) {
    board.Step(1);
    ++frames;
  }
  ASSERT_EQ(board.Sounds(c.sound), 1) << "the blast fired";
  EXPECT_EQ(cam.position, rest) << "no shake before the blast";

  std::vector<EffectSeen> seen = EffectsAround(board, centre);
  ASSERT_EQ(seen.size(), c.effects.size());
  for (const EffectSeen& want : c.effects) {
    auto it = std::find_if(seen.begin(), seen.end(), [&](const EffectSeen& s) {
      return s.templ == want.templ && std::abs(s.dx - want.dx) < 0.15f && std::abs(s.dy - want.dy) < 0.15f;
    });
    EXPECT_NE(it, seen.end()) << want.templ << " at (" << want.dx << ", " << want.dy << ")";
    // Each effect seen can satisfy only one expected effect. With the equal counts above, this
    // makes the match one to one, so a doubled rocket cannot hide a missing one.
    if (it != seen.end()) seen.erase(it);
  }

  // Frame by frame from the blast: the probe's hit, and the first frame the camera moved.
  const int hitFrames = Frames(c.hitDelay);
  int shakeFrame = -1;
  for (int f = 1; f <= 90; ++f) {
    board.Step(1);
    if (shakeFrame < 0 && cam.position != rest) shakeFrame = f;
    if (f == hitFrames - 2) {
      EXPECT_FALSE(hit()) << "hit before the blast's delay";
    }
    if (f == hitFrames + 3) {
      EXPECT_TRUE(hit()) << "hit once the blast's delay passed";
    }
  }
  if (c.shakeDelay < 0) {
    EXPECT_EQ(shakeFrame, -1) << "this blast does not shake the camera";
  } else {
    // A camera that did not move leaves -1 and fails here. For a delay of 0.5 s the first movement
    // must come in frames 30 to 33.
    EXPECT_GE(shakeFrame, Frames(c.shakeDelay)) << "shook before its delay";
    EXPECT_LE(shakeFrame, Frames(c.shakeDelay) + 3) << "shook late";
  }
}

// The probes sit where a smaller blast would miss them: (3, -1) is in the wide cross but not the
// thin one, and (-3, -3) is a corner of the 7 by 7 square.
INSTANTIATE_TEST_SUITE_P(
    Specials, AreaBlastLook,
    ::testing::Values(
        BlastCase{"Row", {{4, 4, "H"}}, "S_ROCKET", 0, -1, {{"RowRocketEffect", 0, 0}}, 2, 0},
        BlastCase{"Column", {{4, 4, "V"}}, "S_ROCKET", 0, -1, {{"ColumnRocketEffect", 0, 0}}, 0, -2},
        BlastCase{"Cross",
                  {{4, 4, "V"}, {4, 5, "V"}},
                  "S_CROSS_ROCKET",
                  0.5f,
                  -1,
                  {{"RowRocketEffect", 0, 0}, {"ColumnRocketEffect", 0, 0}},
                  -3,
                  0},
        BlastCase{"BigCross",
                  {{4, 4, "V"}, {4, 5, "X"}},
                  "S_CROSS_ROCKET_BIG",
                  0.5f,
                  0.5f,
                  {{"RowRocketEffect", 0, 0},
                   {"RowRocketEffect", 0, 1},
                   {"RowRocketEffect", 0, -1},
                   {"ColumnRocketEffect", 0, 0},
                   {"ColumnRocketEffect", 1, 0},
                   {"ColumnRocketEffect", -1, 0}},
                  3,
                  -1},
        BlastCase{"Bomb", {{4, 4, "X"}}, "S_BOMB", 0.1f, 0, {{"BombEffect", 0, 0}}, 1, 1},
        BlastCase{"BigBomb", {{4, 4, "X"}, {4, 5, "X"}}, "S_BIG_BOMB", 0.1f, 0, {{"BombBigEffect", 0, 0}}, -3, -3}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
