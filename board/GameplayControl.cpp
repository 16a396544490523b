// GameplayControl: the controller's life, the grid, the level set-up and the creation of blocks
// and cell items. Taps, gravity, the match check and goals live in the GameplayControl*.cpp files.
#include "board/GameplayControl.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <string>

#include <nlohmann/json.hpp>

#include "board/BlockBase.h"
#include "board/Cell.h"
#include "board/CellBubble.h"
#include "board/CellItemBase.h"
#include "board/GameLink.h"
#include "board/MissionBoard.h"
#include "board/Target.h"
#include "core/AdsService.h"
#include "core/AnalyticsEvents.h"
#include "core/SoundOutput.h"
#include "core/Vocabulary.h"
#include "engine/Audio.h"
#include "engine/Input.h"
#include "engine/Log.h"
#include "engine/Pool.h"
#include "engine/Random.h"
#include "engine/Resources.h"
#include "engine/Templates.h"
#include "engine/Tween.h"
#include "engine/World.h"

// ---- The one controller of the running game ----

namespace {
// Whether a kind's template is a 2 by 2 block or item (authored in the template's fields).
bool TemplateFlag(const eng::Templates& templates, const std::string& name, const char* flag) {
  const nlohmann::json* t = templates.Get(name);
  if (!t) return false;
  auto comps = t->find("components");
  if (comps == t->end() || !comps->is_array()) return false;
  for (const auto& c : *comps)
    if (auto it = c.find(flag); it != c.end() && it->is_boolean() && it->get<bool>()) return true;
  return false;
}
}  // namespace

void GameplayControl::Awake() {
  listCellInstID.clear();
  prefabDatabase.Load(world().templates());
  if (auto text = world().resources().LoadText("databases/ItemDatabase")) itemDatabase.Load(*text);
}

// A destroyed controller is nobody's board, also while the rest of its world is torn down.
void GameplayControl::OnDestroy() { ResignInstance(); }

GameplayControl::~GameplayControl() {
  StopAllCoroutines();  // their frames count in our fields
}

void GameplayControl::Start() {
  if (winAnimation) winAnimation->enabled = false;
  if (!boardCreated()) CreateBoard(boardW, boardH);
  AdsService::Current().ShowBanner();
}

void GameplayControl::Update() {
  auto& input = world().input();
  if (!input.GetMouseButtonDown() || input.IsPointerOverUI()) return;
  const eng::Vec2 p = world().camera.ScreenToWorld(input.mousePosition());
  if (eng::GameObject* hit = world().Raycast(p))
    if (auto* cell = hit->GetComponent<Cell>()) cell->OnMouseDown();
}

namespace {

// The clip names as texts, made once: a sound played in a frame builds no string.
const std::string& ClipName(AudioClipType type) {
  static const auto names = [] {
    std::array<std::string, kAudioClipTypeCount + 1> n;
    for (int i = 0; i < kAudioClipTypeCount; ++i) n[static_cast<std::size_t>(i)] = kAudioClipTypeNames[i];
    n[kAudioClipTypeCount] = std::string(AudioClipTypeName(static_cast<AudioClipType>(-1)));
    return n;
  }();
  const int v = static_cast<int>(type);
  return names[static_cast<std::size_t>(v >= 0 && v < kAudioClipTypeCount ? v : kAudioClipTypeCount)];
}

}  // namespace

void PlayBoardSound(eng::World& world, AudioClipType type) {
  if (SoundOutput* out = SoundOutput::Of(&world)) out->DoPlaySound(type, -1, 0);
  else world.audio().PlaySound(ClipName(type));
}

void GameplayControl::PlaySound(AudioClipType type) { PlayBoardSound(world(), type); }

void GameplayControl::PlaySound(std::string_view name) {
  if (const auto type = AudioClipTypeFromName(name)) PlaySound(*type);
  else eng::LogWarning("GameplayControl: no sound named ", name);
}

void GameplayControl::PlayMusic(AudioClipType type) {
  if (SoundOutput* out = SoundOutput::Of(&world())) out->DoPlayMusic(type, true);
  else world().audio().PlayMusic(ClipName(type), true);
}

