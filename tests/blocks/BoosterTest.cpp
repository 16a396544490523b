// The boosters on small boards: what each covers, that none spends a move, how a use charges its
// slot, and the slot's states, its video and its analytics.
#include <algorithm>
#include <cstdlib>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "SpecialsBoard.h"
#include "blocks/BoosterControl.h"
#include "blocks/BoosterItem.h"
#include "core/AdsService.h"
#include "core/AnalyticsEvents.h"
#include "core/PopupOpener.h"
#include "core/RewardedBoosterView.h"
#include "engine/Components.h"
#include "engine/Templates.h"
#include "engine/World.h"

using namespace specials;

namespace {

// What the boosters tell analytics.
class RecordedAnalytics final : public AnalyticsEvents {
 public:
  // One recorded call. A use is reported without a screen, so `screen` is filled for Get_Booster
  // only.
  struct Event {
    std::string name, screen, item;
    int level = 0;
  };
  // Kept in the order of the calls; tests look at the number of entries as well as at their
  // content.
  std::vector<Event> events;
  // The events that have nothing to do with boosters are swallowed, so a test may expect an exact
  // number of entries in `events`.
  void Level_Start(int) override {}
  void Level_Retry(int) override {}
  void LevelComplete(int, int) override {}
  void Level_Fail(int, LevelFailType) override {}
  void MoreMove(int) override {}
  void MoreHeart(int) override {}
  void GetBooster(std::string_view screen, std::string_view item, int level) override {
    // The views are copied into strings, because the text behind them need not outlive the call.
    events.push_back({"Get_Booster", std::string(screen), std::string(item), level});
  }
  void UseBooster(std::string_view item, int level) override {
    events.push_back({"Use_Booster", "", std::string(item), level});
  }
  void Rating(int, int) override {}
};

// Advertising whose video is ready or not; without one it shows the no-video dialog, as the
// advertising unit does, and answers false.
class ScriptedAds final : public AdsService {
 public:
  // False at first, so a test that needs a video has to set it before tapping the slot.
  bool ready = false;
  int noVideoDialogs = 0;
  std::vector<std::string> shownFor;
  std::function<void()> pending;  // the reward of the video on screen
  // The question itself counts the dialog. Asking twice for one tap would count two, and the test
  // of the missing video expects exactly one.
  bool haveReadyVideoAds() override {
    if (!ready) ++noVideoDialogs;
    return ready;
  }
  // The reward is stored and not run, which lets a test look at the slot between the start of the
  // video and its reward. Another video would replace the stored reward.
  void ShowReadyVideoAds(std::string_view screen, std::function<void()> action) override {
    shownFor.emplace_back(screen);
    pending = std::move(action);
  }
  bool haveReadyInterstitial() override { return false; }
  void ShowReadyInterstitial(std::function<void()> onClose) override {
    if (onClose) onClose();
  }
  void ShowBanner() override {}
  // The stored action is taken out before it runs, so one video pays at most once, and an action
  // that starts another video does not have its new reward wiped afterwards.
  void EarnReward() {
    if (auto a = std::exchange(pending, nullptr)) a();
  }
};

// The reward popup: it remembers the booster it was asked to show.
class RewardPopup final : public eng::Behaviour, public RewardedBoosterView {
 public:
  std::string sprite;
  int amount = 0;
  void ShowRewardedBooster(const std::string& s, int a) override {
    sprite = s;
    amount = a;
  }
};

class RewardPopupOpener final : public PopupOpener {
 public:
  // Not owned: the popup is a component in the harness's world, and BoosterBoard sets this pointer
  // while it prepares that world.
  RewardPopup* popup = nullptr;
  std::vector<PopupName> opened;
  // The request is noted before the answer is chosen, so popups answered with null are recorded
  // too.
  eng::Behaviour* DoShowPopup(PopupName name, float) override {
    opened.push_back(name);
    return name == PopupName::POPUP_REWARD_BOOSTER ? popup : nullptr;
  }
};

// A started sketch level with the booster slots, recorded analytics, scripted ads and popups.
struct BoosterBoard {
  // The callback prepares the world it is handed. It uses `h` and not `board.harness`, since
  // `board` is still being constructed at that point, while the fakes it registers are declared
  // earlier and already exist.
  explicit BoosterBoard(const LevelSketch& sketch = SpecialsLevel()) : board(sketch, 7, [this](Harness& h) {
    AnalyticsEvents::Register(&h.world(), &analytics);
    AdsService::Register(&h.world(), &ads);
    opener.popup = h.world().Create("RewardPopup")->AddComponent<RewardPopup>();
    PopupOpener::Register(&h.world(), &opener);
  }) {}
  // A destructor's body runs before the members go, so the world can still be reached through
  // `board` and the fakes can be taken out while both sides exist.
  ~BoosterBoard() {
    eng::World& w = board.harness->world();
    AnalyticsEvents::Unregister(&w, &analytics);
    AdsService::Unregister(&w, &ads);
    PopupOpener::Unregister(&w, &opener);
  }
  BoosterControl& control() { return *BoosterControl::instanceIn(board.harness->world()); }
  BoosterItem& slot(int i) { return *control().Slot(i); }
  // The result of the search is dereferenced unchecked, so the type must be in the catalogue.
  const BoosterDatabaseModule& entry(BoosterType t) { return *control().boosterDatabase.Find(t); }
  // Gives slot 1 the booster with `amount` uses, selects it and taps (x, y).
  void Use(BoosterType t, int x, int y, int amount = 1) {
    // This is a copy, so changing the amount for one test leaves the catalogue's own entry as it
    // was.
    BoosterDatabaseModule b = entry(t);
    b.amount = amount;
    slot(1).Give(b);
    // A failed ASSERT leaves only this helper, not the calling test. The test is marked as failed
    // but goes on without the tap.
    ASSERT_TRUE(board.harness->SelectBooster(1));
    board.Tap(x, y);
  }
  // Counts uses only, by the analytics name, so a Get_Booster event for the same item does not add
  // to it.
  int Uses(const std::string& item) {
    return static_cast<int>(std::count_if(analytics.events.begin(), analytics.events.end(), [&](const auto& e) {
      return e.name == "Use_Booster" && e.item == item;
    }));
  }
  // This is not the opposite of DimmingOff. In the middle of a fade both are false, so a test has
  // to wait for the fade before asking either. With no layers at all, the dimming counts as off.
  bool DimmingOn() {
    for (eng::Image* d : control().dimLayers)
      if (!d->raycastTarget || d->color.a < BoosterItem::kDimAlpha - 0.01f) return false;
    return !control().dimLayers.empty();
  }
  bool DimmingOff() {
    for (eng::Image* d : control().dimLayers)
      if (d->raycastTarget || d->color.a > 0.01f) return false;
    return true;
  }

