// The authored data of the layered obstacles agrees with itself and with the code: catalogue and
// templates, sprites and clips that exist, tutorials with their clips, and the level check that
// sets each level up and refuses the items nothing could clear.
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include "board/BoardTestUtil.h"
#include "board/ItemDatabase.h"
#include "core/LevelCheck.h"
#include "engine/Templates.h"
#include "obstacles/BigFlower.h"
#include "obstacles/BossBig.h"

using namespace boardtest;
namespace fs = std::filesystem;

namespace {

// Root of each file lookup below. The path comes from a macro, so the build has to define
// BURSTWOOD_ASSETS_DIR for this test to compile.
const fs::path kAssets(BURSTWOOD_ASSETS_DIR);

// Parses without exceptions: a missing file or broken JSON comes back as a discarded value instead
// of a throw. The clip and tutorial tests therefore assert is_object() on animation data before
// they index into it.
nlohmann::json ReadJson(const fs::path& p) {
  std::ifstream in(p);
  return nlohmann::json::parse(in, nullptr, false);
}

// Takes the name without folder or extension. An empty name would look for a file called ".svg",
// so callers that allow an empty name have to test for it first.
bool SpriteExists(const std::string& name) { return fs::exists(kAssets / "art" / (name + ".svg")); }

// The component of a cell template that carries the item's flags.
const nlohmann::json* ItemComponent(const nlohmann::json& t) {
  // The first component with a "cellType" key wins. The result points into the template's own
  // JSON, so it may be used only while that template lives.
  for (const auto& c : t["components"])
    if (c.contains("cellType")) return &c;
  return nullptr;
}

// Every sprite a template names, its children's too.
void TemplateSprites(const nlohmann::json& node, std::vector<std::string>& out) {
  // A missing "components" or "children" key counts as an empty array, which is also what ends the
  // recursion at a leaf node. Names are appended as found, so a sprite used twice is listed twice.
  for (const auto& c : node.value("components", nlohmann::json::array())) {
    if (c.contains("sprite")) out.push_back(c["sprite"]);
    // These two keys hold whole arrays of names, not one. A component that keeps sprites under a
    // further key needs it added here, or those sprites are never looked up.
    for (const char* list : {"listBoxChainSprites", "listTJellySprites"})
      if (c.contains(list))
        for (const auto& s : c[list]) out.push_back(s);
  }
  for (const auto& ch : node.value("children", nlohmann::json::array())) TemplateSprites(ch, out);
}

// The kinds the first test walks through. Each one needs a template called "Cell_" plus the kind's
// name and at least one catalogue entry, so a kind added here without them fails at once.
const std::vector<CellType> kLayered = {CellType::BOX,  CellType::CAGE_BIG, CellType::CHAIN,
                                        CellType::CHOCOLATE, CellType::LEAF, CellType::FLOWER,
                                        CellType::HIVE, CellType::JELLY_BOX, CellType::BOSS_MINI, CellType::BOSS};

TEST(ObstacleData, CatalogueFlagsEqualTheTemplatesAndEveryNamedSpriteExists) {
  // No level is started: the catalogue and the templates can be read from a newly built Game.
  Game g;
  const ItemDatabase& db = g.gc().itemDatabase;
  for (CellType kind : kLayered) {
    SCOPED_TRACE(std::string(Name(kind)));
    const nlohmann::json* t = g.h->world().templates().Get("Cell_" + std::string(Name(kind)));
    // These are ASSERTs because the lines after them dereference the result. The first kind that
    // lacks its template, item component or catalogue entry ends the whole test, and the trace
    // names that kind.
    ASSERT_NE(t, nullptr);
    const nlohmann::json* item = ItemComponent(*t);
    ASSERT_NE(item, nullptr);
    auto entries = db.cellDict.find(kind);
    ASSERT_NE(entries, db.cellDict.end());
    ASSERT_FALSE(entries->second.Items.empty());
    for (const ItemDatabaseModule& e : entries->second.Items) {
      // A flag left out of the template reads as false, so the catalogue entry then has to say
      // false too. The same holds for the template's "isBigCellItem" against the catalogue's
      // isCellBig.
      EXPECT_EQ(e.isSolid, item->value("isSolid", false)) << e.spr;
      EXPECT_EQ(e.isCellBig, item->value("isBigCellItem", false)) << e.spr;
      EXPECT_GT(e.cellLevel, 0) << e.spr;
      // A catalogue entry may leave any of its three sprites empty; only a name that is given must
      // have its file.
      for (const std::string& s : {e.spr, e.sprTargetIcon, e.sprTargetEffectIcon})
        EXPECT_TRUE(s.empty() || SpriteExists(s)) << s;
    }
    std::vector<std::string> sprites;
    TemplateSprites(*t, sprites);
    for (const std::string& s : sprites) EXPECT_TRUE(SpriteExists(s)) << s;
    // None of these effect fields is required. One that is present has to name a known template.
    for (const char* effect :
         {"breakKeyPrefab", "breakChainPrefab", "breakBoxPrefab", "breakEffect", "breakCreamEffect", "hitEffect"})
      if (item->contains(effect)) {
        EXPECT_TRUE(g.h->world().templates().Has((*item)[effect])) << effect;
      }
  }
  // The loop above builds its names from kLayered, and these templates are outside that list, so
  // they are looked up by their full names.
  EXPECT_TRUE(g.h->world().templates().Has("Cell_BUBBLE"));
  EXPECT_TRUE(g.h->world().templates().Has("BreakBubbleEffect"));
  for (const char* effect : {"AttackBossEffect", "BossThrowEffect"}) EXPECT_TRUE(g.h->world().templates().Has(effect)) << effect;
  // A mushroom has no template: a base-only item would free its cell and never go back.
  EXPECT_FALSE(g.h->world().templates().Has("Cell_MUSHROOM"));
}

// The clips each kind names, in the animation data it loads.
struct ClipCase {
  // The file name under "anim" without its extension. It also becomes the name of the test case,
  // so it has to be unique in the list and may not hold blanks or dashes.
  const char* data;
  std::vector<std::string> clips;
};

// Both ends are included: the prefix "idling-" with 1 and 3 gives idling-1, idling-2 and idling-3.
// If `from` is above `to`, the list is empty.
std::vector<std::string> Numbered(const std::string& prefix, int from, int to) {
  std::vector<std::string> out;
  for (int i = from; i <= to; ++i) out.push_back(prefix + std::to_string(i));
  return out;
}

// The clips run from 1 to one less than the number of stages. With 3 stages that is 1 and 2 for
// each of the three prefixes, six names in all. `level` is filled in by the same call but not used
// here.
std::vector<std::string> FlowerClips(int id) {
  int stages = 0, level = 0;
  BigFlower::SizeOf(id, stages, level);
  std::vector<std::string> out;
  for (const char* p : {"idling-", "being-attacked-", "interact-"})
    for (const std::string& c : Numbered(p, 1, stages - 1)) out.push_back(c);
  return out;
}

// Every clip a big boss of `kind` can play, by its hit points.
std::vector<std::string> BossClips(int kind) {
  // A set, because the same clip can come back for many hit point values and need be looked up
  // only once.
  std::set<std::string> out;
  // Starts at -1 and includes the full count, so the clip functions are also asked about a boss at
  // zero and below it.
  for (int hp = -1; hp <= BossBig::kHitPoints; ++hp) {
    // Two values stand in for the random argument, 0 and 99. If an idle clip is ever chosen only
    // for values between them, add such a value here or that clip goes unchecked.
    for (int random : {0, 99}) out.insert(BossBig::IdleClip(kind, hp, random));
    for (bool even : {false, true}) out.insert(BossBig::HitClip(kind, hp, even));
    out.insert(BossBig::InteractClip(kind, hp));
    out.insert(BossBig::AttackClip(kind, hp));
  }
  // An empty result names no clip, so it must not be looked up in the data.
  out.erase("");
  // The defeat poses come from none of the functions above and are added by hand: two numbered
  // ones for kind 0, a single one without a number for the other kinds.
  for (const char* pose : kind == 0 ? std::vector<const char*>{"defeat-pose-1", "defeat-pose-2"}
                                    : std::vector<const char*>{"defeat-pose"})
    out.insert(pose);
  return {out.begin(), out.end()};
}

class ObstacleClips : public ::testing::TestWithParam<ClipCase> {};

TEST_P(ObstacleClips, EveryClipTheKindPlaysIsAuthoredAndItsSpritesExist) {
  const ClipCase& c = GetParam();
  const nlohmann::json data = ReadJson(kAssets / "anim" / (std::string(c.data) + ".json"));
  ASSERT_TRUE(data.is_object()) << c.data;
  for (const std::string& clip : c.clips) EXPECT_TRUE(data["clips"].contains(clip)) << clip;
  // Each part maps a skin to a sprite name. An empty name is accepted; any other must have its
  // file.
  for (const auto& part : data["parts"])
    for (const auto& [skin, sprite] : part["sprites"].items())
      EXPECT_TRUE(sprite.get<std::string>().empty() || SpriteExists(sprite)) << skin << " " << sprite;
}

INSTANTIATE_TEST_SUITE_P(
    Obstacles, ObstacleClips,
    ::testing::Values(
        ClipCase{"leaf",
                 [] {
                   // The list is built by a lambda called on the spot. The leaf's numbers start at
                   // 0, so the names run from idling-0 to interact-2, nine in all.
                   std::vector<std::string> v;
                   for (const char* p : {"idling-", "being-attacked-", "interact-"})
                     for (const std::string& c : Numbered(p, 0, 2)) v.push_back(c);
                   return v;
                 }()},
        ClipCase{"cage", {"pose-1", "touch-1", "touch-2", "touch-3"}},
        ClipCase{"hive", {"idling", "touch", "interact"}},
        ClipCase{"jelly_box",
                 [] {
                   // Unlike the leaf's, these numbers start at 1: again nine names, but from
                   // idling-1 to interact-3.
                   std::vector<std::string> v;
                   for (const char* p : {"idling-", "being-attacked-", "interact-"})
                     for (const std::string& c : Numbered(p, 1, 3)) v.push_back(c);
                   return v;
                 }()},
        ClipCase{"miniboss", {"idling", "interact", "being attacked", "pose", "attack-R", "attack-L"}},
        ClipCase{"flower_0", FlowerClips(0)},
        ClipCase{"flower_1", FlowerClips(1)}, ClipCase{"flower_2", FlowerClips(2)},
        // The kinds' own spellings: "being attacked-1" with a blank, "interact-1" against "interact-01".
        ClipCase{"boss_0", BossClips(0)}, ClipCase{"boss_1", BossClips(1)}),
    [](const auto& info) { return std::string(info.param.data); });

TEST(ObstacleData, EveryTutorialHasItsClipsAndItsLevelIntroducesAnObstacle) {
  const nlohmann::json db = ReadJson(kAssets / "databases" / "TutorialDatabase.json");
  std::set<int> levels;
  for (const auto& t : db["listTutorials"]) {
    const std::string name = t["animData"];
    const int count = t["animCount"];
    const nlohmann::json data = ReadJson(kAssets / "anim" / (name + ".json"));
    ASSERT_TRUE(data.is_object()) << name;
    // A tutorial with one clip calls it plain "animation". With more, the names are numbered from
    // 1, so a count of 3 needs animation-1, animation-2 and animation-3.
    if (count == 1) EXPECT_TRUE(data["clips"].contains("animation")) << name;
    else
      for (const std::string& clip : Numbered("animation-", 1, count)) EXPECT_TRUE(data["clips"].contains(clip)) << name;
    levels.insert(t["level"].get<int>());
  }
  // These levels must have a tutorial; tutorials on other levels are allowed and do not fail the
  // test.
  for (int level : {31, 34, 35, 36, 37, 38, 39, 68, 69, 72, 75}) EXPECT_TRUE(levels.count(level)) << level;
}

// ---- The level check ----

struct CheckCase {
  // Used for the test's name and for its temporary folder, so it has to be unique and valid in
  // both.
  const char* name;
  CellType kind;
  int level, id;
  // `anchor` is read only when `big` is true; single-cell cases pass true and it has no effect.
  bool big, anchor;
  const char* refusal;  // a part of the reason; "" for a level that passes
};

class LevelCheckOfItems : public ::testing::TestWithParam<CheckCase> {};

TEST_P(LevelCheckOfItems, RefusesWhatCouldNeverBeCleared) {
  const CheckCase& c = GetParam();
  LevelSketch s = LevelSketch::Filled();
  s.Put(4, 1, ".");
  if (c.big) {
    // A big item covers two by two cells, here (4, 1) to (5, 2). All four first get the plain item
    // entry; then the cell at (4, 1) is written again, either as the anchor or as a plain cell, so
    // that step has to come after the loop.
    for (auto [x, y] : {std::pair{4, 1}, {5, 1}, {4, 2}, {5, 2}}) s.Put(x, y, ".").Item(x, y, c.kind, c.level, c.id);
    if (!c.anchor) s.Put(4, 1, ".");  // the anchor cell is plain: nothing makes the item
    else s.BigItem(4, 1, c.kind, c.level, c.id);
  } else {
    s.Item(4, 1, c.kind, c.level, c.id);
  }
  // Each case has its own folder, so cases that run at the same time do not overwrite each other's
  // level.json.
  const fs::path dir = fs::temp_directory_path() / ("burstwood_check_" + std::string(c.name));
  fs::create_directories(dir);
  const fs::path file = dir / "level.json";
  // The stream is a temporary: it closes at the end of this statement, so the text is on disk
  // before the check reads it.
  std::ofstream(file) << s.Text();
  Harness h;
  // The check hands over the record it parsed, and this writes it back to text and really starts
  // it. An empty string means no problem. "not set up" matches none of the refusals in the table,
  // so a level that fails to load cannot pass for one refused on the right grounds. `h` is
  // captured by reference and must outlive the call.
  const LevelRecordCheck setUp = [&h](const LevelDataModule& r) {
    if (!h.LoadLevelText(WriteLevelData(r), "check.json") || !h.Start()) return std::string("not set up");
    return h.SetUpProblem();
  };
  std::ostringstream out;
  const int result = CheckLevelFiles({file}, out, setUp);
  if (std::string(c.refusal).empty()) {
    EXPECT_EQ(result, 0) << out.str();
  } else {
    // A refusal has to give the expected reason and also point to a cell, so that a level's author
    // can find the item.
    EXPECT_EQ(result, 1);
    EXPECT_NE(out.str().find(c.refusal), std::string::npos) << out.str();
    EXPECT_NE(out.str().find("cell "), std::string::npos) << out.str();
  }
  // The test uses EXPECT throughout and no ASSERT, so a failed check still reaches this line and
  // the folder is removed.
  fs::remove_all(dir);
}

// Several cases come in pairs on both sides of a limit: a box passes at level 5 and is refused at
// 6, and a ghost house passes at 4 and is refused at 0 and 5. Level 0 is accepted for flower ID 1
// but refused for ID 5 and for a leaf.
INSTANTIATE_TEST_SUITE_P(
    Obstacles, LevelCheckOfItems,
    ::testing::Values(CheckCase{"Mushroom", CellType::MUSHROOM, 1, 0, false, true, "no template"},
                      CheckCase{"FlowerLevelFromItsId", CellType::FLOWER, 0, 1, true, true, ""},
                      CheckCase{"FlowerOfNoSizeAtZero", CellType::FLOWER, 0, 5, true, true, "level 0"},
                      CheckCase{"LeafAtZero", CellType::LEAF, 0, 0, false, true, "level 0"},
                      CheckCase{"BoxOfFiveLevels", CellType::BOX, 5, 6, false, true, ""},
                      CheckCase{"BoxBeyondItsLevels", CellType::BOX, 6, 6, false, true, "beyond"},
                      CheckCase{"CageBeyondItsLevels", CellType::CAGE_BIG, 4, 0, true, true, "beyond"},
                      CheckCase{"CageWithoutAnchor", CellType::CAGE_BIG, 3, 0, true, false, "anchor"},
                      CheckCase{"ChainOverABlock", CellType::CHAIN, 2, 0, false, true, ""},
                      CheckCase{"NestOfThreeAtThree", CellType::NEST_BALLOON, 3, 0, false, true, ""},
                      CheckCase{"NestOfThreeAtFour", CellType::NEST_BALLOON, 4, 0, false, true, "differs"},
                      CheckCase{"NestOfFourAtTwo", CellType::NEST_BALLOON, 2, 1, false, true, "differs"},
                      CheckCase{"GhostHouseAtFour", CellType::GHOST_HOUSE, 4, 0, false, true, ""},
                      CheckCase{"GhostHouseAtFive", CellType::GHOST_HOUSE, 5, 0, false, true, "outside 1 to 4"},
                      CheckCase{"GhostHouseAtZero", CellType::GHOST_HOUSE, 0, 0, false, true, "outside 1 to 4"},
                      CheckCase{"BossOfEachKind", CellType::BOSS, 1, 1, true, true, ""},
                      CheckCase{"BossOfAKindWithoutAnimationData", CellType::BOSS, 1, 2, true, true, "no animation data"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(LevelCheckOfItems, EveryBuiltInLevelSetsUpPlayably) {
  // One harness plays host to each level in turn, so loading and starting have to replace the
  // level before.
  Harness h;
  int checked = 0;
  for (const auto& e : fs::directory_iterator(kAssets / "Levels")) {
    if (e.path().extension() != ".json") continue;
    ASSERT_TRUE(h.LoadLevelFile(e.path()));
    ASSERT_TRUE(h.Start()) << e.path();
    EXPECT_EQ(h.SetUpProblem(), "") << e.path();
    ++checked;
  }
  // Without a lower bound, an empty or wrong folder would pass with nothing checked. Adding levels
  // needs no change here; removing some may.
  EXPECT_GE(checked, 42);
}

}  // namespace