void GameplayControl::StopMusic() {
  if (SoundOutput* out = SoundOutput::Of(&world())) out->DoStopMusic();
  else world().audio().StopMusic();
}

// ---- Emptying the pool ----

void GameplayControl::ClearPool() {
  StopHint();
  listBlockHint.clear();
  haveBlockHint = false;
  for (Cell* c : listAllCells) {
    c->block = nullptr;
    c->cellItemBase = nullptr;
    c->bubble = nullptr;
    c->listBlockMatch.clear();
  }
  listBlockToClear.clear();
  boss.clear();
  miniBoss.clear();
  blockClick = nullptr;
  // Nothing of the board may act on the emptied grid (a late refill would fill it again).
  StopAllCoroutines();
  CancelInvoke();
  shuffleTapLock_.Release();  // its release was one of those calls
  world().pool().ClearAll();
}

void GameplayControl::ClearPool(eng::World& world) {
  if (GameplayControl* gc = instanceIn(world)) gc->ClearPool();
  else world.pool().ClearAll();
}

// ---- The grid ----

void GameplayControl::CreateBoard(int width, int height) {
  if (!board) board = world().Create("Board", gameObject);
  Cells.assign(static_cast<std::size_t>(width), std::vector<Cell*>(static_cast<std::size_t>(height), nullptr));
  listAllCells.clear();
  // A new control each game: its first sweep in play would grow the list of running ones.
  skillSweepLists.reserve(8);
  // The board holds its cells and, in play, their blocks, items and passing effects.
  board->ReserveChildren(static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4);
  const eng::Vec3 b = board->position();
  const std::string tmpl = GamePrefabDatabase::CellTemplateName(CellType::NORMAL);
  if (!world().templates().Has(tmpl)) eng::LogWarning("GameplayControl: no cell template ", tmpl, ", plain cells");
  for (int x = 0; x < width; ++x) {
    for (int y = 0; y < height; ++y) {
      // Cells live as long as the play screen: built from the template, not taken from the pool,
      // so that clearing the pool between levels leaves the grid alone.
      eng::GameObject* go = world().templates().Instantiate(tmpl, board);
      if (!go) go = world().Create("Cell", board);
      Cell* cell = go->GetComponent<Cell>();
      if (!cell) cell = go->AddComponent<Cell>();
      go->SetPosition(eng::Vec3(b.x - width / 2.f + 0.5f + x, b.y - height / 2.f + 0.5f + y, 0));
      cell->x = x;
      cell->y = y;
      cell->ApplyTile();
      go->name = "Cell_" + std::to_string(x) + "_" + std::to_string(y);
      Cells[x][y] = cell;
      listAllCells.push_back(cell);
    }
  }
  // Every cell looks at every other: their positions are read once, not once per pair.
  std::vector<eng::Vec3> positions;
  positions.reserve(listAllCells.size());
  for (const Cell* c : listAllCells) positions.push_back(c->position());
  for (Cell* c : listAllCells) c->GetAroundCells(positions);
  for (Cell* c : listAllCells) c->GetChildrenBigCell(positions);
}

Cell* GameplayControl::GetCell(int x, int y) const {
  if (x < 0 || y < 0 || x >= static_cast<int>(Cells.size()) || y >= static_cast<int>(Cells[x].size())) return nullptr;
  return Cells[x][y];
}

BlockBase* GameplayControl::CreateBlock(eng::Vec3 pos, BlockType type) {
  auto it = prefabDatabase.blockPrefabDict.find(type);
  if (it == prefabDatabase.blockPrefabDict.end()) return nullptr;
  eng::GameObject* go = world().pool().Spawn(it->second, pos, board);
  if (!go) return nullptr;
  auto* b = go->GetComponent<BlockBase>();
  if (!b) {
    eng::LogWarning("GameplayControl: template ", it->second, " carries no block");
    world().pool().Despawn(go);
  }
  return b;
}

