// What the board does around the level's play state: hints only in play, the shared pool clear,
// goal icons without a catalogue entry, and the top bar kept inside the view.
#include <cmath>
#include <tuple>

#include "BoardTestUtil.h"
#include "board/PlayScene.h"
#include "engine/Draw.h"
#include "engine/Pool.h"

using namespace boardtest;

namespace {

// A full board of three colours where no two neighbours match, except one group of three in the
// bottom left corner: (0,0), (1,0) and (1,1).
LevelSketch PairsLevel() {
  LevelSketch sketch;
  for (int x = 0; x < 9; ++x)
    for (int y = 0; y < 9; ++y) sketch.Block(x, y, BlockType::NORMAL, x == 1 && y == 0 ? 0 : (x + 2 * y) % 3);
  return sketch;
}

struct HintCase {
  const char* name;
  GameState state;
  bool scheduled;  // a hint is still waited for after the settle
  bool shownLater;  // the hint shows once the state turns to Playing
};

class HintState : public ::testing::TestWithParam<HintCase> {};

TEST_P(HintState, HintsOnlyInPlay) {
  const HintCase& c = GetParam();
  Game g;
  ASSERT_TRUE(g.Start(PairsLevel()));
  ASSERT_GE(g.Settle(), 0);
  GameplayControl& gc = g.gc();
  gc.StopHint();
  GameManager::state() = c.state;
  gc.OnAllBlockMoveCompleted();  // a settle schedules the hint
  g.Step(60 * 4);                // past the 3 s delay
  EXPECT_FALSE(gc.haveBlockHint) << "no hint is shown outside play";
  EXPECT_EQ(gc.IsInvoking("Hint"), c.scheduled);
  GameManager::state() = GameState::Playing;
  g.Step(60 * 4);
  EXPECT_EQ(gc.haveBlockHint, c.shownLater);
}

INSTANTIATE_TEST_SUITE_P(
    States, HintState,
    ::testing::Values(HintCase{"GoalBoard", GameState::ShowingMission, true, true},
                      HintCase{"Tutorial", GameState::Tutorial, true, true},
                      HintCase{"Paused", GameState::Pause, true, true},
                      HintCase{"Won", GameState::Win, false, false},
                      HintCase{"Lost", GameState::Lose, false, false},
                      HintCase{"ContinueOfferTaken", GameState::MoreMove, false, true},
                      HintCase{"BackOnTheMap", GameState::Map, false, false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Hint, APlayingBoardHintsItsLargestGroupAndRepeats) {
  Game g;
  ASSERT_TRUE(g.Start(PairsLevel()));
  ASSERT_GE(g.Settle(), 0);
  g.Step(60 * 4);
  ASSERT_TRUE(g.gc().haveBlockHint);
  EXPECT_EQ(g.gc().listBlockHint.size(), 3u);
  EXPECT_TRUE(g.gc().IsInvoking("Hint"));
}

TEST(BoardPoolClear, LetsGoOfEveryBlockBeforeThePoolTakesThemBack) {
  Game g;
  ASSERT_TRUE(g.Start(PairsLevel()));
  ASSERT_GE(g.Settle(), 0);
  g.Step(60 * 4);
  GameplayControl& gc = g.gc();
  ASSERT_TRUE(gc.haveBlockHint);
  ASSERT_NE(g.block(0, 0), nullptr);
  gc.OnAllBlockMoveCompleted();  // a match check and a hint pending
  GameplayControl::ClearPool(g.h->world());
  EXPECT_EQ(g.h->world().pool().SpawnedCount(), 0);
  for (Cell* c : gc.listAllCells) {
    EXPECT_EQ(c->block, nullptr) << c->x << "," << c->y;
    EXPECT_EQ(c->cellItemBase, nullptr);
    EXPECT_TRUE(c->listBlockMatch.empty());
  }
  EXPECT_TRUE(gc.listBlockHint.empty());
  EXPECT_FALSE(gc.haveBlockHint);
  EXPECT_FALSE(gc.IsInvoking("Hint"));
  EXPECT_EQ(gc.blockClick, nullptr);
  // Nothing of the board acts on the emptied grid afterwards (no refill, hint or shuffle).
  g.Step(60 * 6);
  EXPECT_EQ(g.h->world().pool().SpawnedCount(), 0);
  EXPECT_FALSE(gc.haveBlockHint);
  // A stop of the hint after the clear touches nothing (ASan catches a freed block).
  gc.StopHint();
}

TEST(GoalIcon, AGoalWithoutACatalogueIconShowsNothingRatherThanASquare) {
  Game g;
  ASSERT_TRUE(g.Start(PairsLevel()));
  Target* t = g.gc().Targets()[0];
  eng::GameObject* icon = t->gameObject->Find("icon");
  ASSERT_NE(icon, nullptr);
  auto drawnAtIcon = [&](std::string* sprite) {
    std::vector<eng::DrawItem> items;
    eng::CollectDrawList(g.h->world(), items);
    const eng::Vec3 p = icon->position();
    int n = 0;
    for (const eng::DrawItem& d : items)
      if (!d.screenSpace && std::abs(d.position.x - p.x) < 1e-4f && std::abs(d.position.y - p.y) < 1e-4f &&
          (d.kind == eng::DrawKind::Sprite || d.kind == eng::DrawKind::Rect)) {
        ++n;
        if (sprite) *sprite = d.kind == eng::DrawKind::Rect ? "<plain square>" : d.sprite;
      }
    return n;
  };
  t->gameObject->SetActive(true);
  t->Clear();
  t->InitTargets(true, CellType::NORMAL, BlockType::NORMAL, 2, 3);
  std::string shown;
  ASSERT_EQ(drawnAtIcon(&shown), 1);
  EXPECT_EQ(shown, "block_pink");
  // A cell-item goal the catalogue has no entry for (and a block colour it lacks).
  for (auto [isBlock, cell, block, id] : {std::tuple{false, CellType::MUSHROOM, BlockType::NOONE, 0},
                                          std::tuple{true, CellType::NORMAL, BlockType::NORMAL, 40}}) {
    t->Clear();
    t->InitTargets(isBlock, cell, block, id, 3);
    shown.clear();
    EXPECT_EQ(drawnAtIcon(&shown), 0) << "drawn: " << shown;
  }
  // A known goal afterwards shows its icon again.
  t->Clear();
  t->InitTargets(true, CellType::NORMAL, BlockType::NORMAL, 0, 3);
  ASSERT_EQ(drawnAtIcon(&shown), 1);
  EXPECT_EQ(shown, "block_blue");
}

struct BarCase {
  const char* name;
  LevelSketch sketch;
};

class TopBar : public ::testing::TestWithParam<BarCase> {};

// The side columns sit inside the view, against its edges, whatever camera size the board needs.
TEST_P(TopBar, SideColumnsStayInsideTheView) {
  Game g;
  ASSERT_TRUE(g.Start(GetParam().sketch));
  g.Step(2);
  eng::World& w = g.h->world();
  const float half = w.camera.orthographicSize * eng::kLogicalWidth / eng::kLogicalHeight;
  int seen = 0;
  for (const char* name : {"Moves", "MoveCount", "Score", "ScoreValue"}) {
    eng::GameObject* go = w.Find(std::string("GamePlay/") + name);
    ASSERT_NE(go, nullptr) << name;
    auto* t = go->GetComponent<eng::TextRenderer>();
    ASSERT_NE(t, nullptr);
    const float x = go->position().x;
    const bool left = name[0] == 'M';
    EXPECT_EQ(t->align, left ? eng::TextAlign::Left : eng::TextAlign::Right) << name;
    // The text grows away from the edge it is anchored at, with a margin to that edge.
    if (left) {
      EXPECT_GE(x, -half + 0.2f) << name << " at camera size " << w.camera.orthographicSize;
      EXPECT_LE(x, -half + 0.5f) << name;
    } else {
      EXPECT_LE(x, half - 0.2f) << name << " at camera size " << w.camera.orthographicSize;
      EXPECT_GE(x, half - 0.5f) << name;
    }
    ++seen;
  }
  EXPECT_EQ(seen, 4);
  // The mascot stands in the view's bottom left corner, above the banner band (100 px), at the
  // same size on screen whatever the camera size.
  eng::GameObject* mascot = w.Find("GamePlay/Character");
  ASSERT_NE(mascot, nullptr);
  const eng::Vec3 m = mascot->position();
  const eng::Vec2 onScreen = w.camera.WorldToScreen(eng::Vec2(m.x, m.y));
  EXPECT_GT(onScreen.y, 180) << "camera size " << w.camera.orthographicSize;
  EXPECT_GT(onScreen.x, 60);
  EXPECT_LT(onScreen.x, eng::kLogicalWidth / 2);
  EXPECT_NEAR(mascot->localScale.x * 10 / w.camera.orthographicSize, 1, 1e-3f) << "the same size on screen";
}

INSTANTIATE_TEST_SUITE_P(
    Boards, TopBar,
    ::testing::Values(BarCase{"NineWide", LevelSketch()},
                      BarCase{"SevenWide",
                              LevelSketch({"#.......#", "#.......#", "#.......#", "#.......#", "#.......#",
                                           "#.......#", "#.......#", "#.......#", "#.......#"})},
                      BarCase{"FiveWide",
                              LevelSketch({"##.....##", "##.....##", "##.....##", "##.....##", "##.....##",
                                           "##.....##", "##.....##", "##.....##", "##.....##"})}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace

namespace {

// Three colours laid so that no two neighbours match: not a single move.
LevelSketch NoMoveLevel() {
  LevelSketch sketch;
  for (int x = 0; x < 9; ++x)
    for (int y = 0; y < 9; ++y) sketch.Block(x, y, BlockType::NORMAL, (x + 2 * y) % 3);
  return sketch;
}

TEST(StartShuffle, ABoardWithoutAMoveIsShuffledOncePlayBeginsWithoutATap) {
  for (bool goalBoardFirst : {false, true}) {
    SCOPED_TRACE(goalBoardFirst ? "goal board shown first" : "played at once");
    Game g;
    ASSERT_TRUE(g.Start(NoMoveLevel()));
    GameplayControl& gc = g.gc();
    if (goalBoardFirst) {
      GameManager::state() = GameState::ShowingMission;
      g.Step(60 * 5);
      EXPECT_EQ(gc.shuffleBoardCount, 0) << "no shuffle before play begins";
      GameManager::state() = GameState::Playing;
    }
    g.Step(60 * 4);
    EXPECT_EQ(gc.shuffleBoardCount, 1);
    EXPECT_EQ(GameManager::state(), GameState::Playing);
  }
}

}  // namespace

#include "GoalTestUtil.h"

namespace {

// Pairs everywhere; the last move taps the pair of colour 5 in the bottom left corner.
LevelSketch LastMoveLevel() {
  LevelSketch sketch;
  for (int x = 0; x < 9; ++x)
    for (int y = 0; y < 9; ++y) sketch.Block(x, y, BlockType::NORMAL, y == 0 && x < 2 ? 5 : (x / 2 + y) % 3);
  sketch.moves = 1;
  sketch.targets = {"1_1_1_30_4", "1_0_0_0_0", "1_0_0_0_0", "1_0_0_0_0"};  // out of reach
  return sketch;
}

TEST(Hint, TheHintComesBackWhenTheContinueOfferIsTaken) {
  goaltest::GoalGame game;
  ASSERT_TRUE(game.g.Start(LastMoveLevel()));
  GameplayControl& gc = game.gc();
  ASSERT_GE(game.g.Settle(), 0);
  game.g.Tap(0, 0);
  ASSERT_TRUE(game.StepUntil([&] { return game.popups->Count(PopupName::POPUP_CONTINUE) == 1; }, 60 * 10));
  ASSERT_EQ(GameManager::state(), GameState::MoreMove);
  game.g.Step(60 * 4);
  EXPECT_FALSE(gc.haveBlockHint) << "no hint under the offer";
  // The offer is taken and the player waits.
  gc.SetMoveCount(8);
  GameManager::state() = GameState::Playing;
  ASSERT_TRUE(game.StepUntil([&] { return gc.haveBlockHint; }, 60 * 5)) << "the idle player gets a hint again";
}

}  // namespace
