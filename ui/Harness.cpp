/*
 * Runs a game world without a player: it builds the world, puts a level record into the level
 * cache, starts it, taps cells, steps frames and reads the board back as JSON. Loading, starting,
 * tapping and stepping first make this world the current one, because GameManager is reached
 * through static calls. The order is construct, load, Start, then taps mixed with frames;
 * PlayGreedy runs that last loop by itself. LevelSetUpWarnings takes the same path on a
 * short-lived harness to examine a board as it stands right after set-up.
 */
#include "ui/Harness.h"

#include <algorithm>
#include <fstream>
#include <sstream>

#include "blocks/BoosterControl.h"
#include "blocks/BoosterItem.h"
#include "board/BlockBase.h"
#include "board/Cell.h"
#include "board/CellItemBase.h"
#include "board/GameLink.h"
#include "board/GameplayControl.h"
#include "board/LevelItemCheck.h"
#include "board/LevelSetup.h"
#include "board/PlayScene.h"
#include "board/Target.h"
#include "core/GameManager.h"
#include "core/LevelData.h"
#include "core/LevelLimits.h"
#include "core/Vocabulary.h"
#include "engine/Files.h"
#include "engine/Log.h"
#include "services/Analytics.h"
#include "ui/GameScene.h"
#include "ui/UiComponents.h"

namespace {
constexpr int kSpecialValue = 5;  // what a tap on a special is worth to the greedy policy
}

// The paths and the platform are moved out of the options; the flags read further down are plain
// values and still hold after that.
Harness::Harness(HarnessOptions options) {
  RegisterGameComponents();
  eng::WorldOptions wo;
  wo.assetsDir = std::move(options.assetsDir);
  wo.dataDir = std::move(options.dataDir);
  wo.seed = options.seed;
  wo.platform = std::move(options.platform);
  world_ = std::make_unique<eng::World>(std::move(wo));
  world_->MakeCurrent();
  if (options.wholeGame) {
    const GameScene scene = BuildGameScene(*world_);
    gameManager_ = scene.gameManager;
    control_ = scene.gameplay;
  } else {
    eng::GameObject* gm = world_->Create("GameManager");
    gameManager_ = gm->AddComponent<GameManager>();
    // Without the goal board it is not built at all: a headless start reads and builds less.
    const PlayScene play = BuildPlayScene(*world_, {.missionBoard = options.missionBoard});
    control_ = play.control;
    // GiveBooster and SelectBooster look up the booster slots in the world, so the play screen
    // built alone gets them here.
    AddBoostersToPlayScene(*world_, play.root, control_);
    if (options.analytics) {
      // Only the analytics unit: the rest of the service hub (ads) would change how levels end.
      auto* a = world_->Create("Analytics")->AddComponent<Analytics>(
          std::make_unique<JsonLinesAnalytics>(world_->dataDir()));
      a->Init();
    }
  }
  world_->Step();  // first frame: the game state starts, the controller builds its grid
}

// Another harness may have been used last, so this world is made current again before it is torn
// down; code that runs during the teardown and asks for the current world then meets the right
// one.
Harness::~Harness() {
  if (world_) world_->MakeCurrent();
  world_.reset();
}

// LoadLevelOffline takes no argument, so the number is set first. Success is read from the cache:
// it means a record stands under this number afterwards.
bool Harness::LoadLevel(int level) {
  world_->MakeCurrent();
  GameManager::SetCurrentLevel(level);
  GameManager::LoadLevelOffline();
  return GameManager::levelDataDict().count(level) != 0;
}

// A refused text returns before the cache and the current level are touched, so a level loaded
// earlier can still be started.
bool Harness::LoadLevelText(const std::string& text, const std::string& fileName, int level) {
  world_->MakeCurrent();
  auto record = ParsePlayableLevel(text, fileName);
  if (!record) return false;
  LoadLevelRecord(std::move(*record), level);
  return true;
}

// Replaces a record already cached under the same number. With the default number a custom level
// therefore takes the place of level 1 in this process.
void Harness::LoadLevelRecord(LevelDataModule record, int level) {
  world_->MakeCurrent();
  GameManager::levelDataDict()[level] = std::move(record);
  GameManager::SetCurrentLevel(level);
}

