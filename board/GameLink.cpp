#include "board/GameLink.h"

#include "core/GameManager.h"
#include "engine/Log.h"

namespace gamelink {

GameState State() { return GameManager::state(); }
void SetState(GameState s) { GameManager::state() = s; }
int CurrentLevel() { return GameManager::CurrentLevel(); }
int LevelBefore() { return GameManager::levelBefore(); }

std::optional<LevelSetup> CurrentLevelSetup() {
  auto it = GameManager::levelDataDict().find(GameManager::CurrentLevel());
  if (it == GameManager::levelDataDict().end()) {
    eng::LogWarning("Board: level ", GameManager::CurrentLevel(), " is not in the level cache");
    return std::nullopt;
  }
  return MakeLevelSetup(it->second);
}

}  // namespace gamelink
