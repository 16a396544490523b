/*
 * Fills lookup tables from block and cell kinds to template names, plus one name for each effect
 * role. Load tests every name with Has as it goes and keeps no reference to the templates, so the
 * tables reflect the moment of the call.
 */
#include "board/GamePrefapDatabase.h"

#include "core/Vocabulary.h"
#include "engine/Pool.h"

std::string GamePrefapDatabase::BlockTemplateName(BlockType t) { return "Block_" + std::string(Name(t)); }
std::string GamePrefapDatabase::CellTemplateName(CellType t) { return "Cell_" + std::string(Name(t)); }

void GamePrefapDatabase::Load(const eng::Templates& templates) {
  blockPrefapDict.clear();
  cellPrefapDict.clear();
  for (std::size_t i = 0; i < EnumNames<BlockType>::names.size(); ++i) {
    // The index is cast straight to the kind, so the enum values must count up from 0 in step with
    // names.
    const auto t = static_cast<BlockType>(i);
    if (t == BlockType::NOONE) continue;
    if (std::string n = BlockTemplateName(t); templates.Has(n)) blockPrefapDict[t] = n;
  }
  for (std::size_t i = 0; i < EnumNames<CellType>::names.size(); ++i) {
    const auto t = static_cast<CellType>(i);
    if (std::string n = CellTemplateName(t); templates.Has(n)) cellPrefapDict[t] = n;
  }
  // The result is the name itself or an empty string: laserPrefap becomes "Laser" only if Has
  // accepts it.
  auto pick = [&templates](const char* name) { return templates.Has(name) ? std::string(name) : std::string(); };
  RowRocketEffect = pick("RowRocketEffect");
  ColumnRocketEffect = pick("ColumnRocketEffect");
  BombEffect = pick("BombEffect");
  BombBigEffect = pick("BombBigEffect");
  RainbowRainbowEffect = pick("RainbowRainbowEffect");
  targetEffectPrefap = pick("TargetEffect");
  attackBossEffect = pick("AttackBossEffect");
  specialBlockInstEffect = pick("SpecialBlockInstEffect");
  laserPrefap = pick("Laser");
  shuffleBoardEffect = pick("ShuffleBoardEffect");
  breakBubblePrefap = pick("BreakBubbleEffect");
  newPumpkinEffect = pick("NewPumpkinEffect");
}