CellItemBase* GameplayControl::CreateCellItem(eng::Vec3 pos, CellType type) {
  auto it = prefabDatabase.cellPrefabDict.find(type);
  if (it == prefabDatabase.cellPrefabDict.end() || type == CellType::NORMAL || type == CellType::NOONE) return nullptr;
  eng::GameObject* go = world().pool().Spawn(it->second, pos, board);
  if (!go) return nullptr;
  auto* item = go->GetComponent<CellItemBase>();
  if (!item) {
    eng::LogWarning("GameplayControl: template ", it->second, " carries no cell item");
    world().pool().Despawn(go);
  }
  return item;
}

// ---- Level set-up ----

namespace {
// A cell as the grid was built, for a level file to set up again.
void ResetCellForNewLevel(Cell& c) {
  c.isInstCell = false;
  c.isLastCell = false;
  c.lastCell = nullptr;
  c.SetCellType(CellType::NORMAL);
  c.block = nullptr;
  c.cellItemBase = nullptr;
  c.isSolid = false;
  // A cell the next file leaves out must not keep this level's teleports or tunnel.
  c.SetTeleportInID(-1);
  c.SetTeleportOutID(-1);
  c.isTunnel = false;
  c.instType = BlockType::NOONE;
  c.instTypePercent = 0;
  // A bubble left from the last level goes back quietly: it must not count toward that level's
  // goals or end it.
  if (c.bubble && c.bubble->gameObject->isSpawned()) {
    c.bubble->cellBase = nullptr;
    c.world().pool().Despawn(c.bubble->gameObject);
  }
  c.bubble = nullptr;
}
}  // namespace

void GameplayControl::StartNewGame() {
  if (gamelink::State() != GameState::Map) return;
  // Kinds without a piece would leave silent holes in the board: such a level is not started.
  if (const std::string kinds = gamelink::CurrentLevelKindsWithoutTemplate(prefabDatabase); !kinds.empty()) {
    eng::LogWarning("GameplayControl: level ", gamelink::CurrentLevel(),
                    " cannot be played in this version, no template for ", kinds);
    return;
  }
  if (!boardCreated()) CreateBoard(boardW, boardH);
  ResetPlayState();
  for (Cell* c : listAllCells) ResetCellForNewLevel(*c);
  LoadLevel();
  RefreshAllGroups();
  BeginPlay();
  FillEmptyCellsAtStart();
  playCameraPending_ = true;
  if (!cameraWaitsForPlayWindow) ShowPlayCamera();
}

void GameplayControl::FillEmptyCellsAtStart() {
  // A level authored with empty cells is filled while the goal board shows, as after a move: the
  // blocks above fall and the spawn cells drop new ones. No move was made, so the board's answers
  // to a move (pumpkins, obstacles) wait for the first one.
  for (Cell* c : listAllCells)
    if (c->CanMoveTo()) {
      startFill_ = true;
      MoveDown(0);
      return;
    }
}

void GameplayControl::ShowPlayCamera() {
  if (!playCameraPending_) return;
  playCameraPending_ = false;
  world().camera.position = eng::Vec2(0, 0);
  world().camera.orthographicSize = playCameraSize_;
}

void GameplayControl::ResetPlayState() {
  if (GamePlayTopCanvas) GamePlayTopCanvas->sortingOrder = -11;
  if (iWinBackground) {
    // The last level's win fade must not finish (and empty the board) during this one.
    eng::DOKill(static_cast<const void*>(iWinBackground), false);
    iWinBackground->color.a = 0;
    iWinBackground->gameObject->SetActive(false);
  }
  canShowContinuePopupUp = true;
  // Nothing of the previous level may hold this one's taps.
  shuffleTapLock_.Release();
  tapLocks_.NewLevel();
  loseCalls = 0;
  stuckBlockReleases = 0;
  winStarted = false;
  // Nothing of the previous level may act on this one.
  StopAllCoroutines();
  CancelInvoke();
  pendingRefills = 0;
  shuffling_ = false;
  startFill_ = false;
  if (missionBoard) missionBoard->Begin();
  if (onNewGameBoosters) onNewGameBoosters();
  SetMoveCount(0);
}

