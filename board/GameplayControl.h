#pragma once
// The board controller of the play screen: owns the grid, sets a level up from its file, takes
// taps, runs gravity and refill, the match check, the hint and the shuffle, and keeps moves, score
// and goals. One per running game (World): GameplayControl::instance().
#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "board/BlockRef.h"
#include "board/GamePrefabDatabase.h"
#include "board/ItemDatabase.h"
#include "board/NextBlockInstModule.h"
#include "board/TapLock.h"
#include "core/AudioClipType.h"
#include "core/Enums.h"
#include "engine/Components.h"
#include "engine/Event.h"
#include "engine/GameLocals.h"
#include "engine/GameObject.h"
#include "engine/Routine.h"
#include "engine/Skeleton.h"
#include "engine/SmallBlocks.h"

class BlockBase;
class Cell;
class CellItemBase;
class Target;
class TargetControl;
class StartNewGameMissionBoard;
class BoosterItem;
struct LevelSetup;
struct LevelGoalSetup;
struct LevelCellSetup;

// A board sound: through the sound manager when the game has one (its switches apply), otherwise
// (the headless harness) by the identifier's name on the world's audio.
void PlayBoardSound(eng::World& world, AudioClipType type);

class GameplayControl : public eng::Behaviour, public eng::GameInstance<GameplayControl> {
 public:
  // ---- Fields ----
  eng::Canvas* GamePlayTopCanvas = nullptr;
  eng::GameObject* GamePlayUIBottomRect = nullptr;
  eng::SkeletonAnimation* character = nullptr;
  std::vector<NextBlockInstModule> NextBlocksInst;
  // The goal board shown at level start; set-up begins its sequence. Null: the level accepts taps
  // right after set-up.
  StartNewGameMissionBoard* missionBoard = nullptr;
  BoosterItem* boosterItemUsing = nullptr;
  eng::Image* iGameplayUILayer = nullptr;
  std::vector<BoosterItem*> listBooster;
  std::vector<eng::GameObject*> listFireworks;
  std::vector<int> listCellInstID;
  int shuffleBoardCount = 0;
  eng::TextRenderer* tMoveCount = nullptr;
  std::string createSpecialEffectPrefab = "CreateSpecialBlockEffect";
  TargetControl* targetControl = nullptr;
  float hiddenTargetShift = 60;  // half a goal slot: a hidden slot moves the container by this
  eng::GameObject* board = nullptr;
  float boardCellSize = 1;
  GamePrefabDatabase prefabDatabase;
  ItemDatabase itemDatabase;
  BlockBase* blockClick = nullptr;
  eng::Image* iWinBackground = nullptr;
  eng::SkeletonAnimation* winAnimation = nullptr;
  std::vector<BlockType> listBlockTypeForHatEffect;
  std::vector<CellType> listCellTypeForHatEffect;
  eng::GameObject* startStarsBar = nullptr;
  eng::Image* iScorebar = nullptr;
  std::vector<eng::GameObject*> listScorebarStars;
  std::vector<int> listStarScores;

 private:
  int _score = 0;

 public:
  int scoreTemp = 0;
  bool canShowContinuePopupUp = true;
  int Star = 0;

 private:
  int _moveCount = 0;

 public:
  eng::TextRenderer* tMoveRest = nullptr;
  eng::Event<> OnMoveCountDecrease;  // one per game, like the controller
  eng::RoutineHandle setCharacterAnimationCrt;
  std::vector<std::vector<Cell*>> Cells;  // Cells[x][y]
  int boardW = 9, boardH = 9;
  std::vector<Cell*> listAllCells;
  std::vector<AudioClipType> listInGameAudioClipName;
  std::vector<BlockBase*> listBlockToClear;
  std::vector<CellItemBase*> boss, miniBoss;
  eng::RoutineHandle moveDownCrt;
  std::vector<Cell*> listPumpkinCells;
  bool isLastMoveBreakPumpkin = false;
  eng::Event<> OnAllBlockMoveCompletedAction;
  std::vector<Cell*> listCells;
  eng::RoutineHandle checkHaveMatchCrt;
  int shuffleBoardMax = 5;
  std::vector<BlockRef> listBlockHint;  // kept until the next hint or tap
  bool haveBlockHint = false;  // listBlockHint is "not null"

  // ---- Set-up ----
  void StartNewGame();
  // The camera of the level set up last: looking at the board, sized to its columns. A game whose
  // play screen appears behind a window fade sets cameraWaitsForPlayWindow, and the play screen
  // calls ShowPlayCamera when it is shown, so the board is never seen under the screen before it.
  bool cameraWaitsForPlayWindow = false;
  void ShowPlayCamera();
  void CreateBoard(int width, int height);
  BlockBase* CreateBlock(eng::Vec3 pos, BlockType type);
  CellItemBase* CreateCellItem(eng::Vec3 pos, CellType type);
  Cell* GetCell(int x, int y) const;  // null outside the board
  // The playable cells of the level that no block can ever reach (Cell::neverFed).
  std::vector<Cell*> CellsNeverFed() const;

