/*
 * Forwards the screens' reads and writes straight to GameManager and keeps no copy, so a value
 * read here is the current one. The setters for the level maximum, stars, switches and gift box
 * change the record in memory only; a caller that wants the change kept calls SaveData afterwards.
 * Level numbers are used directly as zero-based indexes into the star and type lists.
 */
#include "ui/UiLink.h"

#include "core/GameManager.h"

namespace uilink {

GameState State() { return GameManager::state(); }
void SetState(GameState s) { GameManager::state() = s; }
int CurrentLevel() { return GameManager::CurrentLevel(); }
void SetCurrentLevel(int level) { GameManager::SetCurrentLevel(level); }
int HeartCount() { return GameManager::HeartCount(); }
void SetHeartCount(int hearts) { GameManager::SetHeartCount(hearts); }

bool HasGame() { return GameManager::instance() != nullptr; }
int LevelMax() { return GameManager::dataSave().levelMax; }
void SetLevelMax(int level) { GameManager::dataSave().levelMax = level; }

int LevelStars(int level) {
  const auto& stars = GameManager::dataSave().listLevelStars;
  // The list grows only when stars are set, so a level past its end has none yet: with 3 entries,
  // level 5 gives 0.
  return level >= 0 && level < static_cast<int>(stars.size()) ? stars[level] : 0;
}

void SetLevelStars(int level, int stars) {
  auto& list = GameManager::dataSave().listLevelStars;
  // Checked before the resize, so an out-of-range level can neither grow the record nor index
  // outside it.
  if (level < 0 || level >= kLevelStarSlots) return;
  // Fills the gap with zeros: setting level 5 in a list of 3 makes 6 entries, with 3 and 4 at 0.
  if (static_cast<int>(list.size()) <= level) list.resize(level + 1, 0);
  list[level] = stars;
}

bool IsSoundOn() { return GameManager::dataSave().isSoundOn; }
void SetSoundOn(bool on) { GameManager::dataSave().isSoundOn = on; }
bool IsMusicOn() { return GameManager::dataSave().isMusicOn; }
void SetMusicOn(bool on) { GameManager::dataSave().isMusicOn = on; }
bool MapGiftBoxOpened() { return GameManager::dataSave().mapGiftBoxOpened; }
void SetMapGiftBoxOpened(bool opened) { GameManager::dataSave().mapGiftBoxOpened = opened; }
void SaveData() { GameManager::SaveData(); }

bool ShowNewLevelEffect() { return GameManager::showNewLevelEffect(); }
void SetShowNewLevelEffect(bool on) { GameManager::showNewLevelEffect() = on; }

LevelType LevelTypeOf(int level) {
  const auto& types = GameManager::levelsInfo().listLevelType;
  return level >= 0 && level < static_cast<int>(types.size()) ? types[level] : LevelType::Animal;
}

void LoadLevelOnline() { GameManager::LoadLevelOnline(); }

std::uint64_t SubscribeLevelLoaded(std::function<void()> fn) {
  // The event passes an int that the screens' handlers do not take, so the wrapper drops it.
  return GameManager::onLoadLevelOnlineCompleted().Add([fn = std::move(fn)](int) { fn(); });
}
std::uint64_t SubscribeLevelFailed(std::function<void()> fn) {
  return GameManager::onLoadLevelFailed().Add([fn = std::move(fn)](int) { fn(); });
}
void UnsubscribeLevelLoaded(std::uint64_t token) { GameManager::onLoadLevelOnlineCompleted().Remove(token); }
void UnsubscribeLevelFailed(std::uint64_t token) { GameManager::onLoadLevelFailed().Remove(token); }

std::optional<std::vector<std::string>> CurrentLevelTargets() {
  // A find, not an index, so asking about an uncached level adds no empty record.
  auto it = GameManager::levelDataDict().find(GameManager::CurrentLevel());
  if (it == GameManager::levelDataDict().end()) return std::nullopt;
  return it->second.targets;
}

// Assignment replaces the previous hook; unlike the load events, there is no list and no token.
void SetOpenHomeWindow(std::function<void()> fn) { GameManager::openHomeWindow() = std::move(fn); }
void SetLevelButtonGroupActive(std::function<bool()> fn) { GameManager::isLevelButtonGroupActive() = std::move(fn); }

}  // namespace uilink