void GameplayControl::BeginPlay() {
  NextBlocksInst.clear();
  // Each level starts from the lists' own order (every release shuffles them), so a game plays
  // the same whatever level came before it.
  listBlockTypeForHatEffect.assign(kHatBlockKinds.begin(), kHatBlockKinds.end());
  listCellTypeForHatEffect.assign(kHatCellKinds.begin(), kHatCellKinds.end());
  shuffleBoardMax = 5;
  shuffleBoardCount = 0;
  if (listInGameAudioClipName.empty())
    listInGameAudioClipName = {AudioClipType::M_GAME_1, AudioClipType::M_GAME_2, AudioClipType::M_GAME_3};
  eng::ShuffleList::Shuffle(listInGameAudioClipName, world().random());
  PlayMusic(listInGameAudioClipName.front());
  gamelink::SetState(GameState::ShowingMission);
  if (!missionBoard) gamelink::SetState(GameState::Playing);  // no goal board: taps at once
  SetCharacterAnimation("idling", true, 0);
  AnalyticsEvents::Current().Level_Start(gamelink::CurrentLevel());
  if (gamelink::RecordLevelStart()) AnalyticsEvents::Current().Level_Retry(gamelink::CurrentLevel());
  ScheduleHint(3);
  // A level authored without a move is shuffled once play begins, not only after a first miss.
  CheckHaveMatch();
}

void GameplayControl::LoadLevel() {
  for (Target* t : Targets()) t->Clear();
  listCellInstID.clear();
  auto setupOpt = gamelink::CurrentLevelSetup();
  if (!setupOpt) {
    eng::LogWarning("GameplayControl: level ", gamelink::CurrentLevel(), " has no record, the board stays empty");
    ColumnAnalysis();
    return;
  }
  const LevelSetup& r = *setupOpt;
  SetUpScoreAndMoves(r);
  SetUpGoalDisplays(r.targets);
  // The board is centred on the columns and rows the level uses.
  int maxX = 0, minY = 9;
  for (const LevelCellSetup& cd : r.cells) {
    Cell* cell = GetCell(cd.x, cd.y);
    if (!cell) continue;
    if (cd.cellType != CellType::NOONE) {
      maxX = std::max(maxX, cd.x);
      minY = std::min(minY, cd.y);
    }
    SetUpLevelCell(*cell, cd);
    CreateLevelBlock(*cell, cd);
    CreateLevelCellItem(*cell, cd);
  }
  if (board) board->SetPosition(eng::Vec3(0, 0.5f, 0) + eng::Vec3((9 - maxX - 1) * 0.5f, minY * -0.5f, 0));
  CalcCameraSize(10.f - (9 - maxX));
  ColumnAnalysis();
}

void GameplayControl::AddSpawnColour(int id) {
  if (std::find(listCellInstID.begin(), listCellInstID.end(), id) == listCellInstID.end()) listCellInstID.push_back(id);
}

void GameplayControl::SetUpScoreAndMoves(const LevelSetup& r) {
  listStarScores = r.starsScore;
  SetScore(0);
  Star = 0;
  // The first two star marks sit along the score bar in proportion to their thresholds.
  if (startStarsBar && listScorebarStars.size() >= 3 && listStarScores.size() >= 3 && listStarScores[2] > 0) {
    const float e = listScorebarStars[2]->parent() ? listScorebarStars[2]->parent()->localPosition.x : 0;
    const float s = startStarsBar->localPosition.x;
    for (int k = 0; k < 2; ++k)
      if (eng::GameObject* p = listScorebarStars[k]->parent())
        p->localPosition = eng::Vec3((e - s) * listStarScores[k] / listStarScores[2] + s, p->localPosition.y, 0);
  }
  SetMoveCount(r.limitMove);
}