  // ---- Taps ----
  // Taps are accepted: no lock on taps is held and the level is played (never after its win or
  // loss began).
  bool canClick() const;
  // A lock on taps, held until the token is released or destroyed (board/TapLock.h).
  TapLock HoldTaps() { return tapLocks_.Hold(); }
  SharedTapLock HoldTapsShared() { return tapLocks_.HoldShared(); }
  int TapLocksHeld() const { return tapLocks_.Held(); }
  void GetNormalBlocksToClear(Cell* cellBase);

  // ---- Gravity and refill ----
  void MoveDown(float time);
  void OnABlockMoveCompleted();
  void OnAllBlockMoveCompleted();
  void CreateNewBlock(Cell* cell, float time);
  // The shuffle's end: its lock on taps is released and gravity restarts.
  void SetCanClick();
  bool HaveBlockMovingOrEffecting() const;
  bool CheckNextBlockInstCondition(const NextBlockInstModule& q, Cell* s);

  // ---- Match check, hint, shuffle ----
  void CheckHaveMatch();
  void ShuffleBoard();
  void Hint();
  void StopHint();
  void RestartHint();  // cancels a pending hint and schedules one in 3 s
  // Returns every pooled object of the level (blocks, items, effects) to the pool. First the
  // board lets go of them: cells unlinked, hint stopped and its list emptied, the board's lists,
  // routines and delayed calls dropped. Every caller that empties the pool goes through here.
  void ClearPool();
  // The same for a world whose board may be absent (screens without a level): the pool alone.
  static void ClearPool(eng::World& world);

  // ---- Goals, moves, score ----
  int Score() const { return _score; }
  void SetScore(int v);
  int MoveCount() const { return _moveCount; }
  void SetMoveCount(int v);
  Target* FindTargetMatch(BlockBase* block);
  Target* FindTargetMatch(BlockType blockType, int blockID, bool subRealTimeAmount);
  // The first open goal counting the item's kind, with units reserved: one, or for a jelly box
  // up to three (never more than the goal still needs, so any amount can be reached); the units
  // reserved go to `reserved` when given.
  Target* FindTargetCellMatch(CellItemBase* cellItem, bool checkID, int* reserved = nullptr);
  bool CheckWinRealtime();
  bool CheckWin();
  void Win();
  void CheckLose();
  void ForceLose();
  // A countdown block ran out in this move. The tap lowers the moves before its clears count, so
  // the level's fate waits for the board to settle: taps are refused until then, and the level is
  // lost if such a block is still on the board (unless every goal is reserved: then it is won).
  void OnCountdownExpired();
  bool CountdownDecisionPending() const;
  void Lose(bool showContinue);
  const std::vector<Target*>& Targets() const;  // the goal displays; display k shows the level's goal k
  // ---- End of level (board/GameplayControlEnd.cpp) ----
  // The pause button: opens the pause popup only while taps are allowed in play.
  void Pause();
  // Play goes on after the pause popup (which gives its lock on taps back itself), and the
  // end-of-level checks that were refused during the pause run again once the board is quiet.
  void Resume();
  void ShowWinAnimation();
  void ShowWinPopup();
  bool LoseRunning() const;  // a loss sequence runs (until its popup opens)

  // ---- Mascot, sound ----
  void SetCharacterAnimation(const std::string& animName, bool loop, float delay);
  // Effects and music go through the sound manager, so its switches apply. A board without one
  // (the headless harness) plays by the identifier's name on the engine's audio.
  void PlaySound(AudioClipType type);
  void PlaySound(std::string_view name);  // by identifier name; an unknown name logs and is skipped
  void PlayMusic(AudioClipType type);
  void StopMusic();

  // ---- Board-wide effects (board/GameplayControlEffects.cpp) ----
  // Hits the listed blocks one by one (1 s, then one every 0.2 s) with a skill centred on cellBase.
  void ClearBlockBySpecialSkill(const std::vector<BlockBase*>& listBlock, Cell* cellBase);
  void ClearBlockBySpecialSkill(std::span<const BlockRef> listBlock, Cell* cellBase);
  void PumpkinEffect();
  void InstantiateNewPumpkin(Cell* _cellBase, Cell* newCell);
  void CreateHatItem(Cell* cellTemp);
  Cell* GetRandomCellHaveBlock(bool avoidBubble);
  void ShakeCamera(float time, float delay);
  void CharacterAnimationComplete(eng::TrackEntry& trackEntry);
  void PlayCandyShowShieldSound();
  void PlayCandyHideShieldSound();
  int runningSkillSweeps = 0;  // paced skill sweeps not yet ended (quiet-board test)
  // The block lists of the running paced sweeps: a block in one is held by that skill.
  // Their own copies come from the thread's small blocks: a sweep in play allocates nothing.
  std::vector<const eng::SmallVector<BlockRef>*> skillSweepLists;
  // Something still holds the block in its effect: its own routine, delayed call or tween, a
  // running skill that gathered it, or the special it was pulled into. Such a block is never
  // released by force.
  bool IsBlockHeld(const BlockBase& b);
  int stuckBlockReleases = 0;  // blocks the gravity sweep released by force in this level

