/*
 * Drives a complete game through its opening screens and first level, and reports how far it got.
 * Run is one chain of conditions in which waiting steps advance the world until a state appears,
 * and actions click or play at the current moment. The first failure stops the chain, so later
 * steps are neither tried nor printed, but the summary line still is. Each step relies on the
 * state left by the one before.
 */
#include "ui/GameFlow.h"

#include <functional>
#include <ostream>
#include <string>

#include "board/GameplayControl.h"
#include "core/GameManager.h"
#include "core/Vocabulary.h"
#include "engine/World.h"
#include "ui/Harness.h"
#include "ui/PlayPolicy.h"
#include "ui/LevelButton.h"
#include "ui/PopupManager.h"
#include "ui/SelectLevelControl.h"
#include "ui/UiButtons.h"
#include "ui/WindowManager.h"

namespace {

class Flow {
 public:
  // world_ refers into game_, so game_ must stay declared before it: members are initialised in
  // order of declaration. Options is static because it runs while the object is still being built.
  Flow(std::ostream& out, std::uint64_t seed, const std::filesystem::path& dataDir)
      : out_(out), seed_(seed), game_(Options(seed, dataDir)), world_(game_.world()) {
    world_.MakeCurrent();
  }

  int Run() {
    const bool ok =
        Step("home window", 2, [] { return WindowManager::IsShown(GameWindow::GW_HOME); }) &&
        Step("map window", 5, [] { return WindowManager::IsShown(GameWindow::GW_SELECT_LEVEL); }) &&
        Step("level 1 popup ready", 5, [this] { return PopupReady(); }) &&
        Do("Play", [this] { return ClickButton(Popup(PopupName::POPUP_LEVEL), "Board/bPlay"); }) &&
        Step("level 1 playing", 20, [] {
          return GameManager::state() == GameState::Playing && WindowManager::IsShown(GameWindow::GW_PLAY);
        }) &&
        Do("level 1 won with the greedy policy's taps", [this] { return PlayGreedy(); }) &&
        Step("win popup", 40, [this] { return Ready(PopupName::POPUP_WIN, "Board/bContinue"); }) &&
        Do("Continue", [this] { return ClickButton(Popup(PopupName::POPUP_WIN), "Board/bContinue"); }) &&
        Step("map window again", 5, [] { return WindowManager::IsShown(GameWindow::GW_SELECT_LEVEL); }) &&
        Check("level 2 open", [] {
          LevelButton* two = SelectLevelControl::instance() ? SelectLevelControl::instance()->FindButton(2) : nullptr;
          // The exact comparison means that a kept data folder whose progress is already past
          // level 2 fails here.
          return GameManager::dataSave().levelMax == 2 && two && !two->showsLocked();
        }) &&
        Step("level 2 popup ready", 8, [this] { return GameManager::CurrentLevel() == 2 && PopupReady(); });
    out_ << "flow: " << (ok ? "ok" : "FAILED") << " (levelMax " << GameManager::dataSave().levelMax << ", lives "
         << GameManager::HeartCount() << ", stars of level 1 " << GameManager::dataSave().listLevelStars[1] << ")\n";
    return ok ? 0 : 1;
  }

 private:
  static HarnessOptions Options(std::uint64_t seed, const std::filesystem::path& dataDir) {
    HarnessOptions o;
    o.seed = seed;
    o.dataDir = dataDir;  // empty: a fresh folder, a new player
    o.wholeGame = true;
    return o;
  }

  bool Step(const char* what, double seconds, const std::function<bool()>& done) {
    // The limit counts the world's own time, not wall time: a step of 5 seconds begun at 2.0 gives
    // up once the clock reaches 7.0. A condition that already holds takes no time, and one met by
    // the last frame still counts, since it is asked again after the loop.
    const double end = world_.time() + seconds;
    while (!done() && world_.time() < end) world_.Step();
    const bool ok = done();
    out_ << (ok ? "ok   " : "FAIL ") << what << " at " << world_.time() << " s\n";
    return ok;
  }
  // Runs the action once, with no waiting, so whatever it needs must have been reached by an
  // earlier Step.
  bool Do(const char* what, const std::function<bool()>& act) {
    const bool ok = act();
    out_ << (ok ? "ok   " : "FAIL ") << what << " at " << world_.time() << " s\n";
    return ok;
  }
  bool Check(const char* what, const std::function<bool()>& test) { return Do(what, test); }

  eng::GameObject* Popup(PopupName n) const {
    PopupModule* m = PopupManager::instance() ? PopupManager::instance()->Find(n) : nullptr;
    return m ? m->PopupObj : nullptr;
  }
  // Requires both an open popup and an active button, so that the click that follows has a target.
  // A missing manager, popup or button counts as not ready yet, and Step goes on waiting.
  bool Ready(PopupName n, const char* button) const {
    eng::GameObject* p = Popup(n);
    eng::GameObject* b = p ? p->Find(button) : nullptr;
    return PopupManager::IsOpen(n) && b && b->activeInHierarchy();
  }
  bool PopupReady() const { return Ready(PopupName::POPUP_LEVEL, "Board/bPlay"); }

  // Taps chosen by the runner's greedy policy, each made when the game accepts taps.
  bool PlayGreedy() {
    PolicyPlayer greedy(PolicyKind::Greedy);
    const GameResult r = greedy.PlayOn(game_, seed_);
    out_ << "     " << r.taps << " taps, " << game_.control().MoveCount() << " moves left, state "
         << GameStateName(GameManager::state()) << "\n";
    // Finishing is not enough: a lost level, or one that ended without a tap, fails the step.
    return r.finished && r.taps > 0 && GameManager::state() == GameState::Win;
  }

  std::ostream& out_;
  std::uint64_t seed_;
  Harness game_;
  eng::World& world_;
};

}  // namespace

int RunHeadlessFlow(std::ostream& out, std::uint64_t seed, const std::filesystem::path& dataDir) {
  // The temporary Flow, and the game it owns, lives until Run has returned and is destroyed before
  // the caller goes on.
  return Flow(out, seed, dataDir).Run();
}
