// GameplayControl: moves, score and stars, and matching cleared things to goals.
#include <algorithm>
#include <string>

#include "board/BlockBase.h"
#include "board/Cell.h"
#include "board/CellItemBase.h"
#include "board/GameLink.h"
#include "board/GameplayControl.h"
#include "board/Target.h"
#include "core/AnalyticsEvents.h"
#include "core/Vocabulary.h"
#include "engine/Tween.h"
#include "engine/World.h"

namespace {
constexpr float kScoreBarTime = 0.5f;
constexpr int kJellyUnits = 3;  // a jelly box's third hit sends up to three pieces
}  // namespace

// ---- Moves ----

void GameplayControl::SetMoveCount(int v) {
  const int old = _moveCount;
  // Only a drop clears the flag, so a rise in the count leaves the start fill pending.
  if (v < old) startFill_ = false;  // a move: the board answers it when it settles
  // Fires for a drop of exactly one, such as 20 to 19. Listeners run while _moveCount still holds
  // the old value.
  if (old == v + 1) OnMoveCountDecrease.Invoke();
  // The direction is not tested: a count raised from 0 to 5 warns just as one falling from 6 does.
  if (v == 10 || v == 5) {
    if (tMoveRest) {
      tMoveRest->text = std::to_string(v);
      // Showing the warning object (again) pops it in; it hides itself.
      tMoveRest->gameObject->SetActive(false);
      tMoveRest->gameObject->SetActive(true);
    }
    PlaySound(AudioClipType::S_MOVE_LEFT);
    if (character) character->SetAnimation(0, "worry", false);
  }
  _moveCount = v;
  if (tMoveCount) tMoveCount->text = std::to_string(v);
}

// ---- Score and stars ----

void GameplayControl::SetScore(int v) {
  if (iScorebar) {
    // The tween below is tagged with this same address. Without the kill, calls on successive
    // frames, as in the win bonus, would leave several tweens writing scoreTemp at once.
    eng::DOKill(static_cast<const void*>(&scoreTemp), false);
    if (v != 0) {
      // The third star's score fills the bar: at 6000, a scoreTemp of 1500 gives 0.25. The
      // fallback of 1 keeps the division valid.
      const float third = listStarScores.size() >= 3 && listStarScores[2] > 0 ? static_cast<float>(listStarScores[2]) : 1;
      eng::DOFloat(gameObject, static_cast<float>(scoreTemp), static_cast<float>(v), kScoreBarTime, [this, third](float f) {
        scoreTemp = static_cast<int>(f);
        if (iScorebar) iScorebar->fillAmount = scoreTemp / third;
      })->SetTarget(&scoreTemp);
    } else {
      scoreTemp = 0;
      iScorebar->fillAmount = 0;
    }
  } else {
    scoreTemp = v;
  }
  // The real score jumps at once while the bar lags behind, and it must be stored before
  // UpdateStars reads it.
  _score = v;
  if (scoreText) scoreText->text = std::to_string(v);
  UpdateStars();
}

void GameplayControl::UpdateStars() {
  for (int i = 1; i <= 3 && i <= static_cast<int>(listStarScores.size()); ++i) {
    const bool reached = _score >= listStarScores[i - 1];
    // Star only rises here, while the icons follow the current score both ways.
    if (reached && i > Star) Star = i;
    if (i - 1 < static_cast<int>(listScorebarStars.size()) && listScorebarStars[i - 1])
      listScorebarStars[i - 1]->SetActive(reached);
  }
}

// ---- Matching things to goals ----

Target* GameplayControl::FindTargetMatch(BlockBase* block) {
  if (!block) return nullptr;
  const BlockType k = block->startBlockType;
  const bool rocket = k == BlockType::ROW_ROCKET || k == BlockType::COLUMN_ROCKET;
  for (Target* t : Targets()) {
    if (!t->isBlockData || t->realTimeAmount <= 0) continue;
    const bool rocketGoal = t->blockType == BlockType::ROW_ROCKET || t->blockType == BlockType::COLUMN_ROCKET;
    // A rocket goal takes either direction and ignores the id.
    const bool matches = rocketGoal ? rocket : (t->blockType == k && (GoalIgnoresId(k) || t->id == block->BlockID()));
    if (matches) {
      // Reserved at the match, ahead of the displayed amount: CheckWinRealtime reads this counter,
      // CheckWin reads Amount().
      t->realTimeAmount -= 1;
      return t;
    }
  }
  return nullptr;
}

// Unlike the block overload, this keeps row and column rockets apart. With subRealTimeAmount false
// it only looks, as the spawn queue's check does.
Target* GameplayControl::FindTargetMatch(BlockType blockType, int blockID, bool subRealTimeAmount) {
  for (Target* t : Targets()) {
    if (!t->isBlockData || t->realTimeAmount <= 0 || t->blockType != blockType) continue;
    if (GoalIgnoresId(blockType) || t->id == blockID) {
      if (subRealTimeAmount) t->realTimeAmount -= 1;
      return t;
    }
  }
  return nullptr;
}

Target* GameplayControl::FindTargetCellMatch(CellItemBase* cellItem, bool checkID, int* reserved) {
  if (reserved) *reserved = 0;
  if (!cellItem) return nullptr;
  for (Target* t : Targets()) {
    if (t->isBlockData || t->realTimeAmount <= 0 || t->cellType != cellItem->CellType()) continue;
    if (checkID && t->id != cellItem->CellID()) continue;
    // Box goals with an id above 5 can be met only by a call that checks ids.
    if (!checkID && t->cellType == CellType::BOX && t->id > 5) continue;
    const bool jelly = !checkID && cellItem->CellType() == CellType::JELLY_BOX;
    // With 7 left this takes 3, with 2 left it takes 2, so the counter never drops below zero.
    const int units = jelly ? std::min(kJellyUnits, t->realTimeAmount) : 1;
    t->realTimeAmount -= units;
    if (reserved) *reserved = units;
    return t;
  }
  return nullptr;
}

// The win and loss checks and sequences are in board/GameplayControlEnd.cpp.