void GameplayControl::SetUpGoalDisplays(const std::vector<LevelGoalSetup>& goals) {
  const std::vector<Target*>& displays = Targets();
  if (targetControl && targetControl->container) targetControl->container->localPosition = eng::Vec3(0, 0, 0);
  for (std::size_t k = 0; k < goals.size(); ++k) {
    const LevelGoalSetup& g = goals[k];
    if (k < displays.size()) {
      Target* t = displays[k];
      if (g.amount != 0) {
        t->InitTargets(g.isBlockData, g.cellType, g.blockType, g.id, g.amount);
        t->gameObject->SetActive(true);
        t->Show();
      } else {
        t->gameObject->SetActive(false);
        if (targetControl && targetControl->container) targetControl->container->localPosition.x += hiddenTargetShift;
      }
    } else if (g.amount != 0) {
      eng::LogWarning("GameplayControl: goal ", k, " has no display and is ignored");
    }
    if (g.blockType == BlockType::NORMAL) AddSpawnColour(g.id);
  }
  for (std::size_t k = goals.size(); k < displays.size(); ++k) displays[k]->gameObject->SetActive(false);
}

void GameplayControl::SetUpLevelCell(Cell& cell, const LevelCellSetup& cd) {
  cell.SetTeleportInID(cd.tI);
  cell.SetTeleportOutID(cd.tO);
  cell.isTunnel = false;
  const std::string bubbleTemplate = GamePrefabDatabase::CellTemplateName(CellType::BUBBLE);
  if (cd.bb == 1) {
    if (eng::GameObject* go = world().templates().Has(bubbleTemplate)
                                  ? world().pool().Spawn(bubbleTemplate, cell.position(), cell.gameObject)
                                  : nullptr)
      if (auto* bubble = go->GetComponent<CellBubble>()) {
        cell.bubble = bubble;
        bubble->cellBase = &cell;
      }
    if (!cell.bubble) eng::LogWarning("GameplayControl: no bubble could be made at ", cd.x, ",", cd.y);
  }
  cell.SetCellType(cd.cellType);
  cell.instType = cd.instType;
  cell.instTypePercent = cd.instTypePercent;
}

void GameplayControl::CreateLevelBlock(Cell& cell, const LevelCellSetup& cd) {
  if (cd.blockType == BlockType::NOONE) return;
  BlockBase* block = nullptr;
  auto bt = prefabDatabase.blockPrefabDict.find(cd.blockType);
  const bool big = bt != prefabDatabase.blockPrefabDict.end() && TemplateFlag(world().templates(), bt->second, "isBlockBig");
  if (big) {
    // A 2 by 2 block is made once, by its anchor cell, and stands in all four.
    if (cd.b[3] == 1) {
      block = CreateBlock(cell.position() + eng::Vec3(0.5f, 0.5f, 0), cd.blockType);
      if (block)
        for (Cell* k : cell.listChildrenBigCells) k->block = block;
    }
  } else {
    block = CreateBlock(cell.position(), cd.blockType);
  }
  if (!block) {
    if (!big || cd.b[3] == 1)
      eng::LogWarning("GameplayControl: no ", Name(cd.blockType), " block could be made at ", cd.x, ",", cd.y);
    return;
  }
  block->SetBlockLevel(cd.b[1]);
  block->gameObject->SetParent(board);
  block->SetBlockID(cd.b[0]);
  cell.block = block;
  block->SetCellBase(&cell);
  if (AddsToColorSet(cd.blockType)) AddSpawnColour(cd.b[0]);
}

