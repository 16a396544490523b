#pragma once
// What the board reads and writes of the run-wide game state (GameManager): the state, the level
// numbers and the cached level record.
#include <optional>
#include <string>

#include "board/GamePrefabDatabase.h"
#include "board/LevelSetup.h"
#include "core/Enums.h"

namespace gamelink {
GameState State();
void SetState(GameState s);
int CurrentLevel();
// Notes that the current level starts; true when the previous start of this run was of the same
// level (a retry: A, A is one; A, B, A and the first start of a run are not).
bool RecordLevelStart();
// The record of the current level from the level cache, split for the board; nullopt (with a log
// line) when the cache has no such level or the record is malformed.
std::optional<LevelSetup> CurrentLevelSetup();
// The kinds of the current level that have no template in `templates` ("block BOMB_TIME (13),
// ..."); empty when it can be played or is not cached.
std::string CurrentLevelKindsWithoutTemplate(const GamePrefabDatabase& templates);
}  // namespace gamelink
