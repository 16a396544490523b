#pragma once
// Small boards for the special tests, drawn as text, played through the headless harness.
//
// A board is 9 lines of 9 tokens, the top row (y = 8) first. Tokens:
//   b g p v r y   a normal block of that colour (IDs 0..5)
//   *             a filler block: three colours laid so that no two neighbours match
//   H V X W       horizontal rocket, vertical rocket, bomb, rainbow; a colour letter may follow
//                 (Wr: a red rainbow, Hb: a blue rocket)
//   _             an empty normal cell        .   a hole (no cell)
#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "board/BlockBase.h"
#include "board/Cell.h"
#include "board/GameplayControl.h"
#include "board/Target.h"
#include "core/Enums.h"
#include "core/GameManager.h"
#include "ui/Harness.h"

namespace specials {

inline int ColourOf(char c) {
  switch (c) {
    case 'b': return 0;
    case 'g': return 1;
    case 'p': return 2;
    case 'v': return 3;
    case 'r': return 4;
    case 'y': return 5;
    default: return -1;
  }
}

inline int Filler(int x, int y) { return 1 + (x + 2 * y) % 3; }

struct ItemAt {
  int x, y;
  CellType type;
  int level = 1;
  int id = 0;
};

// A cell written as the file has it (2 by 2 blocks and items, kinds without a token).
struct RawAt {
  int x, y;
  int cell, kind;
  std::array<int, 4> b{0, 0, 0, 0};
  std::array<int, 4> c{0, 0, 0, 0};
};

struct LevelText {
  std::vector<std::string> rows;  // 9 rows, top first
  std::vector<ItemAt> items;
  std::vector<RawAt> raw;
  int moves = 30;
  std::vector<std::string> targets{"1_1_1_99_0"};  // 99 blue blocks: the level does not end
};

inline std::string BuildLevel(const LevelText& lt) {
  nlohmann::ordered_json j;
  j["limitMove"] = lt.moves;
  j["starsScore"] = {10, 20, 30};
  j["level"] = 1;
  auto cells = nlohmann::ordered_json::array();
  std::vector<std::vector<std::string>> tok(9, std::vector<std::string>(9));  // clang 14 crashes on a nested std::array of strings
  for (int r = 0; r < 9 && r < static_cast<int>(lt.rows.size()); ++r) {
    std::istringstream in(lt.rows[r]);
    for (int x = 0; x < 9; ++x) in >> tok[x][8 - r];
  }
  for (int x = 0; x < 9; ++x)
    for (int y = 0; y < 9; ++y) {
      const std::string t = tok[x][y].empty() ? "*" : tok[x][y];
      int cell = 1, kind = 1, id = 0;
      if (t == ".") {
        cell = 0;
        kind = 0;
      } else if (t == "_") {
        kind = 0;
      } else if (t == "*") {
        id = Filler(x, y);
      } else if (ColourOf(t[0]) >= 0) {
        id = ColourOf(t[0]);
      } else {
        kind = t[0] == 'H' ? 2 : t[0] == 'V' ? 3 : t[0] == 'X' ? 4 : 5;
        id = t.size() > 1 ? ColourOf(t[1]) : 0;
      }
      std::array<int, 4> c{0, 0, 0, 0};
      for (const ItemAt& it : lt.items)
        if (it.x == x && it.y == y) {
          cell = static_cast<int>(it.type);
          c = {it.id, it.level, 0, 0};
        }
      std::array<int, 4> b{id, kind ? 1 : 0, id, 0};
      for (const RawAt& r : lt.raw)
        if (r.x == x && r.y == y) {
          cell = r.cell;
          kind = r.kind;
          b = r.b;
          c = r.c;
        }
      nlohmann::ordered_json cj;
      cj["p"] = std::to_string(x) + "_" + std::to_string(y);
      cj["type"] = std::to_string(cell) + "_" + std::to_string(kind);
      cj["c"] = c;
      cj["b"] = b;
      cj["i"] = "0_0";
      cj["bb"] = 0;
      cj["cage"] = 0;
      cj["tI"] = -1;
      cj["tO"] = -1;
      cells.push_back(cj);
    }
  j["cellsData"] = cells;
  auto targets = nlohmann::ordered_json::array();
  for (const auto& t : lt.targets) targets.push_back(t);
  while (targets.size() < 4) targets.push_back("1_0_0_0_0");
  j["targets"] = targets;
  return j.dump();
}

// A started level with the blocks of the set-up remembered, so a test can tell which of them a
// move cleared.
class Board {
 public:
  explicit Board(const LevelText& lt, std::uint64_t seed = 7,
                 const std::function<void(Harness&)>& prepare = nullptr) {
    HarnessOptions o;
    o.seed = seed;
    harness = std::make_unique<Harness>(std::move(o));
    if (prepare) prepare(*harness);
    ok = harness->LoadLevelText(BuildLevel(lt), "Level_test.json") && harness->Start();
    if (ok) harness->RunUntilQuiet();
    Remember();
  }

