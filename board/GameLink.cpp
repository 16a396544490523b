#include "board/GameLink.h"

#include <utility>

#include "core/GameManager.h"
#include "engine/Log.h"

namespace gamelink {

GameState State() { return GameManager::state(); }
void SetState(GameState s) { GameManager::state() = s; }
int CurrentLevel() { return GameManager::CurrentLevel(); }
bool RecordLevelStart() {
  const int level = GameManager::CurrentLevel();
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

}  // namespace gamelink
