// The continue offer, headless in the whole game scene with the scripted stand-in networks.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>

#include "GameHarness.h"
#include "services/Ads.h"
#include "services/Analytics.h"
#include "services/LocalAdNetworks.h"
#include "services/ServiceHub.h"
#include "ui/PopupContinue.h"
#include "board/Cell.h"
#include "engine/Pool.h"
#include "obstacles/BombTime.h"

namespace {

// Runs the game scene step by step through a harness, forces a loss, and checks where the continue
// offer leads: to the lose popup, or back into play after a rewarded video. Each test builds its
// own ContinueGame, whose popup pointer stays null until LoseOnce() succeeds, so that call comes
// before any use of it. Ad outcomes are set through the scripts of the two local networks, and
// results are read from the game state, the open popups, the move count and the recorded analytics
// events. The later tests put time bombs on the board and play real moves, waiting before each one
// until the board takes taps.
struct ContinueGame {
  GameHarness g;
  LocalFirstNetwork* first = nullptr;
  LocalSecondNetwork* second = nullptr;
  PopupContinue* popup = nullptr;

  explicit ContinueGame(eng::WorldOptions options = {}) : g(std::move(options)) {
    auto* ads = ServiceHub::Get<Ads>();
    // The hub is asked only in the constructor body, after the harness member has been built. Both
    // pointers are borrowed, and a cast gives null if the service holds another kind of network.
    first = dynamic_cast<LocalFirstNetwork*>(ads->firstNetwork());
    second = dynamic_cast<LocalSecondNetwork*>(ads->secondNetwork());
  }

  // Plays level 1 until its first loss opens the offer.
  bool LoseOnce(int movesLeft = 0) {
    // Failures are returned, not asserted, because ASSERT macros need a void function; callers
    // wrap the call in ASSERT_TRUE so that the test stops there.
    if (!g.ReachLevelPopup() || !g.StartLevel()) return false;
    // Set before the loss, because the moves left decide what the reward and the fail event look
    // like.
    g.scene.gameplay->SetMoveCount(movesLeft);
    g.scene.gameplay->ForceLose();
    if (!g.StepUntil([&] { return PopupManager::IsOpen(PopupName::POPUP_CONTINUE); }, 5)) return false;
    popup = dynamic_cast<PopupContinue*>(g.Popup(PopupName::POPUP_CONTINUE)->GetComponent<PopupContinue>());
    return popup != nullptr;
  }
  bool Watch() { return g.Click(PopupName::POPUP_CONTINUE, "Board/bMoreMove"); }
  std::vector<AnalyticsEvent> events() {
    // The cast is unchecked, so the transport has to be a JsonLinesAnalytics. The list is returned
    // by value: a snapshot that later events do not reach.
    return static_cast<JsonLinesAnalytics*>(ServiceHub::Get<Analytics>()->transport())->events;
  }
  int Count(const std::string& name) {
    int n = 0;
    // The comparison adds 1 for a match and 0 otherwise.
    for (auto& e : events()) n += e.name == name;
    return n;
  }
};

eng::WorldOptions WithConfig(const std::filesystem::path& dir, const std::string& doc) {
  // Starts from an empty directory, so files left by an earlier run cannot influence the game.
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir);
  // The temporary stream closes at the end of this statement, so the document is on disk before a
  // world is built on the directory.
  std::ofstream(dir / "remote_config.json") << doc;
  eng::WorldOptions o;
  o.dataDir = dir;
  return o;
}

}  // namespace

