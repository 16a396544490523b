#pragma once
// Helpers of the goal, end-of-level and goal-board tests: recording stand-ins for the popups, the
// analytics and the advertising, and small fixtures.
#include <string>
#include <utility>
#include <vector>

#include "BoardTestUtil.h"
#include "core/AdsService.h"
#include "core/AnalyticsEvents.h"
#include "ui/PopupManager.h"

namespace goaltest {

using namespace boardtest;

// Records the popups the board asks for; every name "opens" (answers a controller).
class RecordingPopups : public PopupManager {
 public:
  std::vector<std::pair<PopupName, float>> opened;
  eng::Behaviour* DoShowPopup(PopupName name, float delay) override {
    opened.emplace_back(name, delay);
    return this;
  }
  void DoHidePopup(PopupName, float) override {}
  int Count(PopupName name) const {
    int n = 0;
    for (const auto& [p, d] : opened) n += p == name;
    return n;
  }
};

class RecordingAnalytics : public AnalyticsEvents {
 public:
  std::vector<std::pair<int, int>> completes;  // level, moves left
  std::vector<LevelFailType> fails;
  void Level_Start(int) override {}
  void Level_Retry(int) override {}
  void LevelComplete(int level, int moveRest) override { completes.emplace_back(level, moveRest); }
  void Level_Fail(int, LevelFailType type) override { fails.push_back(type); }
  void MoreMove(int) override {}
  void MoreHeart(int) override {}
  void GetBooster(std::string_view, std::string_view, int) override {}
  void UseBooster(std::string_view, int) override {}
  void Rating(int, int) override {}
};

// An interstitial is always ready; it "closes" when the test says so.
class ScriptedAds : public AdsService {
 public:
  int interstitials = 0;
  std::function<void()> pendingClose;
  bool haveReadyVideoAds() override { return false; }
  void ShowReadyVideoAds(std::string_view, std::function<void()>) override {}
  bool haveReadyInterstitial() override { return true; }
  void ShowReadyInterstitial(std::function<void()> onClose) override {
    ++interstitials;
    pendingClose = std::move(onClose);
  }
  void ShowBanner() override {}
  void CloseInterstitial() {
    if (auto f = std::exchange(pendingClose, nullptr)) f();
  }
};

// A started game with the recording stand-ins connected to its world.
struct GoalGame {
  Game g;
  RecordingPopups* popups = nullptr;
  RecordingAnalytics analytics;

  explicit GoalGame(std::uint64_t seed = 1, bool missionBoard = false) : g(MakeHarness(seed, missionBoard)) {
    popups = g.h->world().Create("Popups")->AddComponent<RecordingPopups>();
    AnalyticsEvents::Register(&g.h->world(), &analytics);
  }
  ~GoalGame() { AnalyticsEvents::Unregister(&g.h->world(), &analytics); }
  GoalGame(const GoalGame&) = delete;
  GoalGame& operator=(const GoalGame&) = delete;

  GameplayControl& gc() { return g.gc(); }
  Target* target(int k) { return gc().Targets()[static_cast<std::size_t>(k)]; }
  // Steps until `done` holds; false when `frames` ran out first.
  template <class F>
  bool StepUntil(F done, int frames = 60 * 30) {
    for (int i = 0; i < frames; ++i) {
      if (done()) return true;
      g.Step();
    }
    return done();
  }

 private:
  static Game MakeHarness(std::uint64_t seed, bool missionBoard) {
    Game game(seed);
    if (missionBoard) {
      eng::SetLogLevel(eng::LogLevel::Error);
      HarnessOptions o;
      o.seed = seed;
      o.missionBoard = true;
      game.h = std::make_unique<Harness>(std::move(o));
    }
    return game;
  }
};

inline LevelSketch WithStars(LevelSketch sketch, std::vector<int> stars) {
  sketch.stars = std::move(stars);
  return sketch;
}

// The distinct filler with a group of `n` blue blocks (colour 0) along the bottom row from x = 0.
inline LevelSketch BlueRow(int n, int moves, std::vector<std::string> targets) {
  // The filler never uses colour 0, so the group has exactly n blocks.
  LevelSketch sketch = LevelSketch::Filled();
  for (int x = 0; x < n; ++x) sketch.Put(x, 0, "0");
  sketch.moves = moves;
  sketch.targets = std::move(targets);
  return sketch;
}

}  // namespace goaltest
