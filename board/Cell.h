#pragma once
// One board cell: its kind, the block and cell item in it, the fixed grid neighbours, the links
// along which blocks fall (through holes and teleports), the column markers and the outline.
#include <array>
#include <string>
#include <string_view>
#include <vector>

#include "core/Enums.h"
#include "engine/Components.h"
#include "engine/GameObject.h"

#include <nlohmann/json_fwd.hpp>

class BlockBase;
class CellItemBase;
class CellBubble;

// One cell of the board.
class Cell : public eng::Behaviour {
 public:
  std::vector<eng::SpriteRenderer*> masks;
  eng::Vec3 bigPos{};
  CellItemBase* cellItemBase = nullptr;
  Cell* lastCell = nullptr;
  bool isSolid = false;
  bool isInstCell = false;
  bool isLastCell = false;
  ::BlockType instType = ::BlockType::NOONE;
  int instTypePercent = 0;
  Cell* cellDown = nullptr;
  Cell* cellUp = nullptr;

 private:
  ::CellType _cellType = ::CellType::NORMAL;

 public:
  eng::SpriteRenderer* cellRender = nullptr;
  CellBubble* bubble = nullptr;
  // The teleport markers, built from kTeleportTemplate the first time the cell has a teleport;
  // null until then.
  static constexpr std::string_view kTeleportTemplate = "CellTeleport";
  eng::GameObject* teleportIn = nullptr;
  eng::GameObject* teleportOut = nullptr;
  eng::TextRenderer* tTeleportInID = nullptr;
  eng::TextRenderer* tTeleportOutID = nullptr;

 private:
  int teleportInID = -1;
  int teleportOutID = -1;

 public:
  bool isTunnel = false;
  BlockBase* block = nullptr;
  int x = 0, y = 0;
  std::vector<Cell*> listAroundCells;
  std::vector<Cell*> listChildrenBigCells;
  // The outline's pieces, each built from its child of kBorderTemplate under the cell the first
  // time it shows; null until then.
  static constexpr std::string_view kBorderTemplate = "CellBorder";
  std::array<eng::SpriteRenderer*, 8> borderLine{};
  std::array<eng::SpriteRenderer*, 4> borderRoundRect{};
  std::array<eng::SpriteRenderer*, 4> borderRoundRectIn{};
  Cell* gUp = nullptr;
  Cell* gDown = nullptr;
  Cell* gLeft = nullptr;
  Cell* gRight = nullptr;
  Cell* gUR = nullptr;
  Cell* gUL = nullptr;
  Cell* gDR = nullptr;
  Cell* gDL = nullptr;
  std::vector<BlockBase*> listBlockMatch;
  // No block can ever arrive here: no spawn cell or teleport leads down to the cell (column
  // analysis). Such a cell, once empty, never counts as waiting for a block.
  bool neverFed = false;

  // Properties.
  ::CellType CellType() const { return _cellType; }
  void SetCellType(::CellType t);
  int TeleportInID() const { return teleportInID; }
  void SetTeleportInID(int id);
  int TeleportOutID() const { return teleportOutID; }
  void SetTeleportOutID(int id);
  // The cell is waiting for a block (never one that nothing can feed).
  bool CanMoveTo() const;

  // Fixed links (once, by CreateBoard) and the vertical links (per level, column analysis).
  // `positions` holds the world position of each of the controller's listAllCells, in its order
  // (read once for the whole grid); empty: read here.
  void GetAroundCells(const std::vector<eng::Vec3>& positions = {});
  void GetChildrenBigCell(const std::vector<eng::Vec3>& positions = {});
  void GetUpCell();
  void GetDownCell();
  // Shows the outline pieces the cell's open sides call for (0.1 s after the links are made).
  void BorderInit();

  // Group search (tap groups).
  void GetNormalBlockAround(std::vector<BlockBase*>& list);
  bool GetListBlockMatch();

  // The tap handler: the player pressed on the cell.
  void OnMouseDown();

  void Awake() override;
  void Configure(const nlohmann::json& fields) override;
  // The tile's look by its place on the board (the authored tiles alternate like a checkerboard).
  void ApplyTile();
  std::vector<std::string> tileSprites;

  eng::Vec3 position() const { return gameObject->position(); }

 private:
  // Piece i: lines 0-7, corners 8-11, inner corners 12-15.
  eng::SpriteRenderer*& BorderPiece(std::size_t i);
  eng::SpriteRenderer* BuildBorderPiece(std::size_t i);
  void BuildTeleportMarkers();
};