TEST(PopupContinue, CountsDownFiveStepsAndClosesToTheLosePopup) {
  ContinueGame c;
  ASSERT_TRUE(c.LoseOnce());
  EXPECT_EQ(GameManager::state(), GameState::MoreMove);
  EXPECT_EQ(c.popup->CountDown(), 5);
  EXPECT_EQ(c.popup->tCountDown->text, "5");
  const double opened = c.g.world.time();
  // 5 at once, then 4 after 1 s, then every 1.2 s down to 0, closing 1.2 s after 0.
  const std::pair<double, int> samples[] = {{0.9, 5}, {1.1, 4}, {2.1, 4}, {2.3, 3}, {3.5, 2},
                                            {4.7, 1}, {5.9, 0}, {6.9, 0}};
  // The number changes at about 1.0, 2.2, 3.4, 4.6 and 5.8 s. The samples sit beside those
  // moments: 2.1 s still shows 4 and 2.3 s already shows 3. Times count from the opening, so the
  // small overshoot of one wait does not add up over the next.
  for (const auto& sample : samples) {
    const double at = sample.first;
    const int shown = sample.second;
    ASSERT_TRUE(c.g.StepUntil([&] { return c.g.world.time() - opened >= at; }, 10));
    EXPECT_EQ(c.popup->CountDown(), shown) << "at " << at;
  }
  // At 6.9 s the number has been 0 for over a second, yet the offer can still be taken; it ends at
  // about 7.0 s.
  EXPECT_TRUE(c.popup->offerOpen());
  ASSERT_TRUE(c.g.StepUntil([&] { return PopupManager::IsOpen(PopupName::POPUP_LOSE); }, 1));
  EXPECT_NEAR(c.g.world.time() - opened, 7.0, 0.25);  // "some 7 s": a frame or two per step
  EXPECT_EQ(GameManager::state(), GameState::Lose);
  EXPECT_EQ(c.Count("Level_Fail"), 0);  // not on this path
}

TEST(PopupContinue, OutOfMovesTheRewardGivesExactlyEightMoves) {
  ContinueGame c;
  ASSERT_TRUE(c.LoseOnce(0));
  ASSERT_TRUE(c.g.StepUntil([&] { return c.popup->CountDown() == 3; }, 5));
  ASSERT_TRUE(c.Watch());
  // The game's time stands still while the video is on screen: the countdown waits.
  for (int i = 0; i < 60; ++i) c.g.world.Step();
  EXPECT_EQ(c.popup->CountDown(), 3);
  ASSERT_TRUE(c.g.StepUntil([&] { return GameManager::state() == GameState::Playing; }, 10));
  // The level was lost with 0 moves, so the count afterwards is the reward alone.
  EXPECT_EQ(c.g.scene.gameplay->MoveCount(), PopupContinue::kExtraMoves);
  EXPECT_FALSE(c.popup->offerOpen());
  // The offer ends with the reward, but the popup may stay in the open list a little longer, hence
  // the separate wait.
  ASSERT_TRUE(c.g.StepUntil([&] { return !PopupManager::IsOpen(PopupName::POPUP_CONTINUE); }, 1));
  EXPECT_EQ(c.Count("More_Move"), 1);
  EXPECT_EQ(c.events().back().parameters, (std::vector<AnalyticsParam>{{"Level", std::int64_t{1}}}));
  // The countdown is over: nothing closes the level later.
  c.g.world.StepSeconds(8);
  // At 3 the countdown had about 4.8 s left (7.0 - 2.2), so 8 s would have exposed a countdown
  // that was still running.
  EXPECT_EQ(GameManager::state(), GameState::Playing);
  EXPECT_FALSE(PopupManager::IsOpen(PopupName::POPUP_LOSE));
}