  // ---- Hooks for the parts that build on the board ----
  // A tap while a booster is armed: the booster spawns its effect on the cell.
  std::function<void(Cell*)> onArmedBoosterTap;
  // A level starts (after the goal board is shown): the booster slots take their level-start state.
  std::function<void()> onNewGameBoosters;

  eng::TextRenderer* scoreText = nullptr;  // score shown beside the goals

  // ---- State read by the headless harness ----
  // Work in flight that a "quiet board" must wait for besides the cells themselves.
  int pendingRefills = 0;   // refill routines not yet ended
  int pendingClears = 0;    // clear routines not yet ended
  int flyingEffects = 0;    // goal icons and merge sprites in the air
  // Projectiles on their way to a big boss: a last move's may still win the level, so its loss
  // waits for them.
  int bossAttacksInFlight = 0;
  int loseCalls = 0;        // Lose() calls in this level
  bool winStarted = false;  // the win sequence ran in this level
  // Nothing moves, waits or flies, and no settle, match check or shuffle is pending.
  bool IsBoardQuiet() const;
  // The win sequence's routine runs (the moves bonus, the wait for a quiet board, the pause).
  bool WinSequenceRunning() const;
  // Some cell's block is effecting.
  bool AnyBlockEffecting() const;

  // Engine hooks.
  void Awake() override;
  void Start() override;
  void Update() override;
  void OnDestroy() override;
  ~GameplayControl() override;

  bool boardCreated() const { return !listAllCells.empty(); }

 private:
  // A new level: the last one's state dropped, the file set up, play begun (music, goal board, hint).
  void ResetPlayState();
  void BeginPlay();
  // Level set-up, in the order LoadLevel runs it.
  void LoadLevel();
  void SetUpScoreAndMoves(const LevelSetup& r);
  void SetUpGoalDisplays(const std::vector<LevelGoalSetup>& goals);
  void SetUpLevelCell(Cell& cell, const LevelCellSetup& cd);  // teleports, bubble, kind, spawn rule
  void CreateLevelBlock(Cell& cell, const LevelCellSetup& cd);
  void CreateLevelCellItem(Cell& cell, const LevelCellSetup& cd);
  void AddSpawnColour(int id);  // a colour the refill may draw, once
  // A tap, in the order GetNormalBlocksToClear runs it.
  void MissTap(BlockBase& t);
  void AttackBossesBesideGroup(int n);  // the first n blocks of listBlockToClear
  void PullIntoSpecial(BlockBase& b, const BlockBase* tappedBlock, Cell& tapped);
  void CreateSpecialFromGroup(Cell& tapped, BlockType type, int colour);
  // A refill, in the order CreateNewBlockCrt runs it.
  BlockBase* SpawnRefillBlock(Cell& cell);  // null only when not even a normal block can be made
  BlockBase* SpawnQueuedBlock(Cell& cell, eng::Vec3 p);
  void ApplyNewBlockRule(BlockBase& block);
  void SlideRefillBlockIn(BlockBase& block, Cell& cell);
  int DrawSpawnColour();  // one of the level's colours (draws from the run's generator)
  void CalcCameraSize(float defaultCameraSize);
  float playCameraSize_ = 10;
  bool playCameraPending_ = false;
  void ColumnAnalysis();
  void MarkCellsNeverFed();
  void FillEmptyCellsAtStart();
  void RefreshAllGroups();
  eng::Routine MoveDownCrt(float time);
  eng::Routine CreateNewBlockCrt(float time, Cell* cell);
  eng::Routine CheckHaveMatchCrt();
  eng::Routine ShuffleBoardCrt();
  eng::Routine WinCrt();
  eng::Routine LoseCrt(bool showContinue);
  eng::Routine ResumeChecksCrt();
  eng::Routine CountdownSettleCrt(TapLock taps);
  bool BoardSettled() const;  // the quiet-board test, without the countdown decision itself
  eng::Routine DelayedCharacterAnimationCrt(std::string animName, bool loop, float delay);
  void ScheduleHint(float seconds);
  void UpdateStars();
  bool shuffling_ = false;
  TapLocks tapLocks_;
  TapLock shuffleTapLock_;  // from the shuffle's start to SetCanClick
  bool startFill_ = false;  // the start's fill runs: the board has not answered a move yet
  std::uint64_t moveDownGeneration_ = 0;
  std::uint64_t checkGeneration_ = 0;
  eng::RoutineHandle winCrt_;
  eng::RoutineHandle loseCrt_;
  eng::RoutineHandle resumeChecksCrt_;
  eng::RoutineHandle countdownCrt_;
  bool winPopupShown_ = false;
};
