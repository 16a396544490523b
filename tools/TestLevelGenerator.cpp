/*
 * Builds a grid of cells on start, then on a press of B or A shifts colours upward and writes one
 * new colour into the cells freed at the bottom. The cell objects stay where they are: a shift
 * copies IDs from lower cells to higher ones, and -1 marks an empty cell. Until the grid exists
 * the insertions return without effect. The last colour and the last start column carry over from
 * one press to the next and limit what the next draw may give.
 */
#include "tools/TestLevelGenerator.h"

#include <algorithm>
#include <mutex>

#include <nlohmann/json.hpp>

#include "engine/Input.h"
#include "engine/Log.h"
#include "engine/Templates.h"
#include "engine/World.h"
#include "tools/LevelGeneratorCell.h"

void RegisterToolComponents() {
  static std::once_flag once;
  std::call_once(once, [] {
    eng::RegisterComponent<LevelGeneratorCell>("LevelGeneratorCell");
    eng::RegisterComponent<TestLevelGenerator>("TestLevelGenerator");
  });
}

void TestLevelGenerator::Configure(const nlohmann::json& f) {
  // The lower bound of 3 leaves room for a whole line, which AddColumn relies on when it writes
  // rows 0 to 2. A missing or non-integer value keeps the default.
  if (auto it = f.find("boardW"); it != f.end() && it->is_number_integer()) boardW = std::clamp(it->get<int>(), 3, 16);
  if (auto it = f.find("boardH"); it != f.end() && it->is_number_integer()) boardH = std::clamp(it->get<int>(), 3, 16);
  if (auto it = f.find("levelGeneratorCellPrefab"); it != f.end() && it->is_string())
    levelGeneratorCellPrefab = it->get<std::string>();
}

void TestLevelGenerator::Start() { CreateGrid(); }

void TestLevelGenerator::CreateGrid() {
  if (!Cells.empty()) return;
  eng::GameObject* anchor = board ? board : gameObject;
  const eng::Vec3 b = anchor->position();
  Cells.assign(static_cast<std::size_t>(boardW), std::vector<LevelGeneratorCell*>(static_cast<std::size_t>(boardH)));
  for (int x = 0; x < boardW; ++x)
    for (int y = 0; y < boardH; ++y) {
      eng::GameObject* go = world().templates().Instantiate(levelGeneratorCellPrefab, anchor);
      if (!go) {
        eng::LogWarning("TestLevelGenerator: no template ", levelGeneratorCellPrefab, ", a cell without sprites");
        go = world().Create("LevelGeneratorCell", anchor);
      }
      auto* cell = go->GetComponent<LevelGeneratorCell>();
      if (!cell) cell = go->AddComponent<LevelGeneratorCell>();
      // Centres the grid on the anchor: seven columns of size 1 get offsets from -3 to 3.
      go->SetPosition(eng::Vec3(b.x + boardCellSize * (x - boardW / 2.f + 0.5f), b.y + boardCellSize * (y - boardH / 2.f + 0.5f), 0));
      cell->SetID(-1);
      Cells[static_cast<std::size_t>(x)][static_cast<std::size_t>(y)] = cell;
    }
}

int TestLevelGenerator::ID(int x, int y) const {
  if (x < 0 || y < 0 || x >= static_cast<int>(Cells.size()) || y >= boardH) return -1;
  const LevelGeneratorCell* c = Cells[static_cast<std::size_t>(x)][static_cast<std::size_t>(y)];
  return c ? c->ID() : -1;
}

int TestLevelGenerator::NewColor() {
  int c = 0;
  // The initial -1 matches no draw, so the first colour is accepted at once.
  do {
    c = world().random().Range(0, kColours - 1);
  } while (c == oldRandomID);
  oldRandomID = c;
  return c;
}

void TestLevelGenerator::AddColumn(int startX) {
  if (startX < 0 || startX >= static_cast<int>(Cells.size())) return;
  const int c = NewColor();
  auto& column = Cells[static_cast<std::size_t>(startX)];
  // Runs from the top down so that each ID is read before it is overwritten: with height 7, row 6
  // takes row 3, and lastly row 3 takes row 0.
  for (int r = boardH - 1; r >= kLineLength; --r)
    column[static_cast<std::size_t>(r)]->SetID(column[static_cast<std::size_t>(r - kLineLength)]->ID());
  for (int r = 0; r < kLineLength; ++r) column[static_cast<std::size_t>(r)]->SetID(c);
}

void TestLevelGenerator::AddRow(int startX) {
  if (startX < 0 || startX + kLineLength > static_cast<int>(Cells.size())) return;
  const int c = NewColor();
  for (int x = startX; x < startX + kLineLength; ++x) {
    auto& column = Cells[static_cast<std::size_t>(x)];
    for (int r = boardH - 1; r >= 1; --r)
      column[static_cast<std::size_t>(r)]->SetID(column[static_cast<std::size_t>(r - 1)]->ID());
    column[0]->SetID(c);
  }
}

bool TestLevelGenerator::CanCreateColumn(int x) const {
  int empty = 0;
  // The top row is not counted. With height 7, at least four of the lowest six cells must be
  // filled, so an empty column fails.
  for (int r = 0; r < boardH - 1; ++r) empty += ID(x, r) < 0 ? 1 : 0;
  return empty < kLineLength;
}

// Leaves oldStartX alone, so the next A still searches around its own last start.
void TestLevelGenerator::PressB() { AddColumn(world().random().Range(0, boardW - 2)); }

void TestLevelGenerator::PressA() {
  // The loop excludes hi: with width 7 and an old start of 4, lo is 2 and hi is 4, leaving columns
  // 2 and 3.
  const int lo = std::max(0, oldStartX - 2);
  const int hi = std::min(oldStartX + 2, boardW - kLineLength);
  // Draws from 41 to 99 give a row, 59 in 100.
  const bool row = world().random().Range(0, 99) > kRowPercent;
  std::vector<int> candidates;
  for (int x = lo; x < hi; ++x)
    if (x != oldStartX && (row || CanCreateColumn(x))) candidates.push_back(x);
  if (candidates.empty()) return;  // no column passes the test: nothing is added
  oldStartX = candidates[static_cast<std::size_t>(world().random().Range(0, static_cast<int>(candidates.size()) - 1))];
  if (row) AddRow(oldStartX);
  else AddColumn(oldStartX);
}

void TestLevelGenerator::Update() {
  const eng::Input& in = world().input();
  if (in.GetKeyDown(eng::Key::B)) PressB();
  else if (in.GetKeyDown(eng::Key::A)) PressA();
}
