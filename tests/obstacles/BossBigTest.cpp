// The big boss on small boards: projectiles from groups beside it, area skills, its attacks at its
// thresholds and what they throw, its defeat, and the taps it takes and always gives back.
#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "board/AttackBossEffect.h"
#include "board/BoardTestUtil.h"
#include "board/ItemDatabase.h"
#include "engine/Audio.h"
#include "engine/Pool.h"
#include "engine/Skeleton.h"
#include "obstacles/BlockAnimalBig.h"
#include "obstacles/BossBig.h"

using namespace boardtest;

namespace {

constexpr const char* kBossGoal = "0_6_0_1_0";
constexpr const char* kManyBlueBlocks = "1_0_1_60_0";  // keeps a level going after the boss is down

// The distinct filler with a big boss of `kind` on cells (3..4, 0..1).
LevelSketch BossBoard(int kind = 0) {
  LevelSketch s = LevelSketch::Filled();
  for (int x = 3; x <= 4; ++x)
    for (int y = 0; y <= 1; ++y) s.Put(x, y, ".");
  s.BigItem(3, 0, CellType::BOSS, 1, kind);
  s.Put(7, 8, "0").Put(8, 8, "0");  // a move far from the boss, so the board is never shuffled
  s.targets = {kBossGoal, "1_0_1_0_0", "1_0_1_0_0", "1_0_1_0_0"};
  return s;
}

BossBig* BossOf(Game& g) { return dynamic_cast<BossBig*>(g.cell(3, 0)->cellItemBase); }

int SpawnedOf(Game& g, const std::string& templateName) {
  int n = 0;
  g.h->world().pool().ForEachSpawned([&](eng::GameObject* go) { n += go->templateName() == templateName; });
  return n;
}

bool Played(Game& g, const std::string& sound) {
  const auto& s = g.h->world().audio().soundsPlayed;
  return std::find(s.begin(), s.end(), sound) != s.end();
}

std::string ClipOf(CellItemBase* item) {
  eng::TrackEntry* e = item && item->ani ? item->ani->GetCurrent(0) : nullptr;
  return e ? e->animationName : "";
}

// Brings the boss down to hp with one projectile-like hit.
void HitTo(BossBig* boss, int hp) { boss->OnBeingAttack(boss->gameObject->position(), boss->CellLevel() - hp, false); }

// Steps until the boss starts an attack; false when none starts within `frames`.
bool AttackStarts(Game& g, BossBig* boss, int frames = 60 * 4) {
  for (int i = 0; i < frames; ++i) {
    if (boss->isAttacking) return true;
    g.Step();
  }
  return boss->isAttacking;
}

// Steps until the running attack has ended; the frames it took, -1 past `frames`.
int AttackEnds(Game& g, BossBig* boss, int frames = 60 * 10) {
  for (int i = 0; i < frames; ++i) {
    if (!boss->isAttacking) return i;
    g.Step();
  }
  return -1;
}

// ---- Projectiles ----

struct ProjectileCase {
  const char* name;
  std::vector<test::CellToken> group;  // colour 0 over the filler; the first is tapped
  int projectiles;
};

class BossProjectiles : public ::testing::TestWithParam<ProjectileCase> {};

TEST_P(BossProjectiles, EveryBlockOfTheGroupFiresOncePerCellOfTheBossItTouches) {
  const ProjectileCase& c = GetParam();
  Game g;
  ASSERT_TRUE(g.Start(BossBoard().Put(c.group)));
  ASSERT_GE(g.Settle(), 0);
  BossBig* boss = BossOf(g);
  ASSERT_NE(boss, nullptr);
  ASSERT_EQ(boss->CellLevel(), BossBig::kHitPoints);
  g.Tap(c.group.front().x, c.group.front().y);
  EXPECT_EQ(SpawnedOf(g, "AttackBossEffect"), c.projectiles);
  EXPECT_EQ(boss->realTimeCellLevel, BossBig::kHitPoints - c.projectiles);  // spoken for at launch
  // A projectile is never a skill: the odd clip, even from the boss's own row.
  for (int i = 0; i < 60 * 5 && c.projectiles > 0 && boss->CellLevel() == BossBig::kHitPoints; ++i) g.Step();
  if (c.projectiles > 0) {
    EXPECT_EQ(ClipOf(boss), "being attacked-1");
    EXPECT_TRUE(Played(g, "S_BOSS_HIT"));
  }
  // Taps come back before the last projectiles land.
  for (int i = 0; i < 60 * 5 && SpawnedOf(g, "AttackBossEffect") > 0; ++i) g.Step();
  EXPECT_EQ(SpawnedOf(g, "AttackBossEffect"), 0);
  EXPECT_EQ(boss->CellLevel(), BossBig::kHitPoints - c.projectiles);
}

INSTANTIATE_TEST_SUITE_P(
    BigBoss, BossProjectiles,
    ::testing::Values(
        // (2, 0) and (2, 1) each touch one cell of the boss; (1, 1) touches none.
        ProjectileCase{"ThreeBlocksTwoTouching", {{2, 0, "0"}, {2, 1, "0"}, {1, 1, "0"}}, 6},
        ProjectileCase{"PairOnTopOfTheBoss", {{3, 2, "0"}, {4, 2, "0"}}, 4},
        ProjectileCase{"PairOneTouching", {{5, 0, "0"}, {6, 0, "0"}}, 2},
        ProjectileCase{"PairNotTouching", {{7, 4, "0"}, {8, 4, "0"}}, 0}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(BossProjectile, FliesAtAPositiveSpeedFromAnyDistance) {
  struct Case {
    float distance, speed;
  };
  // 7 - 0.5 max(d, 5): 4.5 up to 5 units, falling after, held at the floor from 12 units on.
  for (const Case& c : {Case{0, 4.5f}, Case{5, 4.5f}, Case{9, 2.5f}, Case{12, 1}, Case{14, 1}, Case{40, 1}}) {
    SCOPED_TRACE(c.distance);
    EXPECT_FLOAT_EQ(AttackBossEffect::FlightSpeed(c.distance), c.speed);
  }
}

// ---- Area skills ----

struct AreaCase {
  const char* name;
  test::CellToken special;
  int damage;
  const char* clip;  // even: a skill from the boss's own rows
};

class BossAreaHit : public ::testing::TestWithParam<AreaCase> {};

TEST_P(BossAreaHit, TakesTheSkillsDamageAndFlinchesByWhereItCameFrom) {
  const AreaCase& c = GetParam();
  Game g;
  ASSERT_TRUE(g.Start(BossBoard().Put(c.special.x, c.special.y, c.special.token)));
  ASSERT_GE(g.Settle(), 0);
  BossBig* boss = BossOf(g);
  g.Tap(c.special.x, c.special.y);
  for (int i = 0; i < 120 && boss->CellLevel() == BossBig::kHitPoints; ++i) g.Step();
  EXPECT_EQ(boss->CellLevel(), BossBig::kHitPoints - c.damage);
  EXPECT_EQ(ClipOf(boss), c.clip);
}

INSTANTIATE_TEST_SUITE_P(BigBoss, BossAreaHit,
                         ::testing::Values(AreaCase{"BombInItsRow", {2, 1, "X"}, 8, "being attacked-2"},
                                           AreaCase{"BombARowAbove", {2, 2, "X"}, 8, "being attacked-1"},
                                           AreaCase{"RowRocketThroughIt", {0, 0, "H"}, 5, "being attacked-2"},
                                           AreaCase{"ColumnRocketFromAbove", {4, 6, "V"}, 6, "being attacked-1"}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(BossAreaHit, ASkillTakesNoMoreThanTheHitPointsLeft) {
  Game g;
  ASSERT_TRUE(g.Start(BossBoard().Put(2, 1, "X")));
  ASSERT_GE(g.Settle(), 0);
  BossBig* boss = BossOf(g);
  HitTo(boss, 3);
  g.Tap(2, 1);
  ASSERT_GE(g.Settle(), 0);
  EXPECT_EQ(boss->CellLevel(), 0);  // a bomb's 8 clamped to the 3 left: defeated, not ignored
}

// ---- Clips by kind and hit points ----

TEST(BossClips, HitClipsFollowTheKindAndTheHitPointsLeft) {
  struct Case {
    int kind, hp;
    bool even;
    const char* clip;
  };
  const Case cases[] = {
      {0, 79, false, "being attacked-1"}, {0, 31, true, "being attacked-2"},  {0, 30, false, "being attacked-3"},
      {0, 1, true, "being attacked-4"},   {1, 51, false, "being attacked-1"}, {1, 50, true, "being attacked-4"},
      {1, 26, false, "being attacked-3"}, {1, 25, true, "being attacked-6"},  {1, 16, false, "being attacked-5"},
      {1, 15, true, "being attacked-8"},  {1, 1, false, "being attacked-7"},  {2, 40, true, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.kind) + " at " + std::to_string(c.hp));
    EXPECT_EQ(BossBig::HitClip(c.kind, c.hp, c.even), c.clip);
  }
}

TEST(BossClips, IdleInteractAndAttackFollowTheKindsOwnSpellings) {
  struct Case {
    int kind, hp, random;
    const char *idle, *interact, *attack;
  };
  const Case cases[] = {
      {0, 80, 51, "idling-normal-1", "interact-1", "attack-01"}, {0, 51, 50, "idling-normal-2", "interact-1", "attack-01"},
      {0, 40, 99, "idling-angry-1", "interact-1", "attack-01"},  {0, 31, 0, "idling-angry-2", "interact-1", "attack-01"},
      {0, 25, 0, "idling-angry-3", "interact-2", "attack-02"},   {0, 20, 80, "idling-sad", "interact-2", "attack-02"},
      {0, 1, 10, "idling-sad2", "interact-2", "attack-02"},      {1, 60, 0, "idling-normal", "interact-01", "attack-01"},
      {1, 26, 70, "idling-angry-1", "interact-02", "attack-02"}, {1, 16, 0, "idling-sad-1", "interact-03", "attack-03"},
      {1, 15, 0, "idling-sad-2", "interact-03", "attack-03"},    {1, 0, 0, "idling-normal-1", "interact-03", "attack-03"},
      {3, 50, 90, "idling-normal-1", "interact", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.kind) + " at " + std::to_string(c.hp));
    EXPECT_EQ(BossBig::IdleClip(c.kind, c.hp, c.random), c.idle);
    EXPECT_EQ(BossBig::InteractClip(c.kind, c.hp), c.interact);
    EXPECT_EQ(BossBig::AttackClip(c.kind, c.hp), c.attack);
  }
}

TEST(BossTap, AnswersWithItsInteractClipUntilItsLastHitPointIsSpokenFor) {
  struct Case {
    int kind, hp;
    const char* clip;  // "" : the tap changes nothing
  };
  for (const Case& c : {Case{0, 80, "interact-1"}, Case{0, 25, "interact-2"}, Case{1, 60, "interact-01"},
                        Case{1, 40, "interact-02"}, Case{1, 10, "interact-03"}, Case{0, 0, ""}}) {
    SCOPED_TRACE(std::to_string(c.kind) + " at " + std::to_string(c.hp));
    Game g;
    LevelSketch s = BossBoard(c.kind);
    s.targets[1] = kManyBlueBlocks;  // the level goes on after the boss is down
    ASSERT_TRUE(g.Start(s));
    ASSERT_GE(g.Settle(), 0);
    BossBig* boss = BossOf(g);
    if (c.hp < BossBig::kHitPoints) HitTo(boss, c.hp);
    g.Step(10);
    ASSERT_TRUE(g.gc().canClick());
    const std::string before = ClipOf(boss);
    g.h->world().audio().soundsPlayed.clear();
    g.Tap(4, 1);
    EXPECT_EQ(ClipOf(boss), *c.clip ? std::string(c.clip) : before);
    EXPECT_EQ(Played(g, "S_BOSS_CRAZY"), *c.clip != 0);
  }
}

// ---- Attacks ----

TEST(BossAttack, StrikesBackAt59AndAt29AndNeverAThirdTime) {
  struct Step {
    int hp;
    bool attacks;
  };
  const Step steps[] = {{61, false}, {60, false}, {59, true}, {31, false}, {30, false}, {29, true}, {10, false}};
  Game g;
  ASSERT_TRUE(g.Start(BossBoard()));
  ASSERT_GE(g.Settle(), 0);
  BossBig* boss = BossOf(g);
  for (const Step& s : steps) {
    SCOPED_TRACE(s.hp);
    HitTo(boss, s.hp);
    EXPECT_EQ(AttackStarts(g, boss), s.attacks);  // the hit clip and a loop of the idle end meanwhile
    if (s.attacks) {
      EXPECT_FALSE(g.gc().canClick());
      EXPECT_GE(AttackEnds(g, boss), 0);
      EXPECT_TRUE(g.gc().canClick());
    }
  }
  EXPECT_EQ(boss->attackCount, 0);
}

TEST(BossAttack, ADueAttackWaitsWhileAnotherRuns) {
  Game g;
  ASSERT_TRUE(g.Start(BossBoard()));
  ASSERT_GE(g.Settle(), 0);
  BossBig* boss = BossOf(g);
  HitTo(boss, 20);  // both attacks due at once
  ASSERT_TRUE(AttackStarts(g, boss));
  EXPECT_EQ(boss->attackCount, 1);
  // Clips end during the first attack (the idle, the interact); none may start the second.
  int frames = 0;
  for (; frames < 60 * 10 && boss->attackCount == 1; ++frames) g.Step();
  EXPECT_EQ(boss->attackCount, 0);
  const int firstAttack = static_cast<int>((0.8f + 1.0f) * 60);  // its waits before and after the throw
  EXPECT_GE(frames, firstAttack);
}

struct FreeCellsCase {
  const char* name;
  bool bigAnimal;  // a bear on (6..7, 4..5), its cells left unchained
};

class BossThrowTargets : public ::testing::TestWithParam<FreeCellsCase> {};

TEST_P(BossThrowTargets, ThrowsOnlyIntoCellsWithoutAnItemOrA2By2Block) {
  const FreeCellsCase& c = GetParam();
  Game g(5);
  LevelSketch s = BossBoard();
  // Every block chained but three (and the bear's); a chained pair keeps a move on the board.
  const std::vector<std::pair<int, int>> free = {{0, 8}, {4, 8}, {8, 8}};
  const auto onBear = [&](int x, int y) { return c.bigAnimal && x >= 6 && x <= 7 && y >= 4 && y <= 5; };
  s.Put(0, 2, "0").Put(1, 2, "0");
  if (c.bigAnimal) s.BigBlock(6, 4, BlockType::ANIMAL_BIG, BlockAnimalBig::Bear);
  for (int x = 0; x < 9; ++x)
    for (int y = 0; y < 9; ++y) {
      const bool boss = x >= 3 && x <= 4 && y <= 1;
      if (!boss && !onBear(x, y) && std::find(free.begin(), free.end(), std::pair{x, y}) == free.end())
        s.Item(x, y, CellType::CHAIN, 1);
    }
  ASSERT_TRUE(g.Start(s));
  ASSERT_GE(g.Settle(), 0);
  std::vector<std::pair<Cell*, BlockBase*>> chained;
  for (Cell* cell : g.gc().listAllCells)
    if (cell->cellItemBase && cell->cellItemBase->CellType() == CellType::CHAIN) chained.push_back({cell, cell->block});
  ASSERT_EQ(chained.size(), 81u - 4 - free.size() - (c.bigAnimal ? 4 : 0));
  BlockBase* bear = c.bigAnimal ? g.block(6, 4) : nullptr;
  if (c.bigAnimal) {
    ASSERT_NE(bear, nullptr);
    ASSERT_EQ(bear->BlockType(), BlockType::ANIMAL_BIG);
  }
  std::vector<std::pair<Cell*, BlockBase*>> freeBlocks;
  for (auto [x, y] : free) freeBlocks.push_back({g.cell(x, y), g.block(x, y)});
  BossBig* boss = BossOf(g);
  for (int attack = 0; attack < 4; ++attack) {  // the free blocks are thrown at again and again
    ASSERT_TRUE(boss->DevAttack());
    ASSERT_GE(AttackEnds(g, boss), 0);
    ASSERT_GE(g.Settle(), 0);
    if (attack == 0) {
      // Three throws, three free blocks: each is taken (a new block or an item in its cell).
      for (auto [cell, block] : freeBlocks)
        EXPECT_TRUE(cell->block != block || cell->cellItemBase) << "not thrown at: " << cell->x << "," << cell->y;
    }
  }
  EXPECT_EQ(g.gc().shuffleBoardCount, 0);
  for (auto [cell, block] : chained) {
    ASSERT_NE(cell->cellItemBase, nullptr);
    EXPECT_EQ(cell->cellItemBase->CellType(), CellType::CHAIN) << cell->x << "," << cell->y;
    EXPECT_EQ(cell->block, block) << cell->x << "," << cell->y;
  }
  if (c.bigAnimal) {
    EXPECT_TRUE(bear->gameObject->isSpawned() && !bear->isClearing());
    EXPECT_EQ(bear->cellBase(), g.cell(6, 4));
    for (auto [x, y] : {std::pair{6, 4}, {7, 4}, {6, 5}, {7, 5}}) {
      EXPECT_EQ(g.block(x, y), bear) << x << "," << y;
      EXPECT_EQ(g.cell(x, y)->cellItemBase, nullptr) << x << "," << y;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(BigBoss, BossThrowTargets,
                         ::testing::Values(FreeCellsCase{"BesideChainedCells", false},
                                           FreeCellsCase{"BesideChainedCellsAndABigAnimal", true}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(BossAttack, AThrownBlockReplacesWhateverStandsInItsCellWhenItLands) {
  Game g;
  ASSERT_TRUE(g.Start(BossBoard()));
  ASSERT_GE(g.Settle(), 0);
  BossBig* boss = BossOf(g);
  g.gc().listBlockTypeForHatEffect = {BlockType::NORMAL};
  Cell* target = g.cell(7, 7);
  BlockBase* aimedAt = target->block;
  boss->ThrowBlock(target, aimedAt);
  g.Step(10);
  // Meanwhile the aimed-at block goes and another takes its cell.
  aimedAt->Clear({});
  BlockBase* fellIn = g.gc().CreateBlock(target->position(), BlockType::NORMAL);
  ASSERT_NE(fellIn, nullptr);
  target->block = fellIn;
  fellIn->SetCellBase(target);
  g.Step(60);  // the flight takes 0.8 s
  ASSERT_NE(target->block, nullptr);
  EXPECT_NE(target->block, fellIn);
  EXPECT_FALSE(target->block->isEffecting || target->block->isMoving);
  // No block is left standing anywhere without its cell holding it.
  g.h->world().pool().ForEachSpawned([&](eng::GameObject* go) {
    if (auto* b = go->GetComponent<BlockBase>(); b && !b->isClearing()) {
      EXPECT_TRUE(b->cellBase() && b->cellBase()->block == b) << go->templateName();
    }
  });
}

TEST(BossAttack, AKindThisBuildCannotMakeIsNotThrownUntilItsPieceExists) {
  struct Case {
    const char* name;
    bool templateAdded, catalogueAdded;
    bool placed;
  };
  // The mushroom stands in for a kind still to come: it has no piece of its own.
  for (const Case& c : {Case{"neither", false, false, false}, Case{"catalogue only", false, true, false},
                        Case{"template only", true, false, false}, Case{"both", true, true, true}}) {
    SCOPED_TRACE(c.name);
    Game g;
    ASSERT_TRUE(g.Start(BossBoard()));
    ASSERT_GE(g.Settle(), 0);
    if (c.templateAdded) AddCellItemTemplate(*g.h, CellType::MUSHROOM, true);
    if (c.catalogueAdded) {
      ItemDatabaseModule e;
      e.isCellData = true;
      e.cellType = CellType::MUSHROOM;
      e.cellLevel = 3;
      e.isSolid = true;
      g.gc().itemDatabase.cellDict[CellType::MUSHROOM].Items = {e};
    }
    g.gc().listCellTypeForHatEffect = {CellType::MUSHROOM};
    Cell* target = g.cell(7, 6);
    BlockBase* aimedAt = target->block;
    BossOf(g)->ThrowCellItem(target, aimedAt);
    g.Step(90);
    const CellItemBase* item = target->cellItemBase;
    EXPECT_EQ(item != nullptr && item->CellType() == CellType::MUSHROOM, c.placed);
    if (c.placed) {
      EXPECT_EQ(item->CellLevel(), 3);  // the catalogue's level
      EXPECT_EQ(target->block, nullptr);
    } else {
      EXPECT_EQ(target->block, aimedAt);
      EXPECT_FALSE(aimedAt->isEffecting);  // left free, never stuck waiting for a piece
    }
  }
}

TEST(BossAttack, TheDeveloperKeyIsIgnoredWhileAnAttackRuns) {
  // The same game twice: the second press during the attack must not restart or double it.
  auto attackFrames = [](bool pressAgain) {
    Game g(3);
    EXPECT_TRUE(g.Start(BossBoard()));
    EXPECT_GE(g.Settle(), 0);
    BossBig* boss = BossOf(g);
    EXPECT_TRUE(boss->DevAttack());
    g.Step(30);
    if (pressAgain) {
      EXPECT_FALSE(boss->DevAttack());
      EXPECT_EQ(g.gc().TapLocksHeld(), 1) << "a second attack runs beside the first";
    }
    return 30 + AttackEnds(g, boss);
  };
  EXPECT_EQ(attackFrames(true), attackFrames(false));
}

// ---- Defeat ----

struct DefeatCase {
  int kind;
  const char* pose;
};

class BossDefeat : public ::testing::TestWithParam<DefeatCase> {};

TEST_P(BossDefeat, StaysInItsCellsAndCountsItsGoalATenthOfASecondLater) {
  const DefeatCase& c = GetParam();
  Game g;
  LevelSketch s = BossBoard(c.kind);
  s.targets[0] = "0_6_0_1_5";  // the goal's id is not the boss's kind: it is not checked
  ASSERT_TRUE(g.Start(s));
  ASSERT_GE(g.Settle(), 0);
  BossBig* boss = BossOf(g);
  Target* goal = g.gc().Targets()[0];
  EXPECT_TRUE(Played(g, "S_BOSS_APPEAR"));
  HitTo(boss, 0);
  EXPECT_EQ(ClipOf(boss), c.pose);
  EXPECT_TRUE(Played(g, "S_BOSS_DIE"));
  g.Step(5);
  EXPECT_EQ(goal->Amount(), 1);
  g.Step(2);
  EXPECT_EQ(goal->Amount(), 0);
  EXPECT_EQ(GameManager::state(), GameState::Win);
  for (auto [x, y] : {std::pair{3, 0}, {4, 0}, {3, 1}, {4, 1}}) {
    EXPECT_EQ(g.cell(x, y)->cellItemBase, boss);
    EXPECT_TRUE(g.cell(x, y)->isSolid);
  }
  // Later hits do nothing.
  boss->OnBeingAttack(boss->gameObject->position(), 1, false);
  boss->OnHitSpecialEffect(g.cell(2, 0));
  EXPECT_EQ(boss->CellLevel(), 0);
}

INSTANTIATE_TEST_SUITE_P(BigBoss, BossDefeat, ::testing::Values(DefeatCase{0, "defeat-pose-1"}, DefeatCase{1, "defeat-pose"}),
                         [](const auto& info) { return "Kind" + std::to_string(info.param.kind); });

TEST(BossDefeat, KindZeroSettlesIntoItsLyingPose) {
  Game g;
  ASSERT_TRUE(g.Start(BossBoard(0)));
  ASSERT_GE(g.Settle(), 0);
  BossBig* boss = BossOf(g);
  HitTo(boss, 0);
  g.Step(90);
  EXPECT_EQ(ClipOf(boss), "defeat-pose-2");
}

TEST(BossPool, AReusedBossIsTheTemplatesBossAgain) {
  Game g;
  ASSERT_TRUE(g.Start(BossBoard()));
  ASSERT_GE(g.Settle(), 0);
  BossBig* boss = BossOf(g);
  HitTo(boss, 0);
  boss->isEffecting = true;
  boss->attackCount = 0;
  boss->ReturnToPool();
  auto* again = dynamic_cast<BossBig*>(g.gc().CreateCellItem(g.cell(6, 6)->position(), CellType::BOSS));
  ASSERT_EQ(again, boss);
  EXPECT_EQ(again->CellType(), CellType::BOSS);
  EXPECT_EQ(again->CellLevel(), BossBig::kHitPoints);
  EXPECT_EQ(again->realTimeCellLevel, BossBig::kHitPoints);
  EXPECT_EQ(again->attackCount, BossBig::kAttacks);
  EXPECT_FALSE(again->isEffecting || again->isAttacking);
}

TEST(BossLastMove, TheLevelEndsOnlyOnceTheLastMovesProjectilesHaveLanded) {
  struct Case {
    int hp;  // before the last move, which launches 6
    GameState end;
  };
  for (const Case& c : {Case{4, GameState::Win}, Case{6, GameState::Win}, Case{10, GameState::MoreMove}}) {
    SCOPED_TRACE(c.hp);
    Game g;
    LevelSketch s = BossBoard().Put({{2, 0, "0"}, {2, 1, "0"}, {1, 1, "0"}});
    s.moves = 1;
    ASSERT_TRUE(g.Start(s));
    ASSERT_GE(g.Settle(), 0);
    BossBig* boss = BossOf(g);
    boss->attackCount = 0;  // its attacks are behind it
    HitTo(boss, c.hp);
    g.Step(40);
    ASSERT_TRUE(g.h->AcceptsTaps());
    g.Tap(2, 0);
    g.Step(60 * 4);
    EXPECT_EQ(GameManager::state(), c.end) << GameStateName(GameManager::state());
    EXPECT_EQ(g.gc().bossAttacksInFlight, 0);
  }
}

// ---- Taps during and after an attack ----

struct TapsCase {
  const char* name;
  std::function<void(Game&, BossBig*)> during;  // runs once the attack has begun
  bool tapsBack;
};

class BossTaps : public ::testing::TestWithParam<TapsCase> {};

TEST_P(BossTaps, TheAttackGivesItsLockBackHoweverItEndsAndTapsReturnOnlyToALevelInPlay) {
  const TapsCase& c = GetParam();
  Game g;
  LevelSketch s = BossBoard();
  s.targets[1] = kManyBlueBlocks;
  ASSERT_TRUE(g.Start(s));
  ASSERT_GE(g.Settle(), 0);
  BossBig* boss = BossOf(g);
  ASSERT_TRUE(boss->DevAttack());
  EXPECT_FALSE(g.gc().canClick());
  const eng::Ref<CellItemBase> alive(boss);  // a won level empties the pool
  c.during(g, boss);
  g.Step(60 * 8);  // longer than any attack, its bounded wait included
  if (alive.Get()) {
    EXPECT_FALSE(boss->isAttacking);
  }
  EXPECT_EQ(g.gc().TapLocksHeld(), 0) << "the attack kept its lock on taps";
  EXPECT_EQ(g.gc().canClick(), c.tapsBack);
}

INSTANTIATE_TEST_SUITE_P(
    BigBoss, BossTaps,
    ::testing::Values(
        TapsCase{"AttackRunsToItsEnd", [](Game&, BossBig*) {}, true},
        // A block that never stops effecting: the wait gives up after its 16 looks.
        TapsCase{"BoardNeverComesToRest", [](Game& g, BossBig*) { g.block(8, 8)->isEffecting = true; }, true},
        TapsCase{"DefeatedWhileTheAttackWaits",
                 [](Game& g, BossBig* boss) {
                   g.block(8, 8)->isEffecting = true;  // keeps the attack waiting
                   g.Step(10);
                   HitTo(boss, 0);
                 },
                 true},
        TapsCase{"BossGoesBackToThePoolMidAttack",
                 [](Game& g, BossBig* boss) {
                   g.Step(20);
                   boss->ReturnToPool();
                 },
                 true},
        TapsCase{"LevelWonDuringTheAttack",
                 [](Game& g, BossBig*) {
                   for (Target* t : g.gc().Targets()) {
                     t->realTimeAmount = 0;
                     t->SetAmount(0);
                   }
                 },
                 false},
        TapsCase{"LevelLostDuringTheAttack", [](Game& g, BossBig*) { g.gc().ForceLose(); }, false}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace

