/*
 * Runs one board cell: its tile, its links to neighbours, the cells it is fed from and feeds, its
 * outline, and the tap on it. GetAroundCells fills the links that both the outline and the group
 * search walk, so it has to run before them. The fall links are found by searching the column
 * through tunnels, or by pairing teleport numbers, so cell types and teleport IDs must be set
 * first. A tap passes through the guards, the cell's item and an armed booster before it reaches
 * the block, whose kind decides what happens.
 */
#include "board/Cell.h"

#include <string>

#include <nlohmann/json.hpp>

#include "board/BlockBase.h"
#include "board/CellItemBase.h"
#include "board/GameplayControl.h"
#include "core/Vocabulary.h"
#include "engine/GameLocals.h"
#include "engine/Input.h"
#include "engine/Log.h"
#include "engine/Templates.h"
#include "engine/Tween.h"
#include "engine/World.h"

namespace {

void Show(eng::SpriteRenderer* r, bool on) {
  if (r) r->enabled = on;
}

// A missing neighbour counts as open, so the board's edge gets the same outline as a hole.
bool Open(const Cell* c) { return c == nullptr || c->CellType() == CellType::NOONE; }

}  // namespace

void Cell::Awake() {
  cellRender = gameObject->GetComponent<eng::SpriteRenderer>();
  // Room for a group of the whole board: the match check after every move never grows it.
  listBlockMatch.reserve(kBoardSize * kBoardSize);
  if (auto* m = gameObject->Find("mask"))
    if (auto* r = m->GetComponent<eng::SpriteRenderer>()) masks.push_back(r);
}

void Cell::Configure(const nlohmann::json& f) {
  // A missing or non-array entry keeps the sprites already set; elements that are not strings are
  // skipped.
  if (auto it = f.find("tileSprites"); it != f.end() && it->is_array()) {
    tileSprites.clear();
    for (const auto& v : *it)
      if (v.is_string()) tileSprites.push_back(v.get<std::string>());
  }
}

void Cell::ApplyTile() {
  // Sprites alternate along the diagonals: with two of them, cell (2,3) takes 5 % 2 = 1 and its
  // neighbour (3,3) takes 0, which gives a checkerboard.
  if (cellRender && !tileSprites.empty()) cellRender->sprite = tileSprites[static_cast<std::size_t>(x + y) % tileSprites.size()];
}

void Cell::SetCellType(::CellType t) {
  _cellType = t;
  const bool on = t != ::CellType::NOONE;
  if (cellRender) cellRender->enabled = on;
  for (auto* m : masks) m->enabled = on;
}

void Cell::BuildTeleportMarkers() {
  // Built the first time a level puts a teleport here, both at once: they overlap, and the
  // entry is drawn before the exit as authored.
  if (teleportIn || teleportOut) return;
  auto build = [this](std::string_view name, eng::TextRenderer*& id) {
    eng::GameObject* go = world().templates().InstantiateChild(std::string(kTeleportTemplate), name, gameObject);
    if (go) id = go->GetComponentInChildren<eng::TextRenderer>(true);
    return go;
  };
  teleportIn = build("teleportIn", tTeleportInID);
  teleportOut = build("teleportOut", tTeleportOutID);
}

void Cell::SetTeleportInID(int id) {
  teleportInID = id;
  // 0 is a valid number and a negative one means no teleport. Clearing a cell that never had one
  // therefore builds nothing, and clearing a used one only hides its marker.
  if (id >= 0) BuildTeleportMarkers();
  if (teleportIn) teleportIn->SetActive(id >= 0);
  if (tTeleportInID && id >= 0) tTeleportInID->text = std::to_string(id);
}

void Cell::SetTeleportOutID(int id) {
  teleportOutID = id;
  if (id >= 0) BuildTeleportMarkers();
  if (teleportOut) teleportOut->SetActive(id >= 0);
  if (tTeleportOutID && id >= 0) tTeleportOutID->text = std::to_string(id);
}

bool Cell::CanMoveTo() const {
  if (block != nullptr || _cellType == ::CellType::NOONE || isSolid || neverFed) return false;
  // Nothing above, or a spawn cell, means no block above has to be waited for. Otherwise the cell
  // above must hold a block that can drop straight down, which rules out solid cells and big
  // blocks.
  if (cellUp == nullptr || isInstCell) return true;
  return !cellUp->isSolid && cellUp->block != nullptr && !cellUp->block->isBlockBig;
}

namespace {
// The grid's cell positions: the given ones when they match the list, else read now.
const std::vector<eng::Vec3>& CellPositions(const std::vector<Cell*>& cells, const std::vector<eng::Vec3>& given,
                                            std::vector<eng::Vec3>& read) {
  // Positions are matched to cells by index, so a given list must be in the order of listAllCells;
  // only its size is checked here.
  if (given.size() == cells.size()) return given;
  read.clear();
  read.reserve(cells.size());
  for (const Cell* c : cells) read.push_back(c->position());
  return read;
}
}  // namespace

void Cell::GetAroundCells(const std::vector<eng::Vec3>& positions) {
  auto* gc = GameplayControl::instance();
  if (!gc) return;
  listAroundCells.clear();
  std::vector<eng::Vec3> read;
  const std::vector<eng::Vec3>& at = CellPositions(gc->listAllCells, positions, read);
  const eng::Vec3 me = position();
  for (std::size_t i = 0; i < gc->listAllCells.size(); ++i) {
    Cell* other = gc->listAllCells[i];
    if (other == this) continue;
    const eng::Vec3 p = at[i];
    const float d = eng::Distance(me, p);
    // With cells 1 apart, a side neighbour is at 1 and a diagonal one at about 1.41, so this test
    // takes the four sides and the one below takes the diagonals. Cells two apart fail both.
    if (d > 0 && d <= 1.1f) {
      listAroundCells.push_back(other);
      // Height is compared first and exactly, so cells of one row must share the same y; a tiny
      // difference would file a left or right neighbour as up or down.
      if (p.y < me.y) gDown = other;
      else if (p.y > me.y) gUp = other;
      else if (p.x < me.x) gLeft = other;
      else if (p.x > me.x) gRight = other;
    }
    if (d > 1 && d < 2) {
      if (p.y < me.y) {
        if (p.x < me.x) gDL = other;
        else gDR = other;
      } else if (p.y > me.y) {
        if (p.x > me.x) gUR = other;
        else gUL = other;
      }
    }
  }
}

void Cell::GetChildrenBigCell(const std::vector<eng::Vec3>& positions) {
  auto* gc = GameplayControl::instance();
  if (!gc) return;
  listChildrenBigCells.clear();
  std::vector<eng::Vec3> read;
  const std::vector<eng::Vec3>& at = CellPositions(gc->listAllCells, positions, read);
  const eng::Vec3 me = position();
  eng::Vec3 sum = me;
  for (std::size_t i = 0; i < gc->listAllCells.size(); ++i) {
    Cell* other = gc->listAllCells[i];
    if (other == this) continue;
    // Takes the cells to the right, above and diagonally up-right; a cell two to the right is at
    // distance 2 and stays out.
    if (eng::Distance(me, at[i]) < 2 && other->x >= x && other->y >= y) {
      listChildrenBigCells.push_back(other);
      sum += at[i];
    }
  }
  // Centre of the 2x2 square: from (0,0) the sum is (2,2), giving (0.5,0.5). The fixed 4 needs all
  // three other cells, so this cell cannot be in the last column or top row.
  bigPos = sum / 4;
}

void Cell::GetUpCell() {
  cellUp = nullptr;
  auto* gc = GameplayControl::instance();
  if (!gc) return;
  // A teleport exit is fed by the entry with the same number, wherever that stands. If no entry
  // matches, the search goes on up the column.
  if (teleportOutID >= 0) {
    for (Cell* c : gc->listAllCells)
      if (c->teleportInID == teleportOutID) {
        cellUp = c;
        return;
      }
  }
  if (y >= gc->boardH - 1) return;
  Cell* a = gc->Cells[x][y + 1];
  if (a->CellType() == ::CellType::NOONE && !a->isTunnel) return;
  if (y == gc->boardH - 2) {
    if (a->CellType() != ::CellType::NOONE) cellUp = a;
    return;
  }
  // Row 8 is never scanned: only a row-7 cell takes a row-8 cell above it.
  for (int r = y + 1; r <= gc->boardH - 2; ++r) {
    Cell* c = gc->Cells[x][r];
    if (c->CellType() != ::CellType::NOONE) {
      cellUp = c;
      return;
    }
    if (!c->isTunnel) return;
  }
}

void Cell::GetDownCell() {
  // The outline depends on the neighbours' types as well as this cell's, so it is drawn 0.1 s
  // later, and those must be set by then.
  Invoke("BorderInit", 0.1f, [this] { BorderInit(); });
  GetUpCell();
  cellDown = nullptr;
  auto* gc = GameplayControl::instance();
  if (!gc) return;
  if (teleportInID >= 0) {
    for (Cell* c : gc->listAllCells)
      if (c->teleportOutID == teleportInID) {
        cellDown = c;
        return;
      }
  }
  if (y == 0) return;
  Cell* d = gc->Cells[x][y - 1];
  if (d->CellType() == ::CellType::NOONE && !d->isTunnel) return;
  if (y == 1) {
    if (d->CellType() != ::CellType::NOONE) cellDown = d;
    return;
  }
  for (int r = y - 1; r >= 0; --r) {
    Cell* c = gc->Cells[x][r];
    if (c->CellType() != ::CellType::NOONE) {
      // A teleport exit is filled only through its entry.
      if (c->teleportOutID < 0) cellDown = c;
      return;
    }
    if (!c->isTunnel) return;
  }
}

void Cell::BorderInit() {
  // Which outline pieces show: lines 0-7, then corners 0-3, then inner corners 0-3.
  std::array<bool, 16> on{};
  auto line = [&on](int i) { on[static_cast<std::size_t>(i)] = true; };
  auto corner = [&on](int i) { on[static_cast<std::size_t>(8 + i)] = true; };
  auto cornerIn = [&on](int i) { on[static_cast<std::size_t>(12 + i)] = true; };
  if (_cellType != ::CellType::NOONE) {
    if (Open(gRight)) {
      if (Open(gUR)) Open(gUp) ? corner(1) : line(2);
      if (Open(gDR)) Open(gDown) ? corner(2) : line(3);
    }
    if (Open(gLeft)) {
      if (Open(gUL)) Open(gUp) ? corner(0) : line(7);
      if (Open(gDL)) Open(gDown) ? corner(3) : line(6);
    }
    if (Open(gUp)) {
      if (Open(gUL)) Open(gLeft) ? corner(0) : line(0);
      if (Open(gUR)) Open(gRight) ? corner(1) : line(1);
    }
    if (Open(gDown)) {
      if (Open(gDL)) Open(gLeft) ? corner(3) : line(5);
      if (Open(gDR)) Open(gRight) ? corner(2) : line(4);
    }
  } else {
    const bool up = !Open(gUp), down = !Open(gDown), left = !Open(gLeft), right = !Open(gRight);
    if (up && left) cornerIn(0);
    if (up && right) cornerIn(1);
    if (down && left) cornerIn(3);
    if (down && right) cornerIn(2);
  }
  // A piece is built the first time it shows: most cells never show one, the others a few.
  // The new ones are built in their authored order, so that a board drawn at once keeps it.
  for (std::size_t i = 0; i < on.size(); ++i) {
    // A reference to the stored slot, so a newly built piece is kept and reused by later calls.
    eng::SpriteRenderer*& piece = BorderPiece(i);
    if (on[i] && !piece) piece = BuildBorderPiece(i);
    Show(piece, on[i]);
  }
}

eng::SpriteRenderer*& Cell::BorderPiece(std::size_t i) {
  if (i < 8) return borderLine[i];
  if (i < 12) return borderRoundRect[i - 8];
  return borderRoundRectIn[i - 12];
}

eng::SpriteRenderer* Cell::BuildBorderPiece(std::size_t i) {
  const std::string name = i < 8 ? "line" + std::to_string(i)
                           : i < 12 ? "corner" + std::to_string(i - 8)
                                    : "cornerIn" + std::to_string(i - 12);
  eng::GameObject* go = world().templates().InstantiateChild(std::string(kBorderTemplate), name, gameObject);
  return go ? go->GetComponent<eng::SpriteRenderer>() : nullptr;
}

