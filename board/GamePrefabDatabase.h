#pragma once
// The authored templates the board uses, by kind and by role. Templates are files of
// assets/templates; a kind's template is named after the kind ("Block_NORMAL", "Cell_BOX"), an
// effect after its role. A kind without a template creates nothing.
#include <map>
#include <string>

#include "core/Enums.h"

namespace eng {
class Templates;
}

struct GamePrefabDatabase {
  std::map<CellType, std::string> cellPrefabDict;
  std::map<BlockType, std::string> blockPrefabDict;
  // Effects (empty: no such template).
  std::string RowRocketEffect, ColumnRocketEffect, BombEffect, BombBigEffect, RainbowRainbowEffect;
  std::string targetEffectPrefab, attackBossEffect, specialBlockInstEffect, laserPrefab;
  std::string shuffleBoardEffect, breakBubblePrefab, newPumpkinEffect;

  // Fills the dictionaries from the templates that are authored. No file is read here: a start
  // reads only the templates it builds.
  void Load(const eng::Templates& templates);
  // The kind has a template in the dictionary whose file is usable (read on first ask).
  bool CanMake(BlockType t) const;
  bool CanMake(CellType t) const;
  static std::string BlockTemplateName(BlockType t);
  static std::string CellTemplateName(CellType t);

 private:
  const eng::Templates* templates_ = nullptr;
};