TEST(PopupContinue, ARewardAfterTheCountdownClosedTheOfferIsRefused) {
  // The process id keeps test processes that run at the same time out of each other's directory.
  const auto dir = std::filesystem::temp_directory_path() / ("burstwood-continue-" + std::to_string(::getpid()));
  {
    // The first network pays 1 s of real time after its video closed.
    ContinueGame c(WithConfig(dir, R"({"video_network": "orlomob"})"));
    ASSERT_TRUE(c.LoseOnce(0));
    ASSERT_TRUE(c.g.StepUntil([&] { return c.popup->CountDown() == 0; }, 8));
    c.g.world.StepSeconds(0.5);  // 0.7 s before the offer closes by itself
    // About 0.7 s of countdown remain once the video has closed, and the reward takes 1 s, so the
    // offer ends some 0.3 s before the reward comes.
    ASSERT_TRUE(c.Watch());
    ASSERT_TRUE(c.g.StepUntil([&] { return PopupManager::IsOpen(PopupName::POPUP_LOSE); }, 10));
    // Leaves time for the late reward to arrive; without this wait the checks below could pass
    // merely because it was still on its way.
    c.g.world.StepSeconds(3);
    EXPECT_EQ(c.first->videoScript.shows, 1);
    EXPECT_EQ(c.g.scene.gameplay->MoveCount(), 0);
    EXPECT_EQ(GameManager::state(), GameState::Lose);
    EXPECT_EQ(c.Count("More_Move"), 0);
    EXPECT_TRUE(PopupManager::IsOpen(PopupName::POPUP_LOSE));
  }
  // Runs after the inner scope has destroyed the game, so the directory is not removed while the
  // game still uses it.
  std::filesystem::remove_all(dir);
}

TEST(PopupContinue, WithoutAVideoTheButtonChangesNothing) {
  ContinueGame c;
  // Affects loads from here on; a video that is already loaded has to be shown to get rid of it,
  // which the two shows below do.
  c.first->videoScript.defaultFill = false;
  c.second->script.defaultFill = false;
  // Use up what was loaded at start so neither network has a video.
  ASSERT_TRUE(c.LoseOnce(0));
  // The videos are closed without a reward.
  c.first->videoScript.defaultOutcome = AdOutcome::Close_NoReward;
  c.second->script.defaultOutcome = AdOutcome::Close_NoReward;
  ServiceHub::Get<Ads>()->ShowReadyVideoAds("Test", [] {});
  c.g.world.StepSeconds(0.1);
  ASSERT_TRUE(c.g.StepUntil([&] { return !ServiceHub::Get<Ads>()->isShowingAd(); }, 5));
  ServiceHub::Get<Ads>()->ShowReadyVideoAds("Test", [] {});
  ASSERT_TRUE(c.g.StepUntil([&] { return !ServiceHub::Get<Ads>()->isShowingAd(); }, 5));
  ASSERT_FALSE(ServiceHub::Get<Ads>()->rewardBasedVideo->IsLoaded());
  // The two shows must not have used up the countdown, or the press below would test a closed
  // offer.
  ASSERT_TRUE(c.popup->offerOpen());
  // The shows above already count, so the press is measured against this sum and not against 0.
  const int shown = c.first->videoScript.shows + c.second->script.shows;
  ASSERT_TRUE(c.Watch());
  c.g.world.StepSeconds(1);
  EXPECT_EQ(c.first->videoScript.shows + c.second->script.shows, shown);
  EXPECT_EQ(c.g.scene.gameplay->MoveCount(), 0);
  ASSERT_TRUE(c.g.StepUntil([&] { return PopupManager::IsOpen(PopupName::POPUP_LOSE); }, 10));
  EXPECT_EQ(GameManager::state(), GameState::Lose);
}

TEST(PopupContinue, GivingUpShowsTheInterstitialFirstWhenOneIsAllowed) {
  // One level on each side of the limit at 5. Each pass builds a new game, so the show counts
  // start again at 0.
  for (int level : {1, 6}) {
    ContinueGame c;
    ASSERT_TRUE(c.LoseOnce(0));
    // Changed only after the loss, since LoseOnce() plays level 1; from here the number matters
    // for the interstitial rule.
    GameManager::SetCurrentLevel(level);  // interstitials from level 5 on
    ASSERT_TRUE(c.g.Click(PopupName::POPUP_CONTINUE, "Board/bClose"));
    EXPECT_EQ(GameManager::state(), GameState::Lose);
    c.g.world.StepSeconds(0.5);
    auto* ads = ServiceHub::Get<Ads>();
    if (level < 5) {
      EXPECT_TRUE(PopupManager::IsOpen(PopupName::POPUP_LOSE));
      EXPECT_EQ(c.first->interstitialScript.shows, 0);
    } else {
      EXPECT_TRUE(ads->isShowingAd());
      // The lose popup waits for the interstitial to end and must not open underneath it.
      EXPECT_FALSE(PopupManager::IsOpen(PopupName::POPUP_LOSE));
      ASSERT_TRUE(c.g.StepUntil([&] { return PopupManager::IsOpen(PopupName::POPUP_LOSE); }, 5));
      EXPECT_EQ(c.first->interstitialScript.shows, 1);
    }
    // A second press is no second close.
    c.g.Click(PopupName::POPUP_CONTINUE, "Board/bClose");
    c.g.world.StepSeconds(5);
    // The result of the second click is ignored on purpose, as the button may be gone by then.
    // What counts is that no further interstitial follows.
    EXPECT_EQ(c.first->interstitialScript.shows, level < 5 ? 0 : 1);
  }
}

