#pragma once
// Small levels for tests and benchmarks, drawn as text and written by the game's own level writer,
// so the text a test loads is exactly what the game reads from a level file.
//
// A board is 9 rows, the top row (y = 8) first. A row is either 9 characters, one a cell
// ("##..01234"), or 9 cells separated by spaces, where a cell may take two characters
// ("H0 . . W4 3 3 # # #"). Cells:
//   #          a hole (no cell)
//   .          a cell without a block
//   0 .. 5     a normal block of that colour (0 blue, 1 green, 2 pink, 3 violet, 4 red, 5 yellow)
//   H V X W    a row rocket, column rocket, bomb or rainbow; a colour may follow (W4: a red
//              rainbow), else colour 0
// Other block kinds, cell items, teleports, bubbles and spawn rules are added by the calls below.
#include <array>
#include <initializer_list>
#include <sstream>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "core/Enums.h"
#include "core/LevelData.h"
#include "core/Vocabulary.h"

namespace test {

// One cell drawn at (x, y), for tables of boards.
struct CellToken {
  int x = 0, y = 0;
  const char* token = ".";
};

class LevelSketch {
 public:
  int moves = 20;
  std::vector<int> stars = {10, 20, 30};
  // Four hidden goals of blue blocks: colour 0 is one of the refill colours.
  std::vector<std::string> targets = {"1_0_1_0_0", "1_0_1_0_0", "1_0_1_0_0", "1_0_1_0_0"};

  // A full board of cells without blocks.
  LevelSketch() = default;
  // A board drawn as 9 rows, top first.
  explicit LevelSketch(const std::vector<std::string>& rows) {
    if (rows.size() != static_cast<std::size_t>(kBoardSize))
      Refuse("a board has 9 rows, not " + std::to_string(rows.size()));
    for (int r = 0; r < kBoardSize; ++r) {
      const std::vector<std::string> cells = SplitRow(rows[static_cast<std::size_t>(r)]);
      for (int x = 0; x < kBoardSize; ++x) Put(x, kBoardSize - 1 - r, cells[static_cast<std::size_t>(x)]);
    }
  }

  // Every cell a normal block of colour 1 + (x + 2y) % colours (colours >= 3): no two side
  // neighbours share a colour, so the board has no move, and colour 0 never appears, so a group of
  // colour 0 drawn over it has exactly the size drawn.
  static LevelSketch Filled(int colours = 5) {
    if (colours < 3 || colours > 5) Refuse("the filler takes 3 to 5 colours");
    LevelSketch s;
    for (int x = 0; x < kBoardSize; ++x)
      for (int y = 0; y < kBoardSize; ++y) s.Block(x, y, BlockType::NORMAL, 1 + (x + 2 * y) % colours);
    return s;
  }

  // Draws the cell afresh from a token: whatever item, teleport or bubble it had goes.
  LevelSketch& Put(int x, int y, std::string_view token) {
    Cell& c = At(x, y);
    const int spawnKind = c.spawnKind, spawnPercent = c.spawnPercent;
    c = Cell{};
    c.spawnKind = spawnKind;
    c.spawnPercent = spawnPercent;
    if (token == "#") {
      c.cell = CellType::NOONE;
    } else if (token == ".") {
    } else if (token.size() == 1 && IsColour(token[0])) {
      SetBlock(c, BlockType::NORMAL, token[0] - '0', 1);
    } else if (!token.empty() && token.size() <= 2 && SpecialOf(token[0]) != BlockType::NOONE &&
               (token.size() == 1 || IsColour(token[1]))) {
      SetBlock(c, SpecialOf(token[0]), token.size() == 2 ? token[1] - '0' : 0, 1);
    } else {
      Refuse("unknown cell \"" + std::string(token) + "\"");
    }
    return *this;
  }
  LevelSketch& Put(const std::vector<CellToken>& cells) {
    for (const CellToken& t : cells) Put(t.x, t.y, t.token);
    return *this;
  }