// The size limit applies before parsing. The parser gets the bare file name without its folders,
// and an unreadable file leaves the cache as it was.
bool Harness::LoadLevelFile(const std::filesystem::path& file, int level) {
  const eng::FileText read = eng::ReadRegularFile(file, kMaxLevelFileBytes);
  if (!read.text) {
    eng::LogWarning("Harness: cannot read level file ", file.string(), " (", read.error, ")");
    return false;
  }
  return LoadLevelText(*read.text, file.filename().string(), level);
}

// The result comes from the state that StartNewGame leaves behind. ShowingMission counts as
// started too, although taps are not accepted yet, so call RunUntilQuiet before the first tap.
bool Harness::Start() {
  world_->MakeCurrent();
  if (!GameManager::levelDataDict().count(GameManager::CurrentLevel())) return false;
  GameManager::state() = GameState::Map;  // the level popup's Play button is pressed on the map
  control_->StartNewGame();
  return GameManager::state() == GameState::Playing || GameManager::state() == GameState::ShowingMission;
}

// Compares the record's set-up with the live board, so it belongs after Start. A missing record
// yields a text of its own, which keeps an empty result meaning that no problem was found.
std::string Harness::SetUpProblem() const {
  world_->MakeCurrent();
  const auto setup = gamelink::CurrentLevelSetup();
  if (!setup) return "the level has no record";
  return FindItemSetUpProblem(*control_, *setup);
}

bool Harness::IsQuiet() const { return control_->IsBoardQuiet(); }

bool Harness::AcceptsTaps() const {
  return GameManager::state() == GameState::Playing && control_->canClick() && control_->MoveCount() > 0 &&
         control_->IsBoardQuiet() && !BoosterInUse();
}

bool Harness::BoosterInUse() const {
  const BoosterControl* b = BoosterControl::instanceIn(*world_);
  return b && b->IsUsing();
}

// Slot and catalogue entry are both looked up before anything is given, so a failure leaves the
// slot unchanged. Without a booster control both lookups are null and the result is false.
bool Harness::GiveBooster(int slot, BoosterType type) {
  world_->MakeCurrent();
  BoosterControl* b = BoosterControl::instanceIn(*world_);
  BoosterItem* item = b ? b->Slot(slot) : nullptr;
  const BoosterDatabaseModule* entry = b ? b->boosterDatabase.Find(type) : nullptr;
  if (!item || !entry) return false;
  item->Give(*entry);
  return true;
}

// The click's effect is read back instead of assumed: the item must report USE, and the board must
// hold this same item as the one in use.
bool Harness::SelectBooster(int slot) {
  world_->MakeCurrent();
  BoosterControl* b = BoosterControl::instanceIn(*world_);
  BoosterItem* item = b ? b->Slot(slot) : nullptr;
  if (!item) return false;
  item->OnClick();
  return item->Status() == BoosterItemStatus::USE && control_->boosterItemUsing == item;
}

// True means that a cell exists there and got the press, not that the game acted on it; ask
// AcceptsTaps first when that matters.
bool Harness::Tap(int x, int y) {
  world_->MakeCurrent();
  Cell* c = control_->GetCell(x, y);
  if (!c) return false;
  c->OnMouseDown();
  return true;
}

void Harness::StepFrames(int frames) {
  world_->MakeCurrent();
  for (int i = 0; i < frames; ++i) world_->Step();
}

// The order of the checks matters. Win returns at once, because during the win sequence the moves
// can be at 0 on a quiet board, and the last line would then report the end before the score is
// final.
bool Harness::LevelOver() const {
  const GameState s = GameManager::state();
  if (s == GameState::Lose || s == GameState::MoreMove) return true;
  // A won level is over once its score is final (the moves bonus counted); the board then empties.
  if (s == GameState::Win) return control_->winStarted && !control_->WinSequenceRunning();
  // Catches a loss that has begun while the state is not yet Lose or MoreMove.
  if (control_->loseCalls > 0) return true;
  // Zero moves alone do not end the level: blocks set off by the last tap may still be falling and
  // counting towards the goals.
  return control_->MoveCount() <= 0 && control_->IsBoardQuiet();
}