  GameplayControl& gc() { return harness->control(); }
  Cell* cell(int x, int y) { return gc().GetCell(x, y); }
  BlockBase* block(int x, int y) {
    Cell* c = cell(x, y);
    return c ? c->block : nullptr;
  }
  // The blocks standing now become the ones Cleared() asks about.
  void Remember() {
    for (int x = 0; x < 9; ++x)
      for (int y = 0; y < 9; ++y) start[x][y] = BlockRef(block(x, y));
  }
  // The remembered block of (x, y) has been cleared (or there was none).
  bool Cleared(int x, int y) const { return start[x][y].Get() == nullptr; }
  bool HadBlock(int x, int y) const { return start[x][y].block != nullptr; }
  // The cleared cells, as 9 text rows like the board (top first): 'x' cleared, 'o' kept, '.' none.
  std::vector<std::string> ClearedMap() const {
    std::vector<std::string> rows;
    for (int y = 8; y >= 0; --y) {
      std::string r;
      for (int x = 0; x < 9; ++x) {
        if (x) r += ' ';
        r += !HadBlock(x, y) ? '.' : Cleared(x, y) ? 'x' : 'o';
      }
      rows.push_back(r);
    }
    return rows;
  }
  void Tap(int x, int y) { harness->Tap(x, y); }
  // The goal display k's amount.
  int Goal(int k) { return gc().Targets().at(static_cast<std::size_t>(k))->Amount(); }
  // How many times a sound was asked for so far.
  int Sounds(const std::string& name) {
    int n = 0;
    for (const auto& s : harness->world().audio().soundsPlayed) n += s == name;
    return n;
  }
  void Step(int frames) { harness->StepFrames(frames); }
  void StepSeconds(double s) { harness->StepFrames(static_cast<int>(s * 60 + 0.5)); }
  int Settle() { return harness->RunUntilQuiet(); }

  std::unique_ptr<Harness> harness;
  bool ok = false;
  std::array<std::array<BlockRef, 9>, 9> start{};
};

// Nine rows of the filler, with some tokens put in: {x, y, token}.
struct Put {
  int x, y;
  const char* token;
};
inline std::vector<std::string> Rows(const std::vector<Put>& puts) {
  std::array<std::array<std::string, 9>, 9> t;
  for (auto& row : t) row.fill("*");
  for (const Put& p : puts) t[8 - p.y][p.x] = p.token;
  std::vector<std::string> rows;
  for (const auto& row : t) {
    std::string r;
    for (int x = 0; x < 9; ++x) r += (x ? " " : "") + row[x];
    rows.push_back(r);
  }
  return rows;
}

inline std::string Join(const std::vector<std::string>& rows) {
  std::string s;
  for (const auto& r : rows) s += r + "\n";
  return s;
}

}  // namespace specials
