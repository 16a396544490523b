// Templates and the object pool: building, Awake timing, spawn/despawn hooks, reuse without
// leftover state, and everything an object owns stopping when it goes back.
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "engine/Components.h"
#include "engine/Log.h"
#include "engine/Pool.h"
#include "engine/Templates.h"
#include "engine/Tween.h"
#include "engine/World.h"

namespace eng {
namespace {

// The pool builds the probes itself from their type name, so a test has no chance to hand them a
// log. A global pointer, set in SetUp, takes its place.
std::vector<std::string>* g_log = nullptr;  // the hooks of PoolProbe, per test

// A behaviour built from templates: notes its hooks and what it saw at Awake.
class PoolProbe : public Behaviour {
 public:
  int hp = 0;
  std::string label;
  bool sawChildAtAwake = false;
  // Starts at -1 so that an Awake that never ran differs from one that ran before Configure, which
  // would record the default 0.
  int hpAtAwake = -1;
  // Configure does not touch this counter, so it carries over when a copy is reused and tells a
  // reused copy from a new one.
  int spawns = 0;
  void Configure(const nlohmann::json& f) override {
    ReadField(f, "hp", hp);
    ReadField(f, "label", label);
  }
  void Note(const std::string& what) {
    // The label comes from the template, so an entry such as "block:Awake" also shows that
    // Configure ran before the hook. A probe without a label logs ":Awake".
    if (g_log) g_log->push_back(label + ":" + what);
  }
  void Awake() override {
    sawChildAtAwake = gameObject->Find("icon") != nullptr;
    hpAtAwake = hp;
    Note("Awake");
  }
  void OnEnable() override { Note("OnEnable"); }
  void OnDisable() override { Note("OnDisable"); }
  void OnSpawned() override {
    ++spawns;
    Note("OnSpawned");
  }
  void OnDespawned() override { Note("OnDespawned"); }
};

class PoolTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Must come before the first spawn, since building a template looks up its component types by
    // name.
    RegisterComponent<PoolProbe>("PoolProbe");
    g_log = &log;
    // The probe sits on the root and the children are plain sprites. The icon lets Awake check
    // that children exist, and the inactive glow checks that a child's own active flag is kept and
    // restored.
    ASSERT_TRUE(world.templates().Add("Block", nlohmann::json::parse(R"({
      "name": "Block", "scale": [1, 1, 1],
      "components": [{"type": "SpriteRenderer", "sprite": "block_blue", "sortingLayer": "Block", "sortingOrder": 2},
                     {"type": "PoolProbe", "hp": 3, "label": "block"}],
      "children": [{"name": "icon", "position": [0.5, 0.5], "components": [{"type": "SpriteRenderer", "sprite": "star"}]},
                   {"name": "glow", "active": false, "components": [{"type": "SpriteRenderer", "sprite": "glow"}]}]
    })")));
    ASSERT_TRUE(world.templates().Add("Effect", nlohmann::json::parse(R"({
      "name": "Effect", "components": [{"type": "PoolProbe", "label": "effect"}]
    })")));
  }
  // The log member is destroyed before world, as it is declared after it. Clearing the pointer
  // here keeps hooks that run while the world is torn down from writing to a dead vector.
  void TearDown() override { g_log = nullptr; }

  World world;
  std::vector<std::string> log;
};

TEST_F(PoolTest, FirstSpawnBuildsTheTemplateThenAwakesThenSpawns) {
  GameObject* go = world.pool().Spawn("Block", {2, 3, 0});
  ASSERT_NE(go, nullptr);
  auto* p = go->GetComponent<PoolProbe>();
  ASSERT_NE(p, nullptr);
  EXPECT_TRUE(p->sawChildAtAwake);  // the whole template existed
  EXPECT_EQ(p->hpAtAwake, 3);       // and its fields were applied
  EXPECT_EQ(go->position(), Vec3(2, 3, 0));
  EXPECT_EQ(go->templateName(), "Block");
  EXPECT_TRUE(go->isSpawned());
  EXPECT_TRUE(go->activeInHierarchy());
  // Spawning activates the root only; a child that the template marks inactive stays so.
  EXPECT_FALSE(go->Find("glow")->activeSelf());
  auto* sr = go->GetComponent<SpriteRenderer>();
  EXPECT_EQ(sr->sprite, "block_blue");
  EXPECT_EQ(sr->sortingLayerName, "Block");
  EXPECT_EQ(sr->sortingOrder, 2);
  EXPECT_EQ(log, (std::vector<std::string>{"block:Awake", "block:OnEnable", "block:OnSpawned"}));
  EXPECT_EQ(world.pool().SpawnedCount(), 1);
}

TEST_F(PoolTest, AReusedCopyKeepsNoStateTheTemplateSets) {
  GameObject* parent = world.Create("board");
  parent->localPosition = {10, 0, 0};
  // Rotation and parent are given here and left out in the second spawn, so both must fall back to
  // their defaults rather than stay from this use.
  GameObject* go = world.pool().Spawn("Block", {1, 1, 0}, 45, parent);
  // A play leaves marks everywhere.
  go->localScale = {0.2f, 0.2f, 1};
  go->Find("icon")->localPosition = {9, 9, 0};
  go->Find("icon")->SetActive(false);
  go->Find("glow")->SetActive(true);
  auto* sr = go->GetComponent<SpriteRenderer>();
  sr->color.a = 0;
  sr->sprite = "block_red";
  sr->sortingOrder = 50;
  auto* p = go->GetComponent<PoolProbe>();
  p->hp = 0;
  p->enabled = false;
  world.pool().Despawn(go);
  EXPECT_FALSE(go->activeSelf());
  EXPECT_EQ(world.pool().CachedCount(), 1);
  // Drops the entries of the first use, so the final comparison sees the second spawn alone.
  log.clear();

  GameObject* again = world.pool().Spawn("Block", {-1, 0, 0});
  ASSERT_EQ(again, go);  // the same copy
  EXPECT_EQ(again->parent(), world.root());
  EXPECT_EQ(again->position(), Vec3(-1, 0, 0));
  EXPECT_EQ(again->rotation(), 0);
  EXPECT_EQ(again->localScale, Vec3(1, 1, 1));
  EXPECT_EQ(again->Find("icon")->localPosition, Vec3(0.5f, 0.5f, 0));
  EXPECT_TRUE(again->Find("icon")->activeSelf());
  EXPECT_FALSE(again->Find("glow")->activeSelf());
  // The template gives no colour, so fields it leaves out go back to the component's default too,
  // not just those it lists.
  EXPECT_EQ(sr->color, Color::White());
  EXPECT_EQ(sr->sprite, "block_blue");
  EXPECT_EQ(sr->sortingOrder, 2);
  EXPECT_EQ(p->hp, 3);
  EXPECT_TRUE(p->enabled);
  // Two spawns counted on the same probe: reuse kept the component object and its counter, while
  // the fields named in the template were set again.
  EXPECT_EQ(p->spawns, 2);
  EXPECT_EQ(log, (std::vector<std::string>{"block:OnEnable", "block:OnSpawned"}));  // no second Awake
}

TEST_F(PoolTest, DespawnStopsRoutinesDelayedCallsAndTweensOfTheObjectAndItsChildren) {
  GameObject* go = world.pool().Spawn("Block", {0, 0, 0});
  auto* p = go->GetComponent<PoolProbe>();
  GameObject* icon = go->Find("icon");
  // Added by hand to a child and not part of the template, so the cleanup has to cover whatever
  // the objects carry at the time of the despawn.
  auto* iconProbe = icon->AddComponent<PoolProbe>();
  int resumed = 0, called = 0;
  // A coroutine lambda keeps its captures in the closure object, not in the coroutine's own frame.
  // The closure therefore needs a name and must outlive both routines; a temporary would leave
  // them with dangling references.
  auto loop = [&]() -> Routine {
    for (;;) {
      co_await WaitForSeconds(0.05f);
      ++resumed;
    }
  };
  p->StartCoroutine(loop());
  iconProbe->StartCoroutine(loop());
  p->Invoke("Hit", 0.1f, [&] { ++called; });
  iconProbe->DelayedCall(0.1f, [&] { ++called; });
  bool tweenDone = false;
  DOMove(go, {5, 5, 0}, 1)->OnComplete([&] { tweenDone = true; });
  DOScale(icon, 3.f, 1);
  // One frame starts everything but finishes nothing: the waits need 3 frames, the delayed calls 6
  // and the tweens 60. So two of each must still be counted.
  world.Step();
  EXPECT_EQ(world.RoutineCount(), 2);
  EXPECT_EQ(world.DelayedCallCount(), 2);
  EXPECT_EQ(world.tweens().Count(), 2);

  world.pool().Despawn(go);
  EXPECT_EQ(world.RoutineCount(), 0);
  EXPECT_EQ(world.DelayedCallCount(), 0);
  EXPECT_EQ(world.tweens().Count(), 0);
  // Taken after the despawn, since the tween may already have moved the object a little in the one
  // frame stepped.
  const Vec3 where = go->localPosition;
  // 90 frames are 1.5 s, longer than the waits, the calls and the 1 s tweens, so anything still
  // alive would have shown itself.
  world.StepFrames(90);
  EXPECT_EQ(resumed, 0);
  EXPECT_EQ(called, 0);
  // Stopping a tween must not count as completing it, so OnComplete stays silent.
  EXPECT_FALSE(tweenDone);
  EXPECT_EQ(go->localPosition, where);
}

TEST_F(PoolTest, DespawnTwiceOrOfAnObjectNotFromThePoolDoesNothing) {
  GameObject* go = world.pool().Spawn("Block", {0, 0, 0});
  world.pool().Despawn(go);
  log.clear();
  // The second call must run no hooks and add no second cache entry; otherwise two later spawns
  // could be handed the same object.
  world.pool().Despawn(go);
  EXPECT_TRUE(log.empty());
  EXPECT_EQ(world.pool().CachedCount(), 1);

  GameObject* plain = world.Create("plain");
  world.pool().Despawn(plain);
  // An object made by Create is left as it was: still active and still below the root, not moved
  // to the cache.
  EXPECT_TRUE(plain->activeSelf());
  EXPECT_EQ(plain->parent(), world.root());
  world.pool().Despawn(nullptr);
  EXPECT_EQ(world.pool().CachedCount(), 1);
}

TEST_F(PoolTest, HooksRunOnDespawnInOrder) {
  GameObject* go = world.pool().Spawn("Block", {0, 0, 0});
  log.clear();
  world.pool().Despawn(go);
  // OnDespawned comes before OnDisable, so the hook still finds its component enabled.
  EXPECT_EQ(log, (std::vector<std::string>{"block:OnDespawned", "block:OnDisable"}));
}

TEST_F(PoolTest, ASpawnedObjectBelowAnotherGoesBackToItsOwnPool) {
  GameObject* block = world.pool().Spawn("Block", {0, 0, 0});
  GameObject* effect = world.pool().Spawn("Effect", {0, 0, 0}, block);
  world.pool().Despawn(block);
  EXPECT_FALSE(effect->isSpawned());
  // The effect must leave the block before the block is cached, or the next spawned block would
  // bring an old effect along.
  EXPECT_NE(effect->parent(), block);
  EXPECT_EQ(world.pool().SpawnedCount(), 0);
  // One block and one effect, each cached as a copy of its own template.
  EXPECT_EQ(world.pool().CachedCount(), 2);
  GameObject* again = world.pool().Spawn("Block", {0, 0, 0});
  EXPECT_EQ(again, block);
  EXPECT_TRUE(again->Find("Effect") == nullptr);
}

TEST_F(PoolTest, UnknownTemplatesAndComponentTypesCreateNothing) {
  std::vector<std::string> warnings;
  SetLogSink([&](LogLevel, const std::string& line) { warnings.push_back(line); });
  EXPECT_EQ(world.pool().Spawn("NoSuchThing", {0, 0, 0}), nullptr);
  // Add accepts this template although the type is unknown, because types are looked up only on
  // building. The bad component sits in a child, so the failure comes after the root object has
  // been started.
  ASSERT_TRUE(world.templates().Add("Odd", nlohmann::json::parse(
                                               R"({"children": [{"components": [{"type": "NotAComponent"}]}]})")));
  const std::size_t before = world.root()->children().size();
  EXPECT_EQ(world.pool().Spawn("Odd", {0, 0, 0}), nullptr);
  EXPECT_EQ(world.templates().Instantiate("Odd", nullptr), nullptr);
  SetLogSink(nullptr);
  // A failed build must leave no half-built object below the root.
  EXPECT_EQ(world.root()->children().size(), before);
  // One warning for the missing template and one for each of the two attempts at "Odd"; a repeated
  // failure is reported again.
  EXPECT_EQ(warnings.size(), 3u);
}

TEST_F(PoolTest, MalformedTemplatesAreRejectedWhole) {
  SetLogSink([](LogLevel, const std::string&) {});
  // Each text is valid JSON with one fault of shape: not an object, a wrong type, too few numbers,
  // a layer out of range or a component without a type. The last has its fault in a child, so the
  // check must go below the root.
  const char* bad[] = {
      R"([1, 2])",
      R"({"position": "here"})",
      R"({"scale": [1]})",
      R"({"active": 1})",
      R"({"layer": 40})",
      R"({"components": {"type": "Image"}})",
      R"({"components": [{"sprite": "x"}]})",
      R"({"children": [{"name": 5}]})",
  };
  for (const char* text : bad) {
    SCOPED_TRACE(text);
    EXPECT_FALSE(world.templates().Add("Bad", nlohmann::json::parse(text)));
    // The entries share one name, so a single text that was stored despite the error would be
    // found here.
    EXPECT_FALSE(world.templates().Has("Bad"));
  }
  SetLogSink(nullptr);
}

TEST_F(PoolTest, ClearAllReturnsAndFreesEveryCopy) {
  GameObject* a = world.pool().Spawn("Block", {0, 0, 0});
  world.pool().Spawn("Effect", {0, 0, 0});
  world.pool().Despawn(a);
  // Reuses the copy despawned just above, while the next line has to build a second block.
  // ClearAll then meets two blocks and one effect, all spawned.
  world.pool().Spawn("Block", {0, 0, 0});
  world.pool().Spawn("Block", {0, 0, 0});
  log.clear();
  world.pool().ClearAll();
  EXPECT_EQ(world.pool().SpawnedCount(), 0);
  EXPECT_EQ(world.pool().CachedCount(), 0);
  world.Step();  // freed at the end of the frame
  int left = 0;
  // The pool's own holder object stays below the root after a clear, so it is left out of the
  // count.
  for (GameObject* g : world.root()->children()) left += g->name != "[Pool]";
  EXPECT_EQ(left, 0);
  GameObject* fresh = world.pool().Spawn("Block", {0, 0, 0});
  ASSERT_NE(fresh, nullptr);
  // A count of 1 proves a newly built copy: the first block, spawned twice before, would now show
  // 3.
  EXPECT_EQ(fresh->GetComponent<PoolProbe>()->spawns, 1);
}

// A world that plays game after game keeps its copies; a game that had to build copies in play
// leaves spares for the next (half as many again, Awake only), which come out after the copies
// games used before, and a game that built none in play adds none.
TEST_F(PoolTest, KeptCopiesComeOutOldestFirstAndGrowBySparesAfterAGameThatBuiltInPlay) {
  Pool& pool = world.pool();
  pool.SetKeepCopies(true);
  // Never despawns what it spawns; the ClearAll after each round plays the end of a game and takes
  // the copies back.
  auto spawnBlocks = [&](int n) {
    std::vector<GameObject*> out;
    for (int i = 0; i < n; ++i) out.push_back(pool.Spawn("Block", {0, 0, 0}));
    return out;
  };
  auto count = [&](const std::string& entry) { return std::count(log.begin(), log.end(), entry); };

  const std::vector<GameObject*> first = spawnBlocks(2);
  log.clear();
  pool.ClearAll();
  // Both blocks had to be built in play, so two spares join them. The log was cleared just before,
  // so the Awakes counted next belong to the spares alone.
  EXPECT_EQ(pool.CachedCount(), 2 + 2);
  EXPECT_EQ(count("block:Awake"), 2);  // the spares: built, never enabled nor spawned
  EXPECT_EQ(count("block:OnEnable"), 0);
  EXPECT_EQ(count("block:OnSpawned"), 0);

  log.clear();
  const std::vector<GameObject*> second = spawnBlocks(4);
  EXPECT_EQ(second[0], first[0]);
  EXPECT_EQ(second[1], first[1]);
  // Ids grow with creation, so the third block being newer than both earlier ones shows that the
  // used copies come out before the spares, and the spares oldest first.
  EXPECT_GT(second[2]->instanceId(), first[1]->instanceId());
  EXPECT_LT(second[2]->instanceId(), second[3]->instanceId());
  EXPECT_EQ(count("block:Awake"), 0);  // nothing built in play
  pool.ClearAll();
  // The four spawns were met by two used copies and two spares, so the cache does not grow.
  EXPECT_EQ(pool.CachedCount(), 4);

  spawnBlocks(5);  // one more than ever: built in play
  pool.ClearAll();
  // Four copies came from the cache and the fifth was built, which brings spares again: half of 5
  // is 2.5, rounded up to 3, for 8 in all.
  EXPECT_EQ(pool.CachedCount(), 5 + 3);

  // Without kept copies a clear frees them all, spares too.
  pool.SetKeepCopies(false);
  pool.ClearAll();
  EXPECT_EQ(pool.CachedCount(), 0);
}

TEST_F(PoolTest, DestroyingASpawnedObjectTakesItOutOfThePool) {
  GameObject* go = world.pool().Spawn("Block", {0, 0, 0});
  world.Destroy(go);
  // Destruction takes effect at the end of the frame, so the counts are read after a step.
  world.Step();
  EXPECT_EQ(world.pool().SpawnedCount(), 0);
  EXPECT_EQ(world.pool().CachedCount(), 0);
  GameObject* next = world.pool().Spawn("Block", {0, 0, 0});
  EXPECT_NE(next, nullptr);
  // A stale entry for the destroyed object would be visited here and differ from next.
  world.pool().ForEachSpawned([&](GameObject* g) { EXPECT_EQ(g, next); });
}

TEST_F(PoolTest, ParticleBurstsPlayOnSpawnAndStopOnDespawn) {
  ASSERT_TRUE(world.templates().Add("Burst", nlohmann::json::parse(
      R"({"components": [{"type": "ParticleBurst", "count": 8, "lifetime": 0.5, "sprite": "spark"}]})")));
  GameObject* go = world.pool().Spawn("Burst", {1, 2, 0});
  auto* burst = go->GetComponent<ParticleBurst>();
  // No frame has been stepped yet, so spawning alone must have started the burst with its full
  // count.
  ASSERT_EQ(burst->particles.size(), 8u);
  EXPECT_EQ(burst->particles[0].position, Vec3(1, 2, 0));
  world.StepFrames(5);
  EXPECT_NE(burst->particles[0].position, Vec3(1, 2, 0));
  // With the 5 frames before, 35 frames or about 0.58 s have passed, beyond the 0.5 s lifetime, so
  // the burst has ended by itself.
  world.StepFrames(30);
  EXPECT_FALSE(burst->isPlaying());
  // Started again so that the despawn has a running burst to stop.
  burst->Play();
  world.pool().Despawn(go);
  EXPECT_FALSE(burst->isPlaying());
}

TEST(Templates, LoadFolderReadsSubfoldersByFileNameAndSkipsBadFiles) {
  // One folder per process: ctest runs the suites of several builds side by side.
  const std::filesystem::path dir =
      std::filesystem::temp_directory_path() / ("burstwood-templates-test-" + std::to_string(::getpid()));
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir / "blocks");
  auto write = [&](const std::filesystem::path& p, const std::string& text) {
    std::ofstream(p) << text;
  };
  write(dir / "Cell.json", R"({"name": "Cell"})");
  write(dir / "blocks" / "BlockNormal.json", R"({"name": "BlockNormal", "components": [{"type": "SpriteRenderer"}]})");
  // Cut off in the middle, so parsing fails, though only once something asks for this template.
  write(dir / "blocks" / "Broken.json", R"({"name": )");
  write(dir / "notes.txt", "not a template");
  std::vector<std::string> warnings;
  SetLogSink([&](LogLevel level, const std::string& line) {
    if (level >= LogLevel::Warning) warnings.push_back(line);
  });
  World world;
  // Counts Cell, BlockNormal and Broken by file name, looking into the subfolder and passing over
  // the .txt file.
  const int n = world.templates().LoadFolder(dir.string());
  EXPECT_EQ(n, 3) << "the names found; each file is parsed when first asked for";
  EXPECT_TRUE(warnings.empty());
  // Knows answers from the list of names without opening the file, whereas Has needs the parsed
  // template. That is why Broken is known here but fails Has below.
  EXPECT_TRUE(world.templates().Knows("Broken")) << "named by its file, which is not read yet";
  EXPECT_FALSE(world.templates().Knows("notes"));
  EXPECT_TRUE(warnings.empty());
  EXPECT_TRUE(world.templates().Has("Cell"));
  EXPECT_TRUE(world.templates().Has("BlockNormal"));
  EXPECT_FALSE(world.templates().Has("Broken"));
  // Asked twice on purpose: the failure must be remembered, or the second question would log a
  // second warning.
  EXPECT_FALSE(world.templates().Has("Broken"));
  EXPECT_EQ(warnings.size(), 1u) << "a bad file is logged once, when first asked for";
  EXPECT_FALSE(world.templates().Has("notes"));
  World second;  // a world loading the same folder shares what the first one read
  EXPECT_EQ(second.templates().LoadFolder(dir.string()), 3);
  EXPECT_FALSE(second.templates().Has("Broken"));
  EXPECT_TRUE(second.templates().Has("BlockNormal"));
  SetLogSink(nullptr);
  // Still 1 after the second world asked for Broken as well, so the failed read is shared along
  // with the good ones.
  EXPECT_EQ(warnings.size(), 1u);
  GameObject* go = world.templates().Instantiate("BlockNormal", nullptr);
  ASSERT_NE(go, nullptr);
  EXPECT_NE(go->GetComponent<SpriteRenderer>(), nullptr);
  std::filesystem::remove_all(dir);
}

TEST(Templates, ALaterWorldSeesTheFolderAsItIsNow) {
  const std::filesystem::path dir =
      std::filesystem::temp_directory_path() / ("burstwood-templates-later-" + std::to_string(::getpid()));
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir);
  auto write = [&](const char* file, const std::string& sprite) {
    // The texts written to one file differ in length each time, so its size changes even if two
    // writes get the same timestamp.
    std::ofstream(dir / file) << R"({"components": [{"type": "SpriteRenderer", "sprite": ")" << sprite << R"("}]})";
  };
  // Builds a new object on each call and returns "none" if that fails, so a missing template shows
  // as a mismatch instead of a null access.
  auto sprite = [](World& w, const char* name) {
    GameObject* go = w.templates().Instantiate(name, nullptr);
    return go && go->GetComponent<SpriteRenderer>() ? go->GetComponent<SpriteRenderer>()->sprite : std::string("none");
  };
  write("Read.json", "old");
  write("Unread.json", "old");
  World first;
  first.templates().LoadFolder(dir.string());
  // Asking for Read parses that file alone. Unread stays known by name only, which gives the
  // second world one file of each kind to refresh.
  EXPECT_EQ(sprite(first, "Read"), "old");
  // The file read by the first world changes, the unread one too, and a file comes.
  write("Read.json", "changed");
  write("Unread.json", "changed too");
  write("New.json", "new");
  World second;
  EXPECT_EQ(second.templates().LoadFolder(dir.string()), 3);
  EXPECT_EQ(sprite(second, "Read"), "changed");
  EXPECT_EQ(sprite(second, "Unread"), "changed too");
  EXPECT_EQ(sprite(second, "New"), "new");
  // Only a file read before and changed since: the folder is read again.
  write("Read.json", "again, longer");
  World third;
  third.templates().LoadFolder(dir.string());
  EXPECT_EQ(sprite(third, "Read"), "again, longer");
  EXPECT_EQ(sprite(third, "New"), "new");
  // The first world was asked for Read before the changes and must keep that answer, even though
  // later worlds have read newer text from the same folder.
  EXPECT_EQ(sprite(first, "Read"), "old") << "a world keeps what it read";
  std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace eng
