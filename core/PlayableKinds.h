#pragma once
// The kinds this build has a piece for. A level that uses any other would play with silent holes
// where its pieces should be, so the level checker fails it and the game does not start it.
#include <functional>
#include <string>
#include <vector>

#include "core/Enums.h"

struct LevelDataModule;

// False for a kind this build has no piece (template) for; NOONE and the plain NORMAL cell are
// playable. Each package of new kinds takes its kinds out of the list in PlayableKinds.cpp.
bool IsPlayableKind(BlockType t);
bool IsPlayableKind(CellType t);

// Which kinds can be played: by default the list above; a running game asks its templates.
struct PlayableKindTest {
  std::function<bool(BlockType)> block = [](BlockType t) { return IsPlayableKind(t); };
  std::function<bool(CellType)> cell = [](CellType t) { return IsPlayableKind(t); };
};

// Each kind `level` uses that cannot be played, once, named with its stored number ("block
// BOMB_TIME (13)", "cell BOX (9)"), blocks first: its cells, blocks and bubbles, the columns'
// spawn rules and the goals shown. Empty: the level can be played.
std::vector<std::string> UnplayableKinds(const LevelDataModule& level, const PlayableKindTest& playable = {});
// The same as one text: "block BOMB_TIME (13), cell BOX (9)".
std::string UnplayableKindsText(const LevelDataModule& level, const PlayableKindTest& playable = {});