  // The fakes stand before `board` for the sake of order: members are built from the top and
  // destroyed from the bottom, so the fakes exist before the world that uses them and outlast it.
  RecordedAnalytics analytics;
  ScriptedAds ads;
  RewardPopupOpener opener;
  Board board;
};

using Pattern = std::function<bool(int dx, int dy)>;

// Draws the wanted result with the top row first, x for a covered cell and o for the others. The
// pattern receives offsets from (X, Y): for a tap at (1, 7), cell (4, 4) is asked as dx = 3, dy =
// -3. With (0, 0) the offsets are the board coordinates themselves, which the star tests use.
std::vector<std::string> Expected(int X, int Y, const Pattern& covered) {
  std::vector<std::string> rows;
  for (int y = 8; y >= 0; --y) {
    std::string r;
    for (int x = 0; x < 9; ++x) {
      if (x) r += ' ';
      r += covered(x - X, y - Y) ? 'x' : 'o';
    }
    rows.push_back(r);
  }
  return rows;
}

// One booster used once on a prepared board. `covered` describes the shape around the tapped cell
// and does not need to care about the board's edges, as only cells on the board are asked.
struct CoverCase {
  const char* name;
  BoosterType type;
  std::vector<CellToken> puts;  // on the three-colour filler
  int x, y;                     // the tapped cell
  Pattern covered;
};
// GoogleTest finds this overload by its name and prints the case's name instead of the raw bytes
// of the struct.
void PrintTo(const CoverCase& c, std::ostream* os) { *os << c.name; }

class BoosterCovers : public ::testing::TestWithParam<CoverCase> {};

TEST_P(BoosterCovers, ClearsItsCellsWithoutSpendingAMove) {
  const CoverCase& c = GetParam();
  BoosterBoard b(SpecialsLevel(c.puts));
  ASSERT_TRUE(b.board.ok);
  // Read after the start and compared at the end, so the test does not depend on the level's
  // number of moves.
  const int moves = b.board.gc().MoveCount();
  b.Use(c.type, c.x, c.y);
  ASSERT_GE(b.board.Settle(), 0);
  EXPECT_FALSE(b.board.harness->BoosterInUse());
  // The whole board is compared, so a cell cleared outside the pattern fails as surely as one that
  // was missed.
  EXPECT_EQ(Join(b.board.ClearedMap()), Join(Expected(c.x, c.y, c.covered))) << c.name;
  EXPECT_EQ(b.board.gc().MoveCount(), moves) << "a booster spends no move";
  EXPECT_EQ(b.slot(1).Status(), BoosterItemStatus::LOCK) << "its last unit used";
  // `Use` gave a single unit, so one charge brings the slot to 0, and a slot emptied by a use is
  // locked.
  EXPECT_EQ(b.slot(1).Amount(), 0);
  EXPECT_EQ(b.board.gc().boosterItemUsing, nullptr);
  EXPECT_EQ(b.Uses(std::string(BoosterAnalyticsName(c.type))), 1);
}

const Pattern kRow = [](int, int dy) { return dy == 0; };
const Pattern kColumn = [](int dx, int) { return dx == 0; };
const Pattern kCross = [](int dx, int dy) { return dx == 0 || dy == 0; };
// Three cells each way, 7 by 7. At (4, 4) all 49 cells are on the board; at (1, 7) only columns 0
// to 4 and rows 4 to 8 remain, 25 cells.
const Pattern kSquare7 = [](int dx, int dy) { return std::abs(dx) <= 3 && std::abs(dy) <= 3; };
const Pattern kOne = [](int dx, int dy) { return dx == 0 && dy == 0; };

// The last argument turns the case's name into a part of the test's name, so names must be unique
// and made of letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Boosters, BoosterCovers,
    ::testing::Values(CoverCase{"RowRocket", BoosterType::ROCKET_ROW, {}, 4, 3, kRow},
                      CoverCase{"ColumnRocket", BoosterType::ROCKET_COLUMN, {}, 2, 5, kColumn},
                      CoverCase{"CrossRocket", BoosterType::ROCKET_CROSS, {}, 6, 2, kCross},
                      CoverCase{"Bomb", BoosterType::BOMB, {}, 4, 4, kSquare7},
                      CoverCase{"BombNearAnEdge", BoosterType::BOMB, {}, 1, 7, kSquare7},
                      CoverCase{"Hammer", BoosterType::HAMMER, {}, 3, 3, kOne},
                      // The bomb is the row's centre: removed at the end, its own blast never fires.
                      CoverCase{"RowRocketOnABomb", BoosterType::ROCKET_ROW, {{4, 4, "X"}}, 4, 4, kRow},
                      // The hammer clears a rocket without firing it.
                      CoverCase{"HammerOnARocket", BoosterType::HAMMER, {{5, 5, "V"}}, 5, 5, kOne}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(BoosterStar, PicksEveryPlainBlockOfTheTargetsColourButNotTheSpecial) {
  // A yellow rocket, and plain yellow blocks spread around it.
  const std::vector<CellToken> yellow = {{1, 1, "5"}, {4, 7, "5"}, {8, 0, "5"}, {6, 4, "5"}};
  // The tapped rocket is yellow too but is not in `yellow`, so the expected map demands that it
  // stays on the board.
  std::vector<CellToken> puts = {{3, 3, "H5"}};
  puts.insert(puts.end(), yellow.begin(), yellow.end());
  BoosterBoard b(SpecialsLevel(puts));
  ASSERT_TRUE(b.board.ok);
  b.Use(BoosterType::STAR, 3, 3);
  ASSERT_GE(b.board.Settle(), 0);
  std::vector<std::string> want = Expected(0, 0, [&](int x, int y) {
    return std::any_of(yellow.begin(), yellow.end(), [&](const CellToken& t) { return t.x == x && t.y == y; });
  });
  EXPECT_EQ(Join(b.board.ClearedMap()), Join(want));
  EXPECT_EQ(b.board.gc().MoveCount(), 30);
  EXPECT_EQ(b.Uses("STAR"), 1);
}

TEST(BoosterStar, OnAPlainBlockTakesItAndItsColour) {
  BoosterBoard b;
  ASSERT_TRUE(b.board.ok);
  // Read from the running board and not worked out from the sketch, as the start may have moved
  // the colours.
  const int colour = b.board.block(2, 2)->BlockID();
  // The filler has no move, so the board was shuffled at the start: the colours as they stand.
  int ids[9][9];
  // The snapshot is taken before the use because refills bring new colours into the cleared cells,
  // after which the old ones can no longer be read.
  for (int x = 0; x < 9; ++x)
    for (int y = 0; y < 9; ++y) ids[x][y] = b.board.block(x, y)->BlockID();
  b.Use(BoosterType::STAR, 2, 2);
  ASSERT_GE(b.board.Settle(), 0);
  const std::vector<std::string> want = Expected(0, 0, [&](int x, int y) { return ids[x][y] == colour; });
  EXPECT_EQ(Join(b.board.ClearedMap()), Join(want));
}

// Ends the effect from outside in two ways while it holds the taps. In both cases the lock must be
// given back; whether taps work again then depends only on the level.
TEST(BoosterTaps, AnEffectCutShortGivesTapsBackOnlyToALevelStillPlayed) {
  struct Case {
    const char* name;
    BoosterType type;
    bool levelLost;  // otherwise the board's pool is emptied under the effect
  };
  const Case cases[] = {
      {"hammer pooled", BoosterType::HAMMER, false},
      {"pinwheel pooled", BoosterType::PINWHEEL, false},
      {"hammer, level lost", BoosterType::HAMMER, true},
      {"pinwheel, level lost", BoosterType::PINWHEEL, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    BoosterBoard b;
    ASSERT_TRUE(b.board.ok);
    b.Use(c.type, 4, 4);
    // Long enough for the effect to have started and short enough for it to be still running; the
    // next check makes sure of it.
    b.board.StepSeconds(0.3);
    ASSERT_FALSE(b.board.gc().canClick()) << "taps wait for the effect";
    if (c.levelLost) b.board.gc().ForceLose();
    else b.board.gc().ClearPool();
    b.board.StepSeconds(5);
    EXPECT_FALSE(b.board.harness->BoosterInUse());
    // After a loss taps stay off because the level is over. The count of locks on the next line
    // tells this apart from a lock that was left behind.
    EXPECT_EQ(b.board.gc().canClick(), !c.levelLost);
    EXPECT_EQ(b.board.gc().TapLocksHeld(), 0) << "the effect kept its lock";
  }
}

TEST(BoosterPinwheel, ShufflesOneSecondAfterItHasGrownAndEndsThreeSecondsLater) {
  BoosterBoard b;
  ASSERT_TRUE(b.board.ok);
  // Takes the colours column by column, with -1 for an empty cell, so two snapshots can be
  // compared place by place.
  auto colours = [&] {
    std::vector<int> ids;
    for (int x = 0; x < 9; ++x)
      for (int y = 0; y < 9; ++y) ids.push_back(b.board.block(x, y) ? b.board.block(x, y)->BlockID() : -1);
    return ids;
  };
  const std::vector<int> before = colours();
  b.Use(BoosterType::PINWHEEL, 4, 4);
  b.board.StepSeconds(1.3);  // grown at 0.4 s, the shuffle is due at 1.4 s
  EXPECT_EQ(colours(), before) << "not shuffled yet";
  EXPECT_FALSE(b.board.gc().canClick()) << "taps wait for the pinwheel";
  // Now 3.2 s have passed: after the shuffle at 1.4 s, but before the end at 0.4 + 3 = 3.4 s.
  b.board.StepSeconds(1.9);
  EXPECT_NE(colours(), before) << "shuffled";
  EXPECT_TRUE(b.board.harness->BoosterInUse()) << "the use ends 3 s after the wheel has grown";
  // At 3.5 s the end is past, so both the use and its hold on the taps must be gone.
  b.board.StepSeconds(0.3);
  EXPECT_FALSE(b.board.harness->BoosterInUse());
  EXPECT_TRUE(b.board.gc().canClick());
  ASSERT_GE(b.board.Settle(), 0);
  std::vector<int> a = colours(), c = before;
  // Sorting removes the places and leaves only how often each colour occurs, which a shuffle must
  // not change.
  std::sort(a.begin(), a.end());
  std::sort(c.begin(), c.end());
  EXPECT_EQ(a, c) << "the same blocks, moved";
  EXPECT_EQ(b.board.gc().MoveCount(), 30);
}

// ---- Uses ----

TEST(BoosterUse, ASecondTapWhileAUseRunsStartsNothingAndTheSlotWaits) {
  BoosterBoard b;
  ASSERT_TRUE(b.board.ok);
  // Two units are given, so the second tap could be paid for. If it started a rocket, the amount
  // would end at 0 instead of 1.
  b.Use(BoosterType::ROCKET_ROW, 4, 3, 2);
  b.board.StepSeconds(0.5);
  ASSERT_TRUE(b.board.harness->BoosterInUse());
  b.board.Tap(1, 7);  // another cell: neither a second rocket nor a move
  b.slot(1).OnClick();  // the slot keeps its selection
  EXPECT_EQ(b.slot(1).Status(), BoosterItemStatus::USE);
  ASSERT_GE(b.board.Settle(), 0);
  // Only the first tap's row may be cleared; the block at (1, 7) has to be untouched.
  EXPECT_EQ(Join(b.board.ClearedMap()), Join(Expected(4, 3, kRow)));
  EXPECT_EQ(b.board.gc().MoveCount(), 30);
  EXPECT_EQ(b.slot(1).Amount(), 1) << "one use, one unit";
  EXPECT_EQ(b.slot(1).Status(), BoosterItemStatus::BOOSTER);
  EXPECT_EQ(b.Uses("ROCKET_NGANG"), 1);
}

TEST(BoosterUse, ChargesTheSlotItWasSpawnedFor) {
  BoosterBoard b;
  ASSERT_TRUE(b.board.ok);
  b.slot(0).Give(b.entry(BoosterType::HAMMER));
  b.Use(BoosterType::ROCKET_COLUMN, 2, 2, 3);
  // The selection moves to slot 0 while the rocket grows (a script can, the dimming keeps a player
  // from it): the rocket still charges slot 1.
  b.board.gc().boosterItemUsing = &b.slot(0);
  ASSERT_GE(b.board.Settle(), 0);
  // One of the three units is gone from the slot that was tapped with, while slot 0 keeps the full
  // amount from the catalogue.
  EXPECT_EQ(b.slot(1).Amount(), 2);
  EXPECT_EQ(b.slot(0).Amount(), b.entry(BoosterType::HAMMER).amount);
  EXPECT_EQ(b.Uses("ROCKET_DOC"), 1);
}

// With two units at the start a wrong charge would be visible in the amount, and the slot must
// return to BOOSTER, ready to be used again.
TEST(BoosterUse, ATargetLeftWithoutABlockEndsTheUseWithoutCharging) {
  struct Case {
    BoosterType type;
    const char* name;
  };
  for (const Case& c : {Case{BoosterType::ROCKET_ROW, "ROCKET_NGANG"}, Case{BoosterType::BOMB, "BOMB"},
                        Case{BoosterType::STAR, "STAR"}, Case{BoosterType::HAMMER, "HAMMER"}}) {
    // The target's block goes and nothing can fall in: the column above it is all holes.
    LevelSketch sketch = SpecialsLevel();
    // Rows 5 to 8 of the column become holes, which leaves (4, 4) as its highest cell with nothing
    // above to drop in.
    for (int y = 5; y < 9; ++y) sketch.Put(4, y, "#");
    BoosterBoard b(sketch);
    ASSERT_TRUE(b.board.ok) << c.name;
    b.Use(c.type, 4, 4, 2);
    // Two frames after the tap the use has begun but has not yet taken its target, so the block
    // can still be removed under it.
    b.board.Step(2);
    b.board.block(4, 4)->Clear({});
    b.board.StepSeconds(3);  // longer than any booster's sequence (the board never fills that cell again)
    EXPECT_FALSE(b.board.harness->BoosterInUse()) << c.name;
    EXPECT_EQ(b.board.block(4, 4), nullptr) << c.name;
    EXPECT_EQ(b.slot(1).Amount(), 2) << c.name;
    EXPECT_EQ(b.slot(1).Status(), BoosterItemStatus::BOOSTER) << c.name;
    EXPECT_EQ(b.Uses(c.name), 0) << c.name;
    EXPECT_EQ(b.board.gc().boosterItemUsing, nullptr) << c.name;
    EXPECT_TRUE(b.board.gc().canClick()) << c.name;
  }
}

TEST(BoosterUse, ARocketTakesTheBlockThatFellIntoItsTarget) {
  BoosterBoard b;
  ASSERT_TRUE(b.board.ok);
  b.Use(BoosterType::ROCKET_ROW, 4, 0);
  b.board.Step(2);
  b.board.block(4, 0)->Clear({});  // the block above falls in before the skill starts
  b.board.gc().MoveDown(0);
  ASSERT_GE(b.board.Settle(), 0);
  EXPECT_EQ(b.slot(1).Status(), BoosterItemStatus::LOCK) << "used and charged";
  // Column 4 is left out because the test itself cleared a block there, so a clear in that cell
  // would not prove that the rocket came through.
  for (int x = 0; x < 9; ++x)
    if (x != 4) {
      EXPECT_TRUE(b.board.Cleared(x, 0)) << "row 0, column " << x;
    }
  EXPECT_EQ(b.Uses("ROCKET_NGANG"), 1);
}

// ---- The slot ----

struct SlotCase {
  // `setUp` brings slot 1 into its first state and `event` is the step under test. The remaining
  // fields describe the same slot once the event is over.
  const char* name;
  std::function<void(BoosterBoard&)> setUp;
  std::function<void(BoosterBoard&)> event;
  BoosterItemStatus status;
  int amount;
  bool selected;  // the slot is the board's armed booster afterwards
};
void PrintTo(const SlotCase& c, std::ostream* os) { *os << c.name; }

class SlotLifecycle : public ::testing::TestWithParam<SlotCase> {};

TEST_P(SlotLifecycle, GoesToItsNextState) {
  const SlotCase& c = GetParam();
  BoosterBoard b;
  ASSERT_TRUE(b.board.ok);
  c.setUp(b);
  c.event(b);
  // The dimming fades in and out, so the test waits for the whole fade and a little more; earlier,
  // neither DimmingOn nor DimmingOff would hold.
  b.board.StepSeconds(BoosterItem::kDimFadeTime + 0.05);
  EXPECT_EQ(b.slot(1).Status(), c.status);
  EXPECT_EQ(b.slot(1).Amount(), c.amount);
  EXPECT_EQ(b.board.gc().boosterItemUsing == &b.slot(1), c.selected);
  EXPECT_TRUE(c.status == BoosterItemStatus::USE ? b.DimmingOn() : b.DimmingOff())
      << "the rest of the screen is dimmed exactly while a slot is selected";
  if (c.status == BoosterItemStatus::USE) {
    EXPECT_EQ(b.slot(1).canvas->sortingOrder, BoosterItem::kSelectedOrder) << "the selected slot draws over it";
  }
}

// Returns a function instead of giving the booster right away, because the table below is built
// before any board exists. The amount is captured by value for the same reason: it is read only
// when the case runs.
const auto kGiveHammer = [](int amount) {
  return [amount](BoosterBoard& b) {
    BoosterDatabaseModule h = b.entry(BoosterType::HAMMER);
    h.amount = amount;
    b.slot(1).Give(h);
  };
};
const auto kTapSlot = [](BoosterBoard& b) { b.slot(1).OnClick(); };
// This already includes one tap on the slot, so an event that taps it again is the second tap, the
// one that cancels.
const auto kSelect = [](int amount) {
  return [amount](BoosterBoard& b) {
    kGiveHammer(amount)(b);
    b.slot(1).OnClick();
  };
};
// The hammer's tap on the board spends one unit: a slot holding 2 ends with 1, and a slot holding
// 1 ends empty and locked.
const auto kUseToTheEnd = [](BoosterBoard& b) {
  b.board.Tap(3, 3);
  b.board.Settle();
};

// Having no units is not the same as being locked. A slot given 0 units keeps its BOOSTER state
// and merely cannot be selected, while spending the last unit by a use leads to LOCK.
INSTANTIATE_TEST_SUITE_P(
    Slots, SlotLifecycle,
    ::testing::Values(
        SlotCase{"BoosterTappedSelects", kGiveHammer(2), kTapSlot, BoosterItemStatus::USE, 2, true},
        SlotCase{"BoosterWithNoUsesLeftStays", kGiveHammer(0), kTapSlot, BoosterItemStatus::BOOSTER, 0, false},
        SlotCase{"SelectedTappedCancels", kSelect(2), kTapSlot, BoosterItemStatus::BOOSTER, 2, false},
        SlotCase{"UseEndsWithUnitsLeft", kSelect(2), kUseToTheEnd, BoosterItemStatus::BOOSTER, 1, false},
        SlotCase{"UseEndsWithTheLastUnit", kSelect(1), kUseToTheEnd, BoosterItemStatus::LOCK, 0, false},
        SlotCase{"LockTappedStays", [](BoosterBoard& b) { b.slot(1).SetStatus(BoosterItemStatus::LOCK); }, kTapSlot,
                 BoosterItemStatus::LOCK, 0, false},
        SlotCase{"TapsWhileTheBoardIsLockedAreIgnored", kGiveHammer(2),
                 [](BoosterBoard& b) {
                   // The lock has to be held in a named variable, so that it lasts until after the
                   // click; it goes when the lambda ends.
                   const TapLock lock = b.board.gc().HoldTaps();
                   b.slot(1).OnClick();
                 },
                 BoosterItemStatus::BOOSTER, 2, false},
        SlotCase{"ANewGameDropsTheSelection", kSelect(2),
                 [](BoosterBoard& b) {
                   // The new game is begun from the map state, the way the whole game starts its
                   // levels, and not from inside the running level.
                   GameManager::state() = GameState::Map;
                   b.board.gc().StartNewGame();
                 },
                 BoosterItemStatus::BOOSTER, 2, false}),
    [](const auto& info) { return std::string(info.param.name); });

// Slot 0 is filled first to show that the new game discards a booster the slot still holds. The
// two objects of the slot must swap as well, so that only the offer is visible.
TEST(BoosterSlot, ANewGameOffersAVideoInSlotZero) {
  BoosterBoard b;
  ASSERT_TRUE(b.board.ok);
  b.slot(0).Give(b.entry(BoosterType::BOMB));
  GameManager::state() = GameState::Map;
  b.board.gc().StartNewGame();
  EXPECT_EQ(b.slot(0).Status(), BoosterItemStatus::VIEW_AD);
  EXPECT_EQ(b.slot(0).Amount(), 0);
  EXPECT_TRUE(b.slot(0).oViewAd->activeSelf());
  EXPECT_FALSE(b.slot(0).oBooster->activeSelf());
}

TEST(BoosterSlot, WithoutAReadyVideoTheNoVideoDialogShowsAndTheSlotStays) {
  BoosterBoard b;
  ASSERT_TRUE(b.board.ok);
  // A fresh board already offers the video in slot 0, so the test needs no setup for it. If that
  // changed, the tap below would test something else.
  ASSERT_EQ(b.slot(0).Status(), BoosterItemStatus::VIEW_AD);
  b.slot(0).OnClick();
  EXPECT_EQ(b.ads.noVideoDialogs, 1);
  EXPECT_TRUE(b.ads.shownFor.empty());
  EXPECT_EQ(b.slot(0).Status(), BoosterItemStatus::VIEW_AD);
  EXPECT_TRUE(b.analytics.events.empty());
}

// Follows one reward from the tap to the slot. The booster is drawn at random, so the test reads
// what the slot holds and checks the popup, the amount and the event against that.
TEST(BoosterSlot, TheVideosRewardIsTheBoosterThePopupShows) {
  BoosterBoard b;
  ASSERT_TRUE(b.board.ok);
  b.ads.ready = true;
  // A copy, because the draw reorders the list in place and the old order would be lost.
  const std::vector<BoosterDatabaseModule> orderBefore = b.control().boosterDatabase.listBoosters;
  b.slot(0).OnClick();
  ASSERT_EQ(b.ads.shownFor, std::vector<std::string>{"Game"});
  EXPECT_EQ(b.slot(0).Status(), BoosterItemStatus::VIEW_AD) << "nothing before the reward is earned";
  b.ads.EarnReward();
  const auto& held = b.slot(0).Booster();
  ASSERT_TRUE(held);
  EXPECT_EQ(b.slot(0).Status(), BoosterItemStatus::BOOSTER);
  EXPECT_EQ(b.opener.opened, std::vector<PopupName>{PopupName::POPUP_REWARD_BOOSTER});
  EXPECT_EQ(b.opener.popup->sprite, held->spr) << "the popup and the slot show one booster";
  EXPECT_EQ(b.opener.popup->amount, held->amount);
  EXPECT_EQ(b.slot(0).Amount(), b.entry(held->type).amount) << "the catalogue's amount";
  ASSERT_EQ(b.analytics.events.size(), 1u);
  EXPECT_EQ(b.analytics.events[0].name, "Get_Booster");
  // Analytics receives a different name for the screen than the advertising call above, which gets
  // `Game`.
  EXPECT_EQ(b.analytics.events[0].screen, "InGame");
  EXPECT_EQ(b.analytics.events[0].item, BoosterAnalyticsName(held->type));
  EXPECT_EQ(b.analytics.events[0].level, GameManager::CurrentLevel());
  std::vector<BoosterType> before, after;
  for (const auto& e : orderBefore) before.push_back(e.type);
  for (const auto& e : b.control().boosterDatabase.listBoosters) after.push_back(e.type);
  // This rests on the board's fixed seed: a shuffle may by chance return the order it was given,
  // so another seed could make the check fail.
  EXPECT_NE(after, before) << "the draw shuffled the catalogue's list";
  // The shuffle may only move entries; none may be lost or doubled.
  EXPECT_TRUE(std::is_permutation(after.begin(), after.end(), before.begin(), before.end()));
}

// Two boards with equal seeds must give equal rows of six draws. Eight seeds then give 48 draws,
// in which each of the booster types has to turn up at least once.
TEST(BoosterSlot, TheRandomDrawFollowsTheSeed) {
  auto draws = [](std::uint64_t seed) {
    // Each call builds its own board, so the draws begin from the state the seed gives and not
    // from where an earlier call stopped.
    Board board(SpecialsLevel(), seed);
    std::vector<BoosterType> got;
    auto* control = BoosterControl::instanceIn(board.harness->world());
    for (int i = 0; i < 6; ++i) got.push_back(control->GetRandomBooster()->type);
    return got;
  };
  EXPECT_EQ(draws(3), draws(3));
  std::map<BoosterType, int> seen;
  for (std::uint64_t s = 1; s <= 8; ++s)
    for (BoosterType t : draws(s)) ++seen[t];
  EXPECT_EQ(seen.size(), static_cast<std::size_t>(kBoosterTypeCount)) << "every booster can be drawn";
}

// ---- The catalogue ----

TEST(BoosterDatabase, TheAuthoredCatalogueHasEveryBoosterWithItsTemplate) {
  Board board(SpecialsLevel());
  const auto& list = BoosterControl::instanceIn(board.harness->world())->boosterDatabase.listBoosters;
  ASSERT_EQ(list.size(), static_cast<std::size_t>(kBoosterTypeCount));
  // The list is exactly as long as the number of types and each type is found in it, so together
  // the checks also rule out duplicates.
  for (int i = 0; i < kBoosterTypeCount; ++i) {
    const auto* e = BoosterControl::instanceIn(board.harness->world())->boosterDatabase.Find(static_cast<BoosterType>(i));
    ASSERT_NE(e, nullptr) << i;
    EXPECT_GE(e->amount, 1);
    EXPECT_TRUE(board.harness->world().templates().Has(e->boosterUsingPrefab)) << e->boosterUsingPrefab;
  }
}

TEST(BoosterDatabase, AMalformedCatalogueIsRefusedWhole) {
  const char* good = R"({"listBoosters":[{"type":"HAMMER","spr":"h","amount":2,"boosterUsingPrefab":"BoosterHammer"}]})";
  struct Case {
    const char* name;
    const char* text;
  };
  for (const Case& c : {
           Case{"not JSON", "{"},
           Case{"no list", R"({"boosters":[]})"},
           Case{"empty list", R"({"listBoosters":[]})"},
           Case{"unknown type", R"({"listBoosters":[{"type":"SPOON","spr":"s","boosterUsingPrefab":"S"}]})"},
           Case{"twice", R"({"listBoosters":[{"type":"STAR","spr":"s","boosterUsingPrefab":"S"},
                                             {"type":"STAR","spr":"s","boosterUsingPrefab":"S"}]})"},
           Case{"no icon", R"({"listBoosters":[{"type":"STAR","boosterUsingPrefab":"S"}]})"},
           Case{"no template", R"({"listBoosters":[{"type":"STAR","spr":"s"}]})"},
           Case{"amount 0", R"({"listBoosters":[{"type":"STAR","spr":"s","amount":0,"boosterUsingPrefab":"S"}]})"},
           Case{"amount text", R"({"listBoosters":[{"type":"STAR","spr":"s","amount":"2","boosterUsingPrefab":"S"}]})"},
       }) {
    // A good catalogue is loaded first. Only then can the test see whether a refused text has
    // replaced or partly changed what was there.
    BoosterDatabase db;
    ASSERT_TRUE(db.Load(good));
    EXPECT_FALSE(db.Load(c.text)) << c.name;
    ASSERT_EQ(db.listBoosters.size(), 1u) << c.name << ": the catalogue is left as it was";
    EXPECT_EQ(db.listBoosters[0].type, BoosterType::HAMMER);
  }
  BoosterDatabase db;
  // Leaving the amount out is allowed and means 1, unlike an amount of 0 or one written as text,
  // which the cases above refuse.
  ASSERT_TRUE(db.Load(R"({"listBoosters":[{"type":"PINWHEEL","spr":"p","boosterUsingPrefab":"P"}]})"));
  EXPECT_EQ(db.listBoosters[0].amount, 1) << "one use when the amount is not set";
}

// The names sent to analytics are fixed by this table and differ from the enumerators for two of
// the rockets. The second check is separate: each type's own name must lead back to the same type.
TEST(BoosterNames, AnalyticsKeepsTheNamesItHasAlwaysReceived) {
  const std::map<BoosterType, std::string> want = {
      {BoosterType::ROCKET_ROW, "ROCKET_NGANG"}, {BoosterType::ROCKET_COLUMN, "ROCKET_DOC"},
      {BoosterType::ROCKET_CROSS, "ROCKET_CROSS"}, {BoosterType::BOMB, "BOMB"},
      {BoosterType::HAMMER, "HAMMER"}, {BoosterType::PINWHEEL, "PINWHEEL"}, {BoosterType::STAR, "STAR"}};
  for (const auto& [type, name] : want) {
    EXPECT_EQ(BoosterAnalyticsName(type), name);
    EXPECT_EQ(BoosterTypeFromName(BoosterTypeName(type)), type);
  }
}

}  // namespace