// The analytics events of a won and of a lost level, as the board and the popups send them.
TEST(PopupContinue, AnalyticsOfAWonAndALostLevel) {
  {
    ContinueGame c;
    ASSERT_TRUE(c.g.ReachLevelPopup());
    ASSERT_TRUE(c.g.StartLevel());
    // Read before the goals are completed. No move is played, so Move_Remain must equal this full
    // count.
    const int moves = c.g.scene.gameplay->MoveCount();
    c.g.CompleteGoals();
    ASSERT_TRUE(c.g.StepUntil([&] { return c.Count("Level_Complete") == 1; }, 20));
    // Kept in a local because events() returns a copy: the reference taken below would dangle if
    // it pointed into a temporary.
    auto events = c.events();
    ASSERT_GE(events.size(), 2u);
    EXPECT_EQ(events.front().name, "Level_Start");
    EXPECT_EQ(events.front().parameters, (std::vector<AnalyticsParam>{{"Level", std::int64_t{1}}}));
    const AnalyticsEvent& done = events.back();
    EXPECT_EQ(done.name, "Level_Complete");
    ASSERT_EQ(done.parameters.size(), 2u);
    EXPECT_EQ(done.parameters[0].name, "Move_Remain");
    // Both sides are variants, so the number must be stored as an integer; the same digits as text
    // would not match.
    EXPECT_EQ(done.parameters[0].value, (std::variant<std::int64_t, std::string>(std::int64_t{moves})));
    EXPECT_EQ(done.parameters[1], (AnalyticsParam{"Level", std::int64_t{1}}));
    EXPECT_EQ(c.Count("Level_Fail"), 0);
  }
  {
    ContinueGame c;
    ASSERT_TRUE(c.LoseOnce(0));
    ASSERT_TRUE(c.Watch());
    ASSERT_TRUE(c.g.StepUntil([&] { return GameManager::state() == GameState::Playing; }, 10));
    EXPECT_EQ(c.Count("More_Move"), 1);
    EXPECT_EQ(c.Count("Level_Fail"), 0);  // the offer was taken
    // Takes back the moves from the reward, so that the second loss is reported as Out_Of_Move.
    c.g.scene.gameplay->SetMoveCount(0);
    c.g.scene.gameplay->ForceLose();  // the second loss: no offer any more
    ASSERT_TRUE(c.g.StepUntil([&] { return c.Count("Level_Fail") == 1; }, 5));
    EXPECT_EQ(c.events().back().parameters,
              (std::vector<AnalyticsParam>{{"Action", std::string("Out_Of_Move")}, {"Level", std::int64_t{1}}}));
    ASSERT_TRUE(c.g.StepUntil([] { return PopupManager::IsOpen(PopupName::POPUP_LOSE); }, 5));
    c.g.world.StepSeconds(0.5);
    EXPECT_FALSE(PopupManager::IsOpen(PopupName::POPUP_CONTINUE));
  }
}

// ---- The continue offer after a time bomb ----

