// The looks of the skills: trails that run to the ends of the row, rings that grow and fade, beams
// that grow to their target, and that each returns to the pool on its own.
#include <gtest/gtest.h>

#include "blocks/Laser.h"
#include "engine/Pool.h"
#include "engine/World.h"
#include "SpecialsBoard.h"

using namespace specials;

namespace {

// Each head is sampled along its own line. From a start at 0.5, head0 must pass 1.5 and head1 must
// drop below -0.5 within 0.3 s, so each has moved more than one unit. At 0.5 s both stand at the
// ends, and at 0.8 s the effect is back in the pool.
TEST(SkillLooks, RocketTrailsRunToBothEndsOfTheLineThenGoBackToThePool) {
  for (const char* name : {"RowRocketEffect", "ColumnRocketEffect"}) {
    Board board(SpecialsLevel());
    ASSERT_TRUE(board.ok);
    eng::World& w = board.harness->world();
    eng::GameObject* fx = w.pool().Spawn(name, eng::Vec3(0.5f, 0.5f, 0), board.gc().board);
    ASSERT_NE(fx, nullptr) << name;
    eng::GameObject* head0 = fx->Find("head0");
    eng::GameObject* head1 = fx->Find("head1");
    ASSERT_NE(head0, nullptr);
    ASSERT_NE(head1, nullptr);
    board.StepSeconds(0.3);
    const bool vertical = std::string(name) == "ColumnRocketEffect";
    const float a0 = vertical ? head0->position().y : head0->position().x;
    const float a1 = vertical ? head1->position().y : head1->position().x;
    EXPECT_GT(a0, 1.5f) << name;
    EXPECT_LT(a1, -0.5f) << name;
    board.StepSeconds(0.2);
    const float e0 = vertical ? head0->position().y : head0->position().x;
    // Opposite corner cells give the ends for both directions: their x bounds a row and their y a
    // column, so one pair of positions serves both effects.
    const eng::Vec3 first = board.cell(0, 0)->position(), last = board.cell(8, 8)->position();
    const float lo = vertical ? first.y : first.x, hi = vertical ? last.y : last.x;
    EXPECT_NEAR(e0, hi + 0.7f, 0.05f) << name << ": just past the board's edge";
    const float e1 = vertical ? head1->position().y : head1->position().x;
    EXPECT_NEAR(e1, lo - 0.7f, 0.05f) << name;
    board.StepSeconds(0.3);
    EXPECT_FALSE(fx->isSpawned()) << name;
  }
}

// The ring's x scale stands for its reach: within 0.6 of 3 for the bomb and of 7 for the big one.
// Both are read 0.6 s in, when the ring must be nearly full size and nearly transparent, and both
// must be gone at 1.3 s.
TEST(SkillLooks, BlastRingsGrowToTheBlastsEdgeAndFade) {
  for (auto [name, reach] : {std::pair{"BombEffect", 3.f}, std::pair{"BombBigEffect", 7.f}}) {
    Board board(SpecialsLevel());
    ASSERT_TRUE(board.ok);
    eng::World& w = board.harness->world();
    eng::GameObject* fx = w.pool().Spawn(name, eng::Vec3(0, 0, 0), board.gc().board);
    ASSERT_NE(fx, nullptr) << name;
    eng::GameObject* ring = fx->Find("ring0");
    ASSERT_NE(ring, nullptr);
    board.StepSeconds(0.6);
    EXPECT_NEAR(ring->localScale.x, reach, 0.6f) << name;
    EXPECT_LT(ring->GetComponent<eng::SpriteRenderer>()->color.a, 0.2f) << name;
    board.StepSeconds(0.7);
    EXPECT_FALSE(fx->isSpawned()) << name;
  }
}

TEST(SkillLooks, ALaserGrowsToItsTargetAndLeavesAfterItsLife) {
  Board board(SpecialsLevel());
  ASSERT_TRUE(board.ok);
  BlockBase* b = board.block(0, 0);
  const eng::Vec3 from = board.cell(0, 0)->position(), to = board.cell(6, 6)->position();
  // The last two arguments are the growing time and the whole life in seconds. The samples below
  // fall at 0.1 s (on the way), 0.25 s (arrived) and 0.65 s (despawned).
  b->CreateLaser(from, to, 0.2f, 0.6f);
  Laser* laser = nullptr;
  // The laser is looked up among the spawned objects. The lambda keeps the last match, which is
  // enough because this test creates just one.
  board.harness->world().pool().ForEachSpawned([&](eng::GameObject* go) {
    if (auto* l = go->GetComponent<Laser>()) laser = l;
  });
  ASSERT_NE(laser, nullptr);
  EXPECT_EQ(laser->EndPoint(), from);
  board.StepSeconds(0.1);
  // Halfway through the growing time only the bounds are checked, so the test does not tie the
  // growth to a particular curve.
  const float half = eng::Distance(laser->EndPoint(), from);
  EXPECT_GT(half, 0.5f);
  EXPECT_LT(half, eng::Distance(to, from));
  board.StepSeconds(0.15);
  EXPECT_LT(eng::Distance(laser->EndPoint(), to), 1e-3f);
  ASSERT_NE(laser->endDot, nullptr);
  EXPECT_LT(eng::Distance(laser->endDot->position(), to), 1e-3f);
  // The line's points are local to the laser's object, so the end is turned into a world position
  // before it is compared with the target.
  EXPECT_LT(eng::Distance(laser->gameObject->TransformPoint(laser->lineRender->points[1]), to), 1e-3f);
  board.StepSeconds(0.4);
  EXPECT_FALSE(laser->gameObject->isSpawned());
}

}  // namespace

