#include "board/LevelSetup.h"

#include <charconv>

#include "core/LevelData.h"
#include "core/Vocabulary.h"

namespace {
bool ParseInt(std::string_view s, int& out) {
  if (s.empty()) return false;
  const char* b = s.data();
  const char* e = s.data() + s.size();
  auto [p, ec] = std::from_chars(b, e, out);
  return ec == std::errc() && p == e;
}

std::vector<std::string_view> Split(std::string_view s) {
  std::vector<std::string_view> parts;
  std::size_t start = 0;
  for (std::size_t i = 0; i <= s.size(); ++i)
    if (i == s.size() || s[i] == '_') {
      parts.push_back(s.substr(start, i - start));
      start = i + 1;
    }
  return parts;
}
}  // namespace

std::optional<std::pair<int, int>> ParsePair(const std::string& s) {
  auto parts = Split(s);
  int a = 0, b = 0;
  if (parts.size() != 2 || !ParseInt(parts[0], a) || !ParseInt(parts[1], b)) return std::nullopt;
  return std::make_pair(a, b);
}

std::optional<LevelGoalSetup> ParseGoal(const std::string& s) {
  auto parts = Split(s);
  if (parts.size() != 5) return std::nullopt;
  LevelGoalSetup g;
  int ck = 0, bk = 0;
  if (!ParseInt(parts[1], ck) || !ParseInt(parts[2], bk) || !ParseInt(parts[3], g.amount) ||
      !ParseInt(parts[4], g.id))
    return std::nullopt;
  g.isBlockData = parts[0] != "0";
  auto c = FromInt<CellType>(ck);
  auto b = FromInt<BlockType>(bk);
  g.cellType = c ? *c : CellType::NOONE;
  g.blockType = b ? *b : BlockType::NOONE;
  return g;
}

LevelSetup MakeLevelSetup(const LevelDataModule& r) {
  LevelSetup s;
  s.limitMove = r.limitMove;
  s.starsScore = r.starsScore;
  for (std::size_t k = 0; k < r.targets.size(); ++k) {
    const LevelGoal g = r.Goal(static_cast<int>(k));
    LevelGoalSetup t;
    t.isBlockData = !g.isCellItemGoal;
    t.cellType = FromInt<CellType>(g.cellType).value_or(CellType::NOONE);
    t.blockType = FromInt<BlockType>(g.blockType).value_or(BlockType::NOONE);
    t.amount = g.amount;
    t.id = g.id;
    s.targets.push_back(t);
  }
  for (const CellDataSaveModule& c : r.cellsData) {
    LevelCellSetup cell;
    const CellPosition p = c.Position();
    const CellKinds k = c.Kinds();
    const SpawnRule spawn = c.Spawn();
    cell.x = p.x;
    cell.y = p.y;
    cell.cellType = k.cellType;
    cell.blockType = k.blockType;
    cell.instType = spawn.blockType;
    cell.instTypePercent = spawn.percent;
    cell.c = c.c;
    cell.b = c.b;
    cell.bb = c.bb;
    cell.tI = c.tI;
    cell.tO = c.tO;
    s.cells.push_back(cell);
  }
  return s;
}
