/*
 * Turns block and cell kinds into template names and records which of them the templates know,
 * along with the names of the effects. The dictionaries start empty, and CanMake answers false for
 * a kind they lack, so Load has to come first. Load asks only Knows, while CanMake asks Has on
 * each call, so a kind can be in a dictionary and still be refused.
 */
#include "board/GamePrefabDatabase.h"

#include "core/Vocabulary.h"
#include "engine/Pool.h"
#include "engine/Templates.h"

std::string GamePrefabDatabase::BlockTemplateName(BlockType t) { return "Block_" + std::string(Name(t)); }
std::string GamePrefabDatabase::CellTemplateName(CellType t) { return "Cell_" + std::string(Name(t)); }

namespace {
template <class Map, class Kind>
bool Usable(const Map& dict, Kind t, const eng::Templates* templates) {
  auto it = dict.find(t);
  // With no templates set, as before Load, the dictionary entry alone decides.
  return it != dict.end() && (!templates || templates->Has(it->second));
}
}  // namespace

bool GamePrefabDatabase::CanMake(BlockType t) const { return Usable(blockPrefabDict, t, templates_); }
bool GamePrefabDatabase::CanMake(CellType t) const { return Usable(cellPrefabDict, t, templates_); }

void GamePrefabDatabase::Load(const eng::Templates& templates) {
  // Only the address is kept, so the templates must outlive every later CanMake call.
  templates_ = &templates;
  blockPrefabDict.clear();
  cellPrefabDict.clear();
  for (std::size_t i = 0; i < EnumNames<BlockType>::names.size(); ++i) {
    const auto t = static_cast<BlockType>(i);
    if (t == BlockType::NOONE) continue;
    if (std::string n = BlockTemplateName(t); templates.Knows(n)) blockPrefabDict[t] = n;
  }
  for (std::size_t i = 0; i < EnumNames<CellType>::names.size(); ++i) {
    const auto t = static_cast<CellType>(i);
    if (std::string n = CellTemplateName(t); templates.Knows(n)) cellPrefabDict[t] = n;
  }
  // An unknown name yields an empty string, which also overwrites a name left by an earlier Load.
  auto pick = [&templates](const char* name) { return templates.Knows(name) ? std::string(name) : std::string(); };
  RowRocketEffect = pick("RowRocketEffect");
  ColumnRocketEffect = pick("ColumnRocketEffect");
  BombEffect = pick("BombEffect");
  BombBigEffect = pick("BombBigEffect");
  RainbowRainbowEffect = pick("RainbowRainbowEffect");
  targetEffectPrefab = pick("TargetEffect");
  attackBossEffect = pick("AttackBossEffect");
  specialBlockInstEffect = pick("SpecialBlockInstEffect");
  laserPrefab = pick("Laser");
  shuffleBoardEffect = pick("ShuffleBoardEffect");
  breakBubblePrefab = pick("BreakBubbleEffect");
  newPumpkinEffect = pick("NewPumpkinEffect");
}