namespace {

// Template names are compared whole, so "BombEffect" does not count a "BombBigEffect". The
// comparison adds 0 or 1.
int Spawned(Board& board, const std::string& templ) {
  int n = 0;
  board.harness->world().pool().ForEachSpawned([&](eng::GameObject* go) { n += go->templateName() == templ; });
  return n;
}

struct LookCase {
  const char* name;
  // The first entry is the cell that gets tapped, so the order matters and the list must not be
  // empty.
  std::vector<CellToken> puts;
  float at;  // seconds after the tap
  // A count of 0 is a real check: it asserts that the effect does not appear.
  std::vector<std::pair<const char*, int>> effects;
};

void PrintTo(const LookCase& c, std::ostream* os) { *os << c.name; }

class SkillLook : public ::testing::TestWithParam<LookCase> {};

TEST_P(SkillLook, EachSkillShowsItsEffects) {
  const LookCase& c = GetParam();
  Board board(SpecialsLevel(c.puts));
  ASSERT_TRUE(board.ok);
  board.Tap(c.puts[0].x, c.puts[0].y);
  // The effects are counted at this one moment, so the time must fall after they spawn and before
  // they return to the pool. Rockets, for example, are gone within 0.8 s of spawning.
  board.StepSeconds(c.at);
  for (auto [templ, count] : c.effects) EXPECT_EQ(Spawned(board, templ), count) << templ;
}

// The pairs show that a combination replaces the single looks: two "V" blocks give one row and one
// column rocket, and "V" with "X" gives three of each. In RainbowLasers the three "4" blocks on
// the board account for the three lasers.
INSTANTIATE_TEST_SUITE_P(
    Specials, SkillLook,
    ::testing::Values(
        LookCase{"Row", {{4, 4, "H"}}, 0.55f, {{"RowRocketEffect", 1}, {"ColumnRocketEffect", 0}}},
        LookCase{"Column", {{4, 4, "V"}}, 0.55f, {{"ColumnRocketEffect", 1}, {"RowRocketEffect", 0}}},
        LookCase{"Cross", {{4, 4, "V"}, {4, 5, "V"}}, 0.55f, {{"RowRocketEffect", 1}, {"ColumnRocketEffect", 1}}},
        LookCase{"ThickCross", {{4, 4, "V"}, {4, 5, "X"}}, 0.55f, {{"RowRocketEffect", 3}, {"ColumnRocketEffect", 3}}},
        LookCase{"Bomb", {{4, 4, "X"}}, 0.15f, {{"BombEffect", 1}}},
        LookCase{"BigBomb", {{4, 4, "X"}, {4, 5, "X"}}, 1.55f, {{"BombBigEffect", 1}}},
        LookCase{"RainbowLasers", {{4, 4, "W4"}, {0, 0, "4"}, {8, 8, "4"}, {2, 6, "4"}}, 0.7f, {{"Laser", 3}}},
        LookCase{"TwoRainbows", {{4, 4, "W4"}, {4, 5, "W4"}}, 0.55f, {{"RainbowRainbowEffect", 1}}}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
