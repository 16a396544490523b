// Levels that use kinds this build has no piece for are named as such, whatever part of the
// level uses them.
#include <gtest/gtest.h>

#include <sstream>

#include "LevelSketch.h"
#include "TestSupport.h"
#include "core/LevelCheck.h"
#include "core/PlayableKinds.h"

using test::LevelSketch;

namespace {

// A build of plain blocks and specials only, so the cases below keep their meaning as kinds are
// built (the list of the real build is held to its templates by the board's tests).
const PlayableKindTest kBlocksAndSpecialsOnly{
    [](BlockType t) {
      return t == BlockType::NORMAL || t == BlockType::ROW_ROCKET || t == BlockType::COLUMN_ROCKET ||
             t == BlockType::BOMB || t == BlockType::RAINBOW || t == BlockType::CANDY;
    },
    [](CellType t) { return t == CellType::TELEPORT; }};

TEST(PlayableKinds, EveryUseOfAKindWithoutAPieceIsNamedOnce) {
  struct Case {
    const char* name;
    LevelSketch level;
    std::vector<std::string> kinds;
  };
  auto sketch = [] { return LevelSketch::Filled(4); };
  std::vector<Case> cases = {
      {"plain blocks and specials", LevelSketch({"012345HVX", "W0123....", "#########", "012340123", "012340123",
                                                 "012340123", "012340123", "012340123", "012340123"}),
       {}},
      {"a block kind", sketch().Block(2, 2, BlockType::CAKE, 1), {"block CAKE (16)"}},
      {"the same kind twice, and another",
       sketch()
           .Block(2, 2, BlockType::CAKE)
           .Block(3, 3, BlockType::CAKE)
           .Block(0, 0, BlockType::JELLY_BIRD),
       {"block CAKE (16)", "block JELLY_BIRD (18)"}},
      {"a cell item", sketch().Item(4, 4, CellType::BOX), {"cell BOX (9)"}},
      {"a 2 by 2 item", sketch().BigItem(1, 1, CellType::CAGE_BIG), {"cell CAGE_BIG (12)"}},
      {"a bubble", sketch().Bubble(5, 5), {"cell BUBBLE (5)"}},
      {"a column's spawn rule", sketch().Spawn(3, BlockType::EGG, 10), {"block EGG (7)"}},
      {"a spawn rule that never fires", sketch().Spawn(3, BlockType::EGG, 0), {}},
      {"teleports", sketch().Teleport(2, 1, 0, -1).Teleport(6, 3, -1, 0), {}},
      {"blocks then cells, each in number order",
       sketch()
           .Item(0, 0, CellType::LEAF)
           .Block(1, 1, BlockType::GHOST)
           .Item(2, 2, CellType::CHAIN)
           .Block(3, 3, BlockType::EGG),
       {"block EGG (7)", "block GHOST (11)", "cell LEAF (3)", "cell CHAIN (8)"}},
  };
  LevelSketch cellGoal = sketch();
  cellGoal.targets = {"0_3_0_10_0", "1_0_8_4_0", "1_0_1_5_2", "0_9_0_0_0"};  // leaves, animals, blue; an empty box slot
  cases.push_back({"the goals shown", cellGoal, {"block ANIMAL (8)", "cell LEAF (3)"}});
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(UnplayableKinds(c.level.Level(), kBlocksAndSpecialsOnly), c.kinds);
  }
}

TEST(PlayableKinds, TheCheckerFailsSuchALevelNamingItsKinds) {
  const test::TempDir dir("kinds");
  LevelSketch box = LevelSketch::Filled(4);
  box.Item(4, 4, CellType::MUSHROOM);
  test::WriteFile(dir.path / "box.json", box.Text());
  test::WriteFile(dir.path / "plain.json", LevelSketch::Filled(4).Text());
  std::ostringstream out;
  EXPECT_EQ(CheckLevelFiles({dir.path / "plain.json", dir.path / "box.json"}, out), 1);
  EXPECT_NE(out.str().find((dir.path / "plain.json").string() + ": ok\n"), std::string::npos) << out.str();
  EXPECT_NE(out.str().find((dir.path / "box.json").string() +
                           ": cannot be played in this version, no template for cell MUSHROOM (7)\n"),
            std::string::npos)
      << out.str();
}

}  // namespace