namespace {

// A countdown bomb of colour `colour` in place of the block at (x, y) of the running level.
BombTime* PlaceBomb(GameHarness& g, int x, int y, int colour) {
  GameplayControl* gc = g.scene.gameplay;
  Cell* c = gc->GetCell(x, y);
  if (!c) return nullptr;
  // The links are cut in both directions before the block goes back to the pool; otherwise the
  // cell and the pooled block would still point at each other.
  if (BlockBase* old = c->block) {
    c->block = nullptr;
    old->SetCellBase(nullptr);
    g.world.pool().Despawn(old->gameObject);
  }
  auto* bomb = dynamic_cast<BombTime*>(gc->CreateBlock(c->position(), BlockType::BOMB_TIME));
  if (!bomb) return nullptr;
  // The link must be set on both sides, since the board reaches the block through the cell and the
  // block finds its cell through its own pointer.
  bomb->SetCellBase(c);
  c->block = bomb;
  bomb->SetBlockID(colour);
  g.world.Step();  // its first frame: it counts moves from now on
  return bomb;
}

// The goals of the running level are kept out of reach: only the moves and the bombs end it.
void FarGoals(GameHarness& g) {
  // Targets with an amount of 0 are not goals of this level and stay as they are. 999 is far more
  // than the few moves of these tests can collect.
  for (Target* t : g.scene.gameplay->Targets())
    if (t->Amount() > 0) {
      t->realTimeAmount = 999;
      t->SetAmount(999);
    }
}

bool TakesTaps(GameHarness& g) {
  return GameManager::state() == GameState::Playing && g.scene.gameplay->canClick() && g.scene.gameplay->IsBoardQuiet();
}

// One move on a group without a bomb in it, once the board takes taps.
bool MoveAwayFromBombs(GameHarness& g) {
  // A tap made while blocks still move could be lost, and the callers count on one move for each
  // call.
  if (!g.StepUntil([&] { return TakesTaps(g); }, 10)) return false;
  for (Cell* c : g.scene.gameplay->listAllCells) {
    // GetListBlockMatch() has to run before listBlockMatch is read below; cells that are empty, of
    // another kind or without a match are passed over.
    if (!c->block || !IsTapGroupKind(c->block->BlockType()) || !c->GetListBlockMatch()) continue;
    const auto& group = c->listBlockMatch;
    if (std::any_of(group.begin(), group.end(), [](BlockBase* b) {
          return b->BlockType() == BlockType::BOMB_TIME;
        }))
      continue;
    c->OnMouseDown();
    return true;
  }
  return false;
}

// Judges the first Level_Fail only and compares the parameters in order; without such an event the
// answer is false.
bool LoseEventSays(ContinueGame& c, const std::string& action) {
  for (const AnalyticsEvent& e : c.events())
    if (e.name == "Level_Fail")
      return e.parameters == std::vector<AnalyticsParam>{{"Action", action}, {"Level", std::int64_t{1}}};
  return false;
}

}  // namespace