void GameplayControl::CreateLevelCellItem(Cell& cell, const LevelCellSetup& cd) {
  if (cd.cellType == CellType::NOONE || cd.cellType == CellType::NORMAL) return;
  CellItemBase* item = nullptr;
  auto ct = prefabDatabase.cellPrefabDict.find(cd.cellType);
  const bool big = ct != prefabDatabase.cellPrefabDict.end() && TemplateFlag(world().templates(), ct->second, "isBigCellItem");
  if (big) {
    // Like a big block: made by its anchor cell, and all four cells are solid.
    if (cd.c[3] != 0) {
      item = CreateCellItem(cell.position() + eng::Vec3(0.5f, 0.5f, 0), cd.cellType);
      if (item)
        for (Cell* k : cell.listChildrenBigCells) {
          k->cellItemBase = item;
          k->isSolid = true;
        }
    }
  } else {
    item = CreateCellItem(cell.position(), cd.cellType);
  }
  if (!item) {
    if (!big || cd.c[3] != 0)
      eng::LogWarning("GameplayControl: no ", Name(cd.cellType), " item could be made at ", cd.x, ",", cd.y);
    return;
  }
  item->SetCellBase(&cell);
  cell.cellItemBase = item;
  item->SetCellType(cd.cellType);
  item->SetCellLevel(cd.c[1]);
  item->SetCellID(cd.c[0]);
  item->realTimeCellLevel = item->CellLevel();
  cell.isSolid = item->isSolid;
}

void GameplayControl::CalcCameraSize(float defaultCameraSize) {
  const float aspect = eng::kLogicalWidth / eng::kLogicalHeight;
  playCameraSize_ = std::max(8.2f, defaultCameraSize * 0.5625f / aspect);
}

void GameplayControl::ColumnAnalysis() {
  for (int x = 0; x < boardW; ++x) {
    for (int y = boardH - 1; y >= 1; --y)
      if (Cells[x][y]->CellType() != CellType::NOONE) {
        Cells[x][y]->isInstCell = true;
        break;
      }
    Cell* bottom = nullptr;
    for (int y = 0; y < boardH; ++y)
      if (Cells[x][y]->CellType() != CellType::NOONE) {
        bottom = Cells[x][y];
        bottom->isLastCell = true;
        break;
      }
    const int b = bottom ? bottom->y : 0;
    for (int y = 0; y < boardH; ++y) Cells[x][y]->lastCell = bottom;
    for (int y = 0; y < boardH; ++y) {
      Cell* c = Cells[x][y];
      if (c->CellType() == CellType::NOONE && y > b) c->isTunnel = true;
      c->GetDownCell();
    }
    // Row 0 keeps the links of the first pass.
    for (int y = boardH - 1; y >= 1; --y) Cells[x][y]->GetDownCell();
  }
  MarkCellsNeverFed();
}

void GameplayControl::MarkCellsNeverFed() {
  // New blocks enter at the spawn cells that take them (not a teleport exit, which its entry
  // feeds) and travel only down the links; a cell none of those paths reaches stays empty for good.
  for (Cell* c : listAllCells) c->neverFed = true;
  std::vector<Cell*> reached;
  for (Cell* c : listAllCells)
    if (c->isInstCell && c->TeleportOutID() < 0) reached.push_back(c);
  while (!reached.empty()) {
    Cell* c = reached.back();
    reached.pop_back();
    if (!c->neverFed) continue;  // a teleport loop comes back here
    c->neverFed = false;
    if (c->cellDown) reached.push_back(c->cellDown);
  }
  for (Cell* c : listAllCells)
    if (c->CellType() == CellType::NOONE) c->neverFed = false;
}

std::vector<Cell*> GameplayControl::CellsNeverFed() const {
  std::vector<Cell*> cells;
  for (Cell* c : listAllCells)
    if (c->neverFed) cells.push_back(c);
  return cells;
}

void GameplayControl::RefreshAllGroups() {
  for (Cell* c : listAllCells) c->GetListBlockMatch();
}

const std::vector<Target*>& GameplayControl::Targets() const {
  static const std::vector<Target*> none;
  return targetControl ? targetControl->listTargets : none;
}

// ---- Mascot ----

void GameplayControl::SetCharacterAnimation(const std::string& animName, bool loop, float delay) {
  if (!character) return;
  if (delay == 0) {
    character->SetAnimation(0, animName, loop);
    return;
  }
  setCharacterAnimationCrt = StartCoroutine(DelayedCharacterAnimationCrt(animName, loop, delay));
}

eng::Routine GameplayControl::DelayedCharacterAnimationCrt(std::string animName, bool loop, float delay) {
  co_await eng::WaitForSeconds(delay);
  if (character) character->SetAnimation(0, animName, loop);
}
