/*
 * Passes the board's reads and writes through to GameManager's run-wide state. The level functions
 * look up the current level in the cache, either to split its record for the board or to list
 * kinds without a template.
 */
#include "board/GameLink.h"

#include <utility>

#include "core/GameManager.h"
#include "core/PlayableKinds.h"
#include "engine/Log.h"

namespace gamelink {

GameState State() { return GameManager::state(); }
void SetState(GameState s) { GameManager::state() = s; }
int CurrentLevel() { return GameManager::CurrentLevel(); }
bool RecordLevelStart() {
  const int level = GameManager::CurrentLevel();
  // The exchange stores the new level and returns the previous one, so the comparison still sees
  // the old value.
  return std::exchange(GameManager::lastStartedLevel(), level) == level;
}

std::optional<LevelSetup> CurrentLevelSetup() {
  auto it = GameManager::levelDataDict().find(GameManager::CurrentLevel());
  if (it == GameManager::levelDataDict().end()) {
    eng::LogWarning("Board: level ", GameManager::CurrentLevel(), " is not in the level cache");
    return std::nullopt;
  }
  return MakeLevelSetup(it->second);
}

std::string CurrentLevelKindsWithoutTemplate(const GamePrefabDatabase& templates) {
  auto it = GameManager::levelDataDict().find(GameManager::CurrentLevel());
  // An uncached level gives the same empty text as a playable one; CurrentLevelSetup is what
  // reports it.
  if (it == GameManager::levelDataDict().end()) return {};
  PlayableKindTest hasTemplate;
  // Only the level's kinds are asked, so only their template files are read.
  hasTemplate.block = [&templates](BlockType t) { return templates.CanMake(t); };
  // Teleports are attributes of plain cells, not pieces.
  hasTemplate.cell = [&templates](CellType t) { return t == CellType::TELEPORT || templates.CanMake(t); };
  return UnplayableKindsText(it->second, hasTemplate);
}

}  // namespace gamelink
