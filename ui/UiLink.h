#pragma once
// What the screens read and write of the run-wide game state (GameManager): the state, the level
// numbers, lives, the save record's progress and switches, the level catalogue and the level-load
// callbacks. Kept in one place so the screens read as their steps.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "core/Enums.h"

namespace uilink {

GameState State();
void SetState(GameState s);
int CurrentLevel();
void SetCurrentLevel(int level);
int HeartCount();
void SetHeartCount(int hearts);  // through GameManager's lives rule (0 to 5)

// The save record.
bool HasGame();  // a GameManager runs (tests of single screens may have none)
int LevelMax();
void SetLevelMax(int level);
int LevelStars(int level);  // 0 outside the record's slots
void SetLevelStars(int level, int stars);
bool IsSoundOn();
void SetSoundOn(bool on);
bool IsMusicOn();
void SetMusicOn(bool on);
bool MapGiftBoxOpened();
void SetMapGiftBoxOpened(bool opened);
void SaveData();

bool ShowNewLevelEffect();
void SetShowNewLevelEffect(bool on);

// The level catalogue's kind of a level (Animal when the catalogue has no entry).
LevelType LevelTypeOf(int level);

// Level loading: requests the current level's record; the handlers run when it is in the cache or
// when it cannot be found. Subscribe returns a token for Unsubscribe.
void LoadLevelOnline();
std::uint64_t SubscribeLevelLoaded(std::function<void()> fn);
std::uint64_t SubscribeLevelFailed(std::function<void()> fn);
void UnsubscribeLevelLoaded(std::uint64_t token);
void UnsubscribeLevelFailed(std::uint64_t token);
// The goal strings of the current level's cached record; nullopt when it is not cached.
std::optional<std::vector<std::string>> CurrentLevelTargets();

// Hooks the game state calls back: the home window at start-up, and whether the map's level
// buttons are shown (the level then comes from the built-in files at once).
void SetOpenHomeWindow(std::function<void()> fn);
void SetLevelButtonGroupActive(std::function<bool()> fn);

}  // namespace uilink