  // A block of any kind; a hole under it becomes a cell.
  LevelSketch& Block(int x, int y, BlockType kind, int id = 0, int level = 1) {
    Cell& c = At(x, y);
    if (c.cell == CellType::NOONE) c.cell = CellType::NORMAL;
    SetBlock(c, kind, id, level);
    return *this;
  }
  // A 2 by 2 block whose lower left cell is (x, y).
  LevelSketch& BigBlock(int x, int y, BlockType kind, int id = 0, int level = 1) {
    for (int dx = 0; dx < 2; ++dx)
      for (int dy = 0; dy < 2; ++dy) Block(x + dx, y + dy, kind, id, level);
    At(x, y).blockAnchor = true;
    return *this;
  }
  // A cell item; the cell keeps its block.
  LevelSketch& Item(int x, int y, CellType kind, int level = 1, int id = 0) {
    if (kind == CellType::NOONE || kind == CellType::NORMAL) Refuse("a cell item needs an item kind");
    Cell& c = At(x, y);
    c.cell = kind;
    c.itemId = id;
    c.itemLevel = level;
    return *this;
  }
  // A 2 by 2 cell item whose lower left cell is (x, y).
  LevelSketch& BigItem(int x, int y, CellType kind, int level = 1, int id = 0) {
    for (int dx = 0; dx < 2; ++dx)
      for (int dy = 0; dy < 2; ++dy) Item(x + dx, y + dy, kind, level, id);
    At(x, y).itemAnchor = true;
    return *this;
  }
  // Teleport ids of the cell: blocks leave through entry `in` and arrive at exit `out` (-1: none).
  LevelSketch& Teleport(int x, int y, int in, int out) {
    Cell& c = At(x, y);
    c.tI = in;
    c.tO = out;
    return *this;
  }
  LevelSketch& Bubble(int x, int y) {
    At(x, y).bubble = true;
    return *this;
  }
  // The spawn rule of a column: `percent` of its new blocks are of `kind`.
  LevelSketch& Spawn(int column, BlockType kind, int percent) {
    for (int y = 0; y < kBoardSize; ++y) {
      At(column, y).spawnKind = ToInt(kind);
      At(column, y).spawnPercent = percent;
    }
    return *this;
  }

  // The level record, its cells in the order the editor writes them (by column, then row).
  LevelDataModule Level() const {
    LevelDataModule level;
    level.limitMove = moves;
    level.starsScore = stars;
    level.targets = targets;
    for (int x = 0; x < kBoardSize; ++x)
      for (int y = 0; y < kBoardSize; ++y) {
        const Cell& c = cells_[static_cast<std::size_t>(x)][static_cast<std::size_t>(y)];
        CellDataSaveModule out;
        out.p = std::to_string(x) + "_" + std::to_string(y);
        out.type = std::to_string(ToInt(c.cell)) + "_" + std::to_string(ToInt(c.block));
        if (c.block != BlockType::NOONE) out.b = {c.id, c.level, c.id, c.blockAnchor ? 1 : 0};
        if (c.cell != CellType::NOONE && c.cell != CellType::NORMAL)
          out.c = {c.itemId, c.itemLevel, 0, c.itemAnchor ? 1 : 0};
        out.i = std::to_string(c.spawnKind) + "_" + std::to_string(c.spawnPercent);
        out.bb = c.bubble ? 1 : 0;
        out.cage = c.cell == CellType::CAGE_BIG ? 1 : 0;
        out.tI = c.tI;
        out.tO = c.tO;
        level.cellsData.push_back(std::move(out));
      }
    return level;
  }
  // The level file's text, as the game writes it.
  std::string Text() const { return WriteLevelData(Level()); }

 private:
  struct Cell {
    CellType cell = CellType::NORMAL;  // NOONE: a hole; an item kind: the cell holds that item
    BlockType block = BlockType::NOONE;
    int id = 0, level = 1;
    bool blockAnchor = false;
    int itemId = 0, itemLevel = 1;
    bool itemAnchor = false;
    int spawnKind = 0, spawnPercent = 0;
    bool bubble = false;
    int tI = -1, tO = -1;
  };

  [[noreturn]] static void Refuse(const std::string& why) { throw std::invalid_argument("LevelSketch: " + why); }
  static bool IsColour(char c) { return c >= '0' && c <= '5'; }
  static BlockType SpecialOf(char c) {
    switch (c) {
      case 'H': return BlockType::ROW_ROCKET;
      case 'V': return BlockType::COLUMN_ROCKET;
      case 'X': return BlockType::BOMB;
      case 'W': return BlockType::RAINBOW;
      default: return BlockType::NOONE;
    }
  }
  static void SetBlock(Cell& c, BlockType kind, int id, int level) {
    c.block = kind;
    c.id = id;
    c.level = level;
    c.blockAnchor = false;
  }
  static std::vector<std::string> SplitRow(const std::string& row) {
    std::vector<std::string> cells;
    if (row.find(' ') == std::string::npos) {
      for (char ch : row) cells.emplace_back(1, ch);
    } else {
      std::istringstream in(row);
      for (std::string t; in >> t;) cells.push_back(t);
    }
    if (cells.size() != static_cast<std::size_t>(kBoardSize)) Refuse("row \"" + row + "\" does not have 9 cells");
    return cells;
  }
  Cell& At(int x, int y) {
    if (x < 0 || x >= kBoardSize || y < 0 || y >= kBoardSize)
      Refuse("cell " + std::to_string(x) + "," + std::to_string(y) + " is off the board");
    return cells_[static_cast<std::size_t>(x)][static_cast<std::size_t>(y)];
  }

  std::array<std::array<Cell, kBoardSize>, kBoardSize> cells_{};
};

}  // namespace test
