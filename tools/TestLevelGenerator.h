#pragma once
// The test level generator: a developer screen that grows a board of coloured cells by pushing
// lines of three like colours in from below, one key press at a time (B: a column of three, A: a
// row of three or, now and then, a column beside the last line). Every line it inserts can later
// be cleared as a group, so the board it grows can be cleared completely. It shares no state with
// play and draws only its own 7 by 7 grid.
#include <string>
#include <vector>

#include "engine/GameObject.h"

class LevelGeneratorCell;

class TestLevelGenerator : public eng::Behaviour {
 public:
  static constexpr int kLineLength = 3;
  static constexpr int kColours = 6;
  static constexpr int kRowPercent = 40;  // A: a draw from 0 to 99 above this adds a row

  eng::GameObject* board = nullptr;  // the grid's anchor; null: this object
  int boardH = 7, boardW = 7;
  float boardCellSize = 1;
  std::string levelGeneratorCellPrefab = "LevelGeneratorCell";
  std::vector<std::vector<LevelGeneratorCell*>> Cells;  // Cells[x][y], y from the bottom
  int oldRandomID = -1;  // colour of the last inserted line
  int oldStartX = 4;     // start column of the last inserted line

  // Builds the grid (once), every cell empty.
  void CreateGrid();
  // A colour from 0 to 5 other than the last line's; it becomes the last line's.
  int NewColor();
  // Column startX moves up by three rows (its top three are lost); rows 0 to 2 get a new colour.
  void AddColumn(int startX);
  // Columns startX to startX + 2 each move up by one row (the top is lost); row 0 gets a new colour.
  void AddRow(int startX);
  // Fewer than three of rows 0 to 5 of column x are empty.
  bool CanCreateColumn(int x) const;
  // What the keys do.
  void PressA();
  void PressB();

  int ID(int x, int y) const;  // -1 outside the grid or for an empty cell

  void Configure(const nlohmann::json& fields) override;
  void Start() override;
  void Update() override;
};

// Registers the components of the developer tools with the templates (once per process).
void RegisterToolComponents();
