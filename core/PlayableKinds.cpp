/*
 * Finds the block and cell kinds a level needs but the given test rejects, and words them for a
 * report. Cells, bubbles, spawn rules and shown goals feed two lists without duplicates; sorting
 * these by enum value makes the result independent of the order of cells and goals. The default
 * test answers from the two not-built arrays.
 */
#include "core/PlayableKinds.h"

#include <algorithm>
#include <array>

#include "core/LevelData.h"
#include "core/Vocabulary.h"

namespace {

// Not built yet. This is the only list of them: a new kind's package removes its entries here
// when it adds the kind's template.
constexpr std::array<BlockType, 0> kBlocksNotBuilt = {};
constexpr std::array kCellsNotBuilt = {
    CellType::MUSHROOM,
};

template <class List, class E>
bool Listed(const List& list, E t) {
  return std::find(list.begin(), list.end(), t) != list.end();
}

// For example "cell MUSHROOM (7)". The number still identifies a value outside the enumeration,
// which Name gives as "?".
template <class E>
std::string Describe(const char* what, E t) {
  return std::string(what) + " " + std::string(Name(t)) + " (" + std::to_string(ToInt(t)) + ")";
}

}  // namespace

bool IsPlayableKind(BlockType t) { return !Listed(kBlocksNotBuilt, t); }
bool IsPlayableKind(CellType t) { return !Listed(kCellsNotBuilt, t); }

std::vector<std::string> UnplayableKinds(const LevelDataModule& level, const PlayableKindTest& playable) {
  std::vector<BlockType> blocks;
  std::vector<CellType> cells;
  // NOONE means no block, so it is never reported; Listed keeps a kind used by many cells to one
  // entry.
  auto useBlock = [&](BlockType t) {
    if (t != BlockType::NOONE && !playable.block(t) && !Listed(blocks, t)) blocks.push_back(t);
  };
  auto useCell = [&](CellType t) {
    if (t != CellType::NOONE && t != CellType::NORMAL && !playable.cell(t) && !Listed(cells, t)) cells.push_back(t);
  };
  for (const CellDataSaveModule& c : level.cellsData) {
    const CellKinds k = c.Kinds();
    useCell(k.cellType);
    useBlock(k.blockType);
    if (c.bb == 1) useCell(CellType::BUBBLE);
    // A rule at zero percent never counts as a use of its kind.
    if (const SpawnRule s = c.Spawn(); s.percent > 0) useBlock(s.blockType);
  }
  for (std::size_t k = 0; k < level.targets.size(); ++k) {
    const LevelGoal g = level.Goal(static_cast<int>(k));
    if (g.amount == 0) continue;  // an empty slot is not shown
    // Goals store raw integers, so the number is checked before it is used as a kind; an undefined
    // one adds nothing to the report.
    if (g.isCellItemGoal) {
      if (IsDefined<CellType>(g.cellType)) useCell(g.cell());
    } else if (IsDefined<BlockType>(g.blockType)) {
      useBlock(g.block());
    }
  }
  std::sort(blocks.begin(), blocks.end());
  std::sort(cells.begin(), cells.end());
  std::vector<std::string> out;
  for (BlockType t : blocks) out.push_back(Describe("block", t));
  for (CellType t : cells) out.push_back(Describe("cell", t));
  return out;
}

std::string UnplayableKindsText(const LevelDataModule& level, const PlayableKindTest& playable) {
  std::string text;
  for (const std::string& k : UnplayableKinds(level, playable)) text += (text.empty() ? "" : ", ") + k;
  return text;
}