// The test comes before the step, so a board that is ready at once returns 0. The state after the
// last step is not tested: a board that needs 10 steps returns 10 with a budget of 11, but -1 with
// a budget of 10.
int Harness::RunUntilQuiet(int maxFrames) {
  world_->MakeCurrent();
  for (int frames = 0; frames < maxFrames; ++frames) {
    if (AcceptsTaps() || LevelOver()) return frames;
    // The goal board and the tutorial can lie over a quiet board, so those states are stepped
    // through; returning there would hand the caller a board that takes no taps yet.
    if (GameManager::state() != GameState::ShowingMission && GameManager::state() != GameState::Tutorial &&
        control_->IsBoardQuiet() && control_->canClick() && !BoosterInUse())
      return frames;
    world_->Step();
  }
  return -1;
}

// The ordered JSON type keeps the keys in the order they are written here, so reordering these
// lines changes the printed text. A cell without a block or item writes 0 in those fields, which
// keeps the same keys on each cell.
nlohmann::ordered_json Harness::State() const {
  nlohmann::ordered_json j;
  j["state"] = std::string(GameStateName(GameManager::state()));
  j["moves"] = control_->MoveCount();
  j["score"] = control_->Score();
  j["stars"] = control_->Star;
  auto targets = nlohmann::ordered_json::array();
  for (const Target* t : control_->Targets()) {
    nlohmann::ordered_json tj;
    tj["amount"] = t->Amount();
    tj["realTimeAmount"] = t->realTimeAmount;
    targets.push_back(std::move(tj));
  }
  j["targets"] = std::move(targets);
  auto cells = nlohmann::ordered_json::array();
  for (const Cell* c : control_->listAllCells) {
    nlohmann::ordered_json cj;
    cj["x"] = c->x;
    cj["y"] = c->y;
    cj["cell"] = ToInt(c->CellType());
    cj["block"] = c->block ? ToInt(c->block->BlockType()) : 0;
    cj["id"] = c->block ? c->block->BlockID() : 0;
    cj["level"] = c->block ? c->block->BlockLevel() : 0;
    cj["item"] = c->cellItemBase ? ToInt(c->cellItemBase->CellType()) : 0;
    cj["itemLevel"] = c->cellItemBase ? c->cellItemBase->CellLevel() : 0;
    cells.push_back(std::move(cj));
  }
  j["cells"] = std::move(cells);
  return j;
}

// A value must be strictly greater to replace the best, so the earlier cell wins a tie. Starting
// from 0 also drops cells with nothing to tap. With a special worth 5, a later group of 5 does not
// displace it but a group of 6 does.
std::optional<Harness::Move> Harness::GreedyMove() const {
  std::optional<Move> best;
  int bestValue = 0;
  std::vector<BlockBase*> group;
  // Room for the full 9 by 9 grid, so the buffer reused for each cell need not grow.
  group.reserve(81);
  for (Cell* c : control_->listAllCells) {
    BlockBase* b = c->block;
    if (!b || b->isMoving || b->isEffecting) continue;
    // A block held by a chain is passed over as a place to tap.
    if (c->cellItemBase && c->cellItemBase->CellType() == CellType::CHAIN) continue;
    int value = 0;
    if (b->IsSpecial()) {
      value = kSpecialValue;
    } else if (IsGroupClearKind(b->BlockType())) {
      group.clear();
      // The list is seeded with the block itself before the neighbours are gathered, so its size
      // is the whole group: a lone block gives 1 and is valued 0, a pair gives 2.
      group.push_back(b);
      c->GetNormalBlockAround(group);
      value = group.size() >= 2 ? static_cast<int>(group.size()) : 0;
    }
    if (value > bestValue) {
      bestValue = value;
      best = Move{c->x, c->y};
    }
  }
  return best;
}

