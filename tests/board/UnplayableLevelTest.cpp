// A level using kinds this build has no piece for is not played with holes: it does not start,
// and the one list of such kinds agrees with the templates the game ships.
#include <unistd.h>

#include "BoardTestUtil.h"
#include "TestSupport.h"
#include "core/PlayableKinds.h"
#include "engine/Templates.h"

using namespace boardtest;

namespace {

TEST(PlayableKinds, TheListAgreesWithTheShippedTemplates) {
  Game g;
  const eng::Templates& templates = g.h->world().templates();
  for (std::size_t i = 1; i < EnumNames<BlockType>::names.size(); ++i) {
    const auto t = static_cast<BlockType>(i);
    const std::string name = GamePrefabDatabase::BlockTemplateName(t);
    EXPECT_EQ(IsPlayableKind(t), templates.Has(name))
        << name << (templates.Has(name) ? " exists: take the kind out of the list in core/PlayableKinds.cpp"
                                        : " is missing: the kind belongs in the list in core/PlayableKinds.cpp");
  }
  for (std::size_t i = 1; i < EnumNames<CellType>::names.size(); ++i) {
    const auto t = static_cast<CellType>(i);
    if (t == CellType::TELEPORT) continue;  // an attribute of plain cells, not a piece
    const std::string name = GamePrefabDatabase::CellTemplateName(t);
    EXPECT_EQ(IsPlayableKind(t), templates.Has(name))
        << name << (templates.Has(name) ? " exists: take the kind out of the list in core/PlayableKinds.cpp"
                                        : " is missing: the kind belongs in the list in core/PlayableKinds.cpp");
  }
}

TEST(UnplayableLevel, DoesNotStartAndTheLogNamesItsKinds) {
  struct Case {
    const char* name;
    LevelSketch level;
    const char* kinds;
  };
  const std::vector<Case> cases = {
      {"a block kind", LevelSketch::Filled().Block(4, 4, BlockType::CAKE, 1), "block CAKE (16)"},
      {"a cell item", LevelSketch::Filled().Item(2, 3, CellType::BOSS), "cell BOSS (6)"},
      {"a spawn rule", LevelSketch::Filled().Spawn(1, BlockType::CAKE, 20), "block CAKE (16)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Game g;
    // A build whose cake and big boss are still to come.
    g.gc().prefabDatabase.blockPrefabDict.erase(BlockType::CAKE);
    g.gc().prefabDatabase.cellPrefabDict.erase(CellType::BOSS);
    test::LogCapture log(eng::LogLevel::Warning);
    eng::SetLogLevel(eng::LogLevel::Warning);
    ASSERT_TRUE(g.h->LoadLevelText(c.level.Text(), "kinds.json", 1));
    EXPECT_FALSE(g.h->Start());
    EXPECT_EQ(GameManager::state(), GameState::Map);
    EXPECT_TRUE(log.Contains(std::string("cannot be played in this version, no template for ") + c.kinds)) << c.kinds;
    int blocks = 0;
    for (Cell* cell : g.gc().listAllCells) blocks += cell->block != nullptr;
    EXPECT_EQ(blocks, 0) << "nothing of the level was set up";
  }
}

TEST(UnplayableLevel, AKindTheGameHasIsPlayedEvenIfTheListSaysNot) {
  // The board asks its templates: a test's own template for a listed kind makes it playable.
  Game g;
  ASSERT_FALSE(IsPlayableKind(CellType::MUSHROOM));
  AddCellItemTemplate(*g.h, CellType::MUSHROOM, true);
  EXPECT_TRUE(g.Start(LevelSketch::Filled().Item(4, 4, CellType::MUSHROOM)));
  const Cell* cell = g.gc().GetCell(4, 4);
  ASSERT_NE(cell, nullptr);
  ASSERT_NE(cell->cellItemBase, nullptr);
  EXPECT_EQ(cell->cellItemBase->CellType(), CellType::MUSHROOM);
}

TEST(SetUp, LogsEveryPieceItCouldNotMake) {
  Game g;
  // Templates that exist but make no piece: a block and an item without their component.
  for (const char* name : {"Block_EGG", "Cell_ICE"})
    g.h->world().templates().Add(
        name, {{"name", name}, {"components", {{{"type", "SpriteRenderer"}, {"sprite", "lock"}}}}});
  g.gc().prefabDatabase.Load(g.h->world().templates());
  test::LogCapture log(eng::LogLevel::Warning);
  eng::SetLogLevel(eng::LogLevel::Warning);
  ASSERT_TRUE(g.Start(LevelSketch::Filled().Block(2, 5, BlockType::EGG).Item(6, 1, CellType::ICE)));
  EXPECT_TRUE(log.Contains("no EGG block could be made at 2,5"));
  EXPECT_TRUE(log.Contains("no ICE item could be made at 6,1"));
  EXPECT_EQ(g.block(2, 5), nullptr);
}

TEST(UnplayableLevel, AKindWhoseTemplateFileIsUnusableDoesNotStart) {
  // The dictionary names the kinds whose files exist without reading them; the level's own kinds
  // are read before it starts, so a broken file refuses the level instead of leaving holes.
  const std::filesystem::path dir =
      std::filesystem::temp_directory_path() / ("burstwood-broken-template-" + std::to_string(::getpid()));
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir);
  std::ofstream(dir / "Cell_MUSHROOM.json") << R"({"name": "Cell_MUSHROOM", "components": )";
  Game g;
  test::LogCapture log(eng::LogLevel::Warning);
  eng::SetLogLevel(eng::LogLevel::Warning);
  g.h->world().templates().LoadFolder(dir.string());
  g.gc().prefabDatabase.Load(g.h->world().templates());
  EXPECT_TRUE(g.gc().prefabDatabase.cellPrefabDict.count(CellType::MUSHROOM));
  EXPECT_FALSE(g.gc().prefabDatabase.CanMake(CellType::MUSHROOM));
  EXPECT_TRUE(g.gc().prefabDatabase.CanMake(CellType::BOX));
  ASSERT_TRUE(g.h->LoadLevelText(LevelSketch::Filled().Item(4, 4, CellType::MUSHROOM).Text(), "broken.json", 1));
  EXPECT_FALSE(g.h->Start());
  EXPECT_TRUE(log.Contains("no template for cell MUSHROOM (7)")) << "the kind is named";
  EXPECT_TRUE(log.Contains("is not valid JSON")) << "and the file";
  std::filesystem::remove_all(dir);
}

}  // namespace