namespace {
// Blocks keep the stamp of the last search that took them: one counter per game, like the blocks.
struct MatchStamps {
  std::uint32_t last = 0;
};

// Counting up before use makes the first stamp 1, so a block still at its initial 0 never looks
// taken.
std::uint32_t NextMatchStamp(eng::World& world) { return ++world.locals().Get<MatchStamps>().last; }

// Depth-first, in the order of the around cells; `stamp` marks the blocks already taken.
void GroupAround(Cell* c, BlockBase* k, std::vector<BlockBase*>& list, std::uint32_t stamp) {
  for (Cell* n : c->listAroundCells) {
    BlockBase* b = n->block;
    if (!b || b->matchStamp == stamp || b->BlockID() != k->BlockID() || b->isEffecting) continue;
    const BlockType bt = b->BlockType();
    // A JELLY_BIRD joins only when its level matches as well as its ID, and the next test keeps it
    // from mixing with other kinds.
    const bool kindOk = IsTapGroupKind(bt) || (bt == BlockType::JELLY_BIRD && b->BlockLevel() == k->BlockLevel());
    if (!kindOk) continue;
    if (bt != k->BlockType() && (bt == BlockType::JELLY_BIRD || k->BlockType() == BlockType::JELLY_BIRD)) continue;
    // Stamped before going deeper; otherwise two neighbours would keep adding each other without
    // end.
    b->matchStamp = stamp;
    list.push_back(b);
    GroupAround(n, b, list, stamp);  // the search goes on from n
  }
}
}  // namespace

void Cell::GetNormalBlockAround(std::vector<BlockBase*>& list) {
  BlockBase* k = block;
  if (!k) return;
  const BlockType kt = k->BlockType();
  if (!IsTapGroupKind(kt) && kt != BlockType::JELLY_BIRD) return;
  const std::uint32_t stamp = NextMatchStamp(world());
  // Blocks already listed count as taken. The caller should list this cell's own block first, or a
  // matching neighbour would add it on the way back.
  for (BlockBase* b : list) b->matchStamp = stamp;
  GroupAround(this, k, list, stamp);
}

bool Cell::GetListBlockMatch() {
  listBlockMatch.clear();
  if (!block) return false;
  listBlockMatch.push_back(block);
  GetNormalBlockAround(listBlockMatch);
  const int n = static_cast<int>(listBlockMatch.size());
  const BlockType icon = IconForGroupSize(n);
  // A lone block is given the icon for size 1 too, which replaces the one left from a larger
  // group.
  for (BlockBase* b : listBlockMatch) b->SetBlockNormalSpecialIcon(icon);
  return n > 1;
}

void Cell::OnMouseDown() {
  auto* gc = GameplayControl::instance();
  if (!gc) return;
  auto& input = world().input();
  if (input.GetMouseButtonDown() && input.IsPointerOverUI()) return;
  if (!gc->canClick() || gc->MoveCount() <= 0) return;
  if (block && (block->isEffecting || block->isMoving)) return;
  if (cellItemBase) {
    CellItemBase* item = cellItemBase;
    item->OnClick();
    // A chain takes the whole tap; with other items the tap goes on to the block as well.
    if (item->CellType() == ::CellType::CHAIN) return;
  }
  if (!block) return;
  gc->StopHint();
  // An armed booster takes the tap before blockClick is set or a move is spent here.
  if (gc->boosterItemUsing) {
    if (gc->onArmedBoosterTap) gc->onArmedBoosterTap(this);
    else eng::LogWarning("Cell_", x, "_", y, ": booster armed but no booster effect is connected");
    return;
  }
  gc->blockClick = block;
  gc->isLastMoveBreakPumpkin = false;
  // A hint still waiting on its timer would otherwise start during the move.
  gc->CancelInvoke("Hint");
  gc->StopHint();
  const BlockType t = block->BlockType();
  if (IsGroupClearKind(t)) {
    gc->GetNormalBlocksToClear(this);
  } else if (IsSkillKind(t)) {
    // The move is paid before the skill starts; the guard above ensures at least one was left, so
    // the count cannot drop below 0. The other two branches spend none here.
    gc->SetMoveCount(gc->MoveCount() - 1);
    gc->SetCharacterAnimation("funny-1", false, 0.5f);
    block->ActiveSpecialSkill(true);
  } else {
    block->OnClick();
  }
}
