// The kind catalogue is read at every start: its fields, the texts it refuses as a whole, and a
// repeated name read as the JSON library reads it (the last one counts).
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "TestSupport.h"
#include "board/ItemDatabase.h"
#include "engine/Log.h"
#include "engine/Paths.h"

namespace {

TEST(ItemDatabase, ReadsEveryFieldOfAnEntry) {
  ItemDatabase db;
  // The second entry gives its kind as the number 1 where the first uses the name, and it must
  // still read back as NORMAL. Fields left out of an entry are allowed.
  ASSERT_TRUE(db.Load(R"({
    "blockDict": {"NORMAL": [{"spr": "block_blue", "blockType": "NORMAL", "blockID": 0, "blockLevel": 1},
                             {"spr": "block_red", "blockType": 1, "blockID": 1, "blockColor": -3,
                              "isBlockBig": true, "sprTargetIcon": "icon_red", "sprTargetEffectIcon": "fly_red",
                              "targetEffectAnim": "spin"}]},
    "cellDict": {"BOX": [{"spr": "box", "isCellData": true, "cellType": "BOX", "cellLevel": 2, "cellId": 0,
                          "cellColor": 4, "haveItemInside": true, "isSolid": true, "isCellBig": false}]}})"));
  const ItemDatabaseModule* red = db.Block(BlockType::NORMAL, 1);
  ASSERT_NE(red, nullptr);
  EXPECT_EQ(red->spr, "block_red");
  EXPECT_EQ(red->blockType, BlockType::NORMAL);
  EXPECT_EQ(red->blockID, 1);
  EXPECT_EQ(red->blockColor, -3);
  EXPECT_TRUE(red->isBlockBig);
  EXPECT_EQ(red->sprTargetIcon, "icon_red");
  EXPECT_EQ(red->sprTargetEffectIcon, "fly_red");
  EXPECT_EQ(red->targetEffectAnim, "spin");
  // This entry has no isBlockBig, so a missing flag reads as false.
  EXPECT_FALSE(db.Block(BlockType::NORMAL, 0)->isBlockBig);
  // Asking for an entry the kind does not have gives null, so callers have to check before using
  // the result.
  EXPECT_EQ(db.Block(BlockType::NORMAL, 2), nullptr);
  const ItemDatabaseModule* box = db.CellItem(CellType::BOX, 0);
  ASSERT_NE(box, nullptr);
  EXPECT_TRUE(box->isCellData);
  EXPECT_EQ(box->cellType, CellType::BOX);
  EXPECT_EQ(box->cellLevel, 2);
  EXPECT_EQ(box->cellColor, 4);
  EXPECT_TRUE(box->haveItemInside);
  EXPECT_TRUE(box->isSolid);
  EXPECT_FALSE(box->isCellBig);
}

TEST(ItemDatabase, RefusesAMalformedCatalogueAndKeepsWhatItHad) {
  // Each text breaks one rule, going from the outer syntax down to single fields. Values are not
  // converted: 1 is no flag, 1.5 is no whole number and "b" is no number at all.
  const std::vector<std::pair<const char*, const char*>> cases = {
      {"not JSON", R"({"blockDict": )"},
      {"text after the value", R"({} {})"},
      {"not an object", R"([])"},
      {"an unknown kind", R"({"blockDict": {"NOT_A_KIND": []}})"},
      {"entries not a list", R"({"cellDict": {"BOX": {}}})"},
      {"an entry not an object", R"({"cellDict": {"BOX": [3]}})"},
      {"a text field of another type", R"({"cellDict": {"BOX": [{"spr": 1}]}})"},
      {"a number field not whole", R"({"cellDict": {"BOX": [{"cellLevel": 1.5}]}})"},
      {"a flag given as a number", R"({"cellDict": {"BOX": [{"isSolid": 1}]}})"},
      {"a kind number out of range", R"({"blockDict": {"NORMAL": [{"blockType": 999}]}})"},
      {"a bad entry after a good one", R"({"blockDict": {"NORMAL": [{"spr": "a"}, {"blockID": "b"}]}})"},
  };
  // These refusals are expected, so messages below Error are kept out of the test output until the
  // end of the scope.
  const test::ScopedLogLevel quiet(eng::LogLevel::Error);
  for (const auto& [name, text] : cases) {
    SCOPED_TRACE(name);
    ItemDatabase db;
    // A good catalogue goes in first, so there is something to lose. In the last case the entry
    // "a" is fine by itself, but it must not replace "kept", since a load takes effect as a whole
    // or not at all.
    ASSERT_TRUE(db.Load(R"({"blockDict": {"NORMAL": [{"spr": "kept"}]}})"));
    EXPECT_FALSE(db.Load(text));
    ASSERT_NE(db.Block(BlockType::NORMAL, 0), nullptr);
    EXPECT_EQ(db.Block(BlockType::NORMAL, 0)->spr, "kept");
  }
}

TEST(ItemDatabase, ARepeatedNameCountsAsItsLastOccurrence) {
  ItemDatabase db;
  // The first NORMAL list would be refused on its own; the last one is the one read.
  ASSERT_TRUE(db.Load(R"({"blockDict": {"NORMAL": [{"spr": 5}], "NORMAL": [{"spr": "last", "spr": "really last"}]},
                          "cellDict": {"BOX": [{"spr": "a"}]}, "cellDict": {"CHAIN": [{"spr": "b"}]}})"));
  // The rule holds at both depths: the second NORMAL list replaces the first, and inside its entry
  // the second "spr" replaces "last".
  ASSERT_NE(db.Block(BlockType::NORMAL, 0), nullptr);
  EXPECT_EQ(db.Block(BlockType::NORMAL, 0)->spr, "really last");
  // The later cellDict replaces the earlier one instead of being merged with it, so BOX is gone
  // and only CHAIN is left.
  EXPECT_EQ(db.CellItem(CellType::BOX, 0), nullptr);
  ASSERT_NE(db.CellItem(CellType::CHAIN, 0), nullptr);
  EXPECT_EQ(db.CellItem(CellType::CHAIN, 0)->spr, "b");
}

TEST(ItemDatabase, TheShippedCatalogueLoads) {
  std::ifstream in(eng::DefaultAssetsDir() / "databases" / "ItemDatabase.json", std::ios::binary);
  // The extra parentheses keep this from being parsed as a function declaration. A file that
  // cannot be opened gives an empty text, which is not JSON, so the test then stops at the Load
  // check.
  const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  ItemDatabase db;
  ASSERT_TRUE(db.Load(text));
  // The six normal blocks 0 to 5 must each be found under their own blockID and name a sprite.
  for (int id = 0; id < 6; ++id) {
    const ItemDatabaseModule* e = db.Block(BlockType::NORMAL, id);
    ASSERT_NE(e, nullptr) << id;
    EXPECT_EQ(e->blockID, id);
    EXPECT_FALSE(e->spr.empty());
  }
  EXPECT_FALSE(db.cellDict.empty());
}

}  // namespace