// Makes at most one tap per frame and checks for the end before tapping. When no move is found the
// frames simply pass, so a stuck board runs until the budget is spent and comes back with finished
// false.
Harness::PlayResult Harness::PlayGreedy(int maxFrames) {
  world_->MakeCurrent();
  PlayResult r;
  for (; r.frames < maxFrames; ++r.frames) {
    if (LevelOver()) {
      r.finished = true;
      break;
    }
    if (AcceptsTaps())
      if (auto m = GreedyMove()) {
        Tap(m->x, m->y);
        ++r.taps;
      }
    world_->Step();
  }
  return r;
}

namespace {
// Goals on kinds whose new copies come only from requests or spawn rules, both in ID 0: a goal of
// another ID can take no more than the file places.
void WarnUnreachableGoalIds(const LevelDataModule& level, std::vector<std::string>& warnings) {
  for (int k = 0; k < static_cast<int>(level.targets.size()); ++k) {
    const LevelGoal g = level.Goal(k);
    // Goals for cell items, goals of amount 0 and goals in ID 0 are left out; the last can be
    // supplied by new blocks.
    if (g.isCellItemGoal || g.amount == 0 || g.id == 0) continue;
    const BlockType kind = g.block();
    if (kind != BlockType::BISCUIT && kind != BlockType::BOMB_TIME && kind != BlockType::CHANGE_COLOR) continue;
    int placed = 0;
    for (const CellDataSaveModule& c : level.cellsData)
      if (c.Kinds().blockType == kind && c.b[0] == g.id) ++placed;
    // A goal of 10 biscuits in ID 2 with 6 such biscuits placed is reported, since 10 > 6; with 10
    // placed it is not.
    if (g.amount > placed)
      warnings.push_back("goal " + std::to_string(k) + " wants " + std::to_string(g.amount) + " " +
                         std::string(Name(kind)) + " of ID " + std::to_string(g.id) + " but the level places " +
                         std::to_string(placed) + ", and new ones come in ID 0, so it can never be met");
  }
}

// Counts bombs placed in the level as well as those a spawn rule can bring; a rule with 0 percent
// brings none and is ignored.
bool HasTimeBombs(const LevelDataModule& level) {
  for (const CellDataSaveModule& c : level.cellsData)
    if (c.Kinds().blockType == BlockType::BOMB_TIME || (c.Spawn().percent > 0 && c.Spawn().blockType == BlockType::BOMB_TIME)) return true;
  return false;
}
}  // namespace

// The goal check needs just the record and runs first. The others read a started board, so a level
// that does not start returns with the goal warnings alone.
std::vector<std::string> LevelSetUpWarnings(const LevelDataModule& level) {
  Harness h;
  h.LoadLevelRecord(level);
  std::vector<std::string> warnings;
  WarnUnreachableGoalIds(level, warnings);
  if (!h.Start()) return warnings;
  const std::vector<int>& colours = h.control().listCellInstID;
  // An empty colour list is not reported, as it says nothing about which colours are in play.
  if (HasTimeBombs(level) && !colours.empty() && std::find(colours.begin(), colours.end(), 0) == colours.end())
    warnings.push_back("the level has time bombs but its colours lack colour 0: replacement bombs come in colour 0"
                       " and could never be grouped");
  std::string cells;
  for (const Cell* c : h.control().CellsNeverFed())
    cells += (cells.empty() ? "" : " ") + std::to_string(c->x) + "," + std::to_string(c->y);
  if (!cells.empty())
    warnings.push_back("cells " + cells +
                       " (column,row from the bottom) can never be fed: no spawn cell or teleport leads to them,"
                       " so they stay empty once cleared");
  std::string starved;
  for (const std::string& c : CellsStarvedByLastingItems(h.control())) starved += (starved.empty() ? "" : " ") + c;
  if (!starved.empty())
    warnings.push_back("cells " + starved +
                       " (column,row from the bottom) are fed only through a candy box or wind wheel, which never"
                       " leaves: once cleared they stay empty");
  for (std::string& w : GoalSupplyWarnings(h.control())) warnings.push_back(std::move(w));
  return warnings;
}