TEST(PopupContinue, ABombLeftAloneOpensTheOfferWhoseRewardGivesItEightMovesAndItsNextRunOutLoses) {
  ContinueGame c;
  ASSERT_TRUE(c.g.ReachLevelPopup());
  ASSERT_TRUE(c.g.StartLevel());
  GameplayControl* gc = c.g.scene.gameplay;
  FarGoals(c.g);
  // More moves than the test plays, so only the bomb can end the level.
  gc->SetMoveCount(50);
  BombTime* bomb = PlaceBomb(c.g, 4, 8, 0);
  ASSERT_NE(bomb, nullptr);
  // Plays kStartCount - 1 moves; each takes 1 off the bomb, which leaves it at 1 and still opens
  // no offer.
  for (int move = 1; move < BombTime::kStartCount; ++move)
    ASSERT_TRUE(MoveAwayFromBombs(c.g)) << "move " << move << ", state " << GameStateName(GameManager::state());
  ASSERT_TRUE(c.g.StepUntil([&] { return TakesTaps(c.g); }, 10));
  EXPECT_EQ(bomb->TimeCount(), 1);
  EXPECT_FALSE(PopupManager::IsOpen(PopupName::POPUP_CONTINUE));
  ASSERT_TRUE(MoveAwayFromBombs(c.g));
  ASSERT_TRUE(c.g.StepUntil([] { return PopupManager::IsOpen(PopupName::POPUP_CONTINUE); }, 10));
  EXPECT_EQ(gc->MoveCount(), 50 - BombTime::kStartCount);

  ASSERT_TRUE(c.Watch());
  ASSERT_TRUE(c.g.StepUntil([&] { return TakesTaps(c.g); }, 10));
  EXPECT_EQ(bomb->TimeCount(), PopupContinue::kExtraBombMoves);
  EXPECT_EQ(gc->MoveCount(), 50 - BombTime::kStartCount) << "a bomb loss gets no moves";
  EXPECT_EQ(c.Count("More_Move"), 1);

  // Uses up the whole extension, so the bomb runs out a second time. The offer has been taken
  // once, so this loss goes straight to the lose popup.
  for (int move = 1; move <= PopupContinue::kExtraBombMoves; ++move) ASSERT_TRUE(MoveAwayFromBombs(c.g));
  ASSERT_TRUE(c.g.StepUntil([] { return PopupManager::IsOpen(PopupName::POPUP_LOSE); }, 30));
  EXPECT_EQ(c.Count("Level_Fail"), 1);
  EXPECT_TRUE(LoseEventSays(c, "No_More_Match")) << "moves were left";
  EXPECT_FALSE(PopupManager::IsOpen(PopupName::POPUP_CONTINUE));
}

TEST(PopupContinue, ABombRunOutOnTheLastMoveGetsItsTimeWithTheEightMoves) {
  ContinueGame c;
  ASSERT_TRUE(c.g.ReachLevelPopup());
  ASSERT_TRUE(c.g.StartLevel());
  GameplayControl* gc = c.g.scene.gameplay;
  FarGoals(c.g);
  BombTime* bomb = PlaceBomb(c.g, 4, 8, 0);
  BombTime* fresh = PlaceBomb(c.g, 0, 8, 0);
  ASSERT_TRUE(bomb && fresh);
  // With the bomb and the move count both at 1, a single tap brings both to 0, so one loss has two
  // causes and the reward must mend both.
  bomb->SetTimeCount(1);
  gc->SetMoveCount(1);
  ASSERT_TRUE(MoveAwayFromBombs(c.g));
  ASSERT_TRUE(c.g.StepUntil([] { return PopupManager::IsOpen(PopupName::POPUP_CONTINUE); }, 10));
  EXPECT_EQ(gc->MoveCount(), 0);
  ASSERT_TRUE(c.Watch());
  ASSERT_TRUE(c.g.StepUntil([&] { return TakesTaps(c.g); }, 10));
  EXPECT_EQ(gc->MoveCount(), PopupContinue::kExtraMoves);
  EXPECT_EQ(bomb->TimeCount(), PopupContinue::kExtraBombMoves) << "else it would sit at 0 and never go off";
  EXPECT_EQ(fresh->TimeCount(), BombTime::kStartCount - 1) << "a bomb with time left keeps it";
  // Moves to spare, so that only the bomb can end the level: it goes off 8 moves later.
  gc->SetMoveCount(20);
  // Seven moves take the bomb from 8 to 1, and the eighth, below, sets it off with 12 of the 20
  // moves left. That is why the fail event says No_More_Match.
  for (int move = 1; move < PopupContinue::kExtraBombMoves; ++move) ASSERT_TRUE(MoveAwayFromBombs(c.g));
  ASSERT_TRUE(c.g.StepUntil([&] { return TakesTaps(c.g); }, 10));
  EXPECT_EQ(bomb->TimeCount(), 1);
  ASSERT_TRUE(MoveAwayFromBombs(c.g));
  ASSERT_TRUE(c.g.StepUntil([] { return PopupManager::IsOpen(PopupName::POPUP_LOSE); }, 30));
  EXPECT_TRUE(LoseEventSays(c, "No_More_Match"));
}
