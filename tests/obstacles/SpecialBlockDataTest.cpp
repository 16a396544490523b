// The authored data of the special-behaviour blocks agrees with itself and with the code: templates
// and catalogue, sprites, clips and sounds that exist, and the built-in levels that bring them in.
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "board/BoardTestUtil.h"
#include "board/ItemDatabase.h"
#include "core/LevelCheck.h"
#include "core/LevelData.h"
#include "core/PlayableKinds.h"
#include "engine/Templates.h"

using namespace boardtest;
namespace fs = std::filesystem;

namespace {

const fs::path kAssets(BURSTWOOD_ASSETS_DIR);

// A file that is missing or not valid JSON gives a discarded value and no exception; is_object()
// tells the two apart from real data.
nlohmann::json ReadJson(const fs::path& p) {
  std::ifstream in(p);
  return nlohmann::json::parse(in, nullptr, false);
}

bool SpriteExists(const std::string& name) { return fs::exists(kAssets / "art" / (name + ".svg")); }

// Walks the template and its children and collects both single sprites and the per-block list.
// Missing keys count as empty arrays, so a node without them adds nothing.
void Sprites(const nlohmann::json& node, std::vector<std::string>& out) {
  for (const auto& c : node.value("components", nlohmann::json::array())) {
    if (c.contains("sprite")) out.push_back(c["sprite"]);
    if (c.contains("listNormalBlockSprites"))
      for (const auto& s : c["listNormalBlockSprites"]) out.push_back(s);
  }
  for (const auto& ch : node.value("children", nlohmann::json::array())) Sprites(ch, out);
}

struct KindCase {
  BlockType kind;
  // Has to equal the "type" of the component in the block's template; the first test finds the
  // component by it.
  const char* component;
  int colours;  // catalogue entries: one a colour, or one
};

// Both tests run over this table, so a kind added here also needs a template, art, a level from 63
// to 67 and a tutorial.
const KindCase kKinds[] = {{BlockType::BOMB_TIME, "BombTime", 6},      {BlockType::CHANGE_COLOR, "ChangeColor", 6},
                           {BlockType::BISCUIT, "Biscuit", 1},         {BlockType::CANDY_SHIELD, "CandyWithShield", 1},
                           {BlockType::CLOUD, "Cloud", 1}};

TEST(SpecialBlockData, TemplatesCatalogueAndArtAgree) {
  Game g;
  const ItemDatabase& db = g.gc().itemDatabase;
  for (const KindCase& k : kKinds) {
    SCOPED_TRACE(std::string(Name(k.kind)));
    EXPECT_TRUE(IsPlayableKind(k.kind));
    const nlohmann::json* t = g.h->world().templates().Get("Block_" + std::string(Name(k.kind)));
    ASSERT_NE(t, nullptr);
    // Without this flag a template that lacks the component would pass, since the checks inside
    // the loop would never run.
    bool found = false;
    for (const auto& c : (*t)["components"])
      if (c["type"] == k.component) {
        found = true;
        EXPECT_EQ(c["blockType"], std::string(Name(k.kind)));
        // Effects are optional, but one that is named has to be a known template. The entries of
        // "listBreakEffect" follow the same rule.
        for (const char* effect : {"breakCreamEffect", "breakEffectPrefab"})
          if (c.contains(effect)) {
            EXPECT_TRUE(g.h->world().templates().Has(c[effect])) << effect;
          }
        for (const auto& e : c.value("listBreakEffect", nlohmann::json::array()))
          EXPECT_TRUE(g.h->world().templates().Has(e)) << e;
      }
    EXPECT_TRUE(found) << k.component;
    std::vector<std::string> sprites;
    Sprites(*t, sprites);
    for (const std::string& s : sprites) EXPECT_TRUE(SpriteExists(s)) << s;
    auto entries = db.blockDict.find(k.kind);
    ASSERT_NE(entries, db.blockDict.end());
    // The count has to match exactly, and the loop below then asks for the IDs from 0 up: 0 to 5
    // for a kind with six colours, just 0 for the others.
    ASSERT_EQ(static_cast<int>(entries->second.Items.size()), k.colours);
    for (int id = 0; id < k.colours; ++id) {
      const ItemDatabaseModule* e = db.Block(k.kind, id);
      ASSERT_NE(e, nullptr) << id;
      // No name may be empty here: SpriteExists would look for a file called ".svg" and fail.
      for (const std::string& s : {e->spr, e->sprTargetIcon, e->sprTargetEffectIcon}) EXPECT_TRUE(SpriteExists(s)) << s;
    }
  }
  const nlohmann::json cloud = ReadJson(kAssets / "anim" / "cloud.json");
  ASSERT_TRUE(cloud.is_object());
  for (const char* clip : {"interact", "idling"}) EXPECT_TRUE(cloud["clips"].contains(clip)) << clip;
  for (const char* sound : {"S_BISCUIT_BREAK", "S_BISCUIT_CHANGE_LEVEL", "S_SHOW_CANDY_SHIELD", "S_HIDE_CANDY_SHIELD"})
    EXPECT_TRUE(fs::exists(kAssets / "sounds" / (std::string(sound) + ".ogg"))) << sound;
}

// Levels 63 to 67 pass the level check without a warning, and each kind is shown with a tutorial
// on the first of them that has it.
TEST(SpecialBlockData, TheBuiltInLevelsBringEachKindInWithATutorial) {
  // Maps a level to its tutorial's animation. Two tutorials on one level would leave the later
  // one, which does no harm as only the presence of the level is asked for.
  std::map<int, std::string> tutorials;
  const nlohmann::json db = ReadJson(kAssets / "databases" / "TutorialDatabase.json");
  for (const auto& t : db["listTutorials"])
    tutorials[t["level"].get<int>()] = t["animData"];
  std::map<BlockType, int> firstLevel;
  bool bombLevel = false;
  for (int n = 63; n <= 67; ++n) {
    SCOPED_TRACE(n);
    const fs::path file = kAssets / "Levels" / ("Level_" + std::to_string(n) + ".json");
    std::ostringstream out;
    // The empty third argument means that no level is set up on a board here; the record is
    // checked and the warnings are gathered.
    EXPECT_EQ(CheckLevelFiles({file}, out, {}, LevelSetUpWarnings), 0) << out.str();
    // Compares the whole output, so even a warning that leaves the result at 0 fails the test.
    EXPECT_EQ(out.str(), file.string() + ": ok\n");
    std::ifstream in(file);
    std::stringstream text;
    text << in.rdbuf();
    const std::optional<LevelDataModule> parsed = ParseLevelData(text.str(), file.string());
    ASSERT_TRUE(parsed.has_value());
    const LevelDataModule& level = *parsed;
    // The levels are read in rising order and a kind already found is not overwritten, so the map
    // keeps the lowest level that has it.
    for (const CellDataSaveModule& c : level.cellsData)
      for (const KindCase& k : kKinds)
        if (c.Kinds().blockType == k.kind && !firstLevel.count(k.kind)) firstLevel[k.kind] = n;
    for (const CellDataSaveModule& c : level.cellsData) bombLevel |= c.Kinds().blockType == BlockType::BOMB_TIME;
  }
  EXPECT_TRUE(bombLevel);
  for (const KindCase& k : kKinds) {
    SCOPED_TRACE(std::string(Name(k.kind)));
    // Has to come before the lookup: operator[] on a missing kind would insert level 0 and hide
    // the real cause.
    ASSERT_TRUE(firstLevel.count(k.kind));
    EXPECT_TRUE(tutorials.count(firstLevel[k.kind])) << firstLevel[k.kind];
  }
}

}  // namespace
