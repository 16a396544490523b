#pragma once
// The catalogue of block and cell item kinds (sprites of the palette, goal icons, flying icons),
// shared by play and the editor. Authored data: assets/databases/ItemDatabase.json.
#include <map>
#include <string>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "core/Enums.h"

struct ItemDatabaseModule {
  std::string spr;
  bool isCellData = false;
  CellType cellType = CellType::NOONE;
  int cellLevel = 0;
  int cellId = 0;
  int cellColor = 0;
  bool haveItemInside = false;
  bool isSolid = false;
  bool isCellBig = false;
  BlockType blockType = BlockType::NOONE;
  int blockLevel = 0;
  int blockID = 0;
  int blockColor = 0;
  bool isBlockBig = false;
  std::string sprTargetIcon;
  std::string sprTargetEffectIcon;
  std::string targetEffectAnim;  // animation data of the flying icon; empty when absent
};

struct ItemDatas {
  std::vector<ItemDatabaseModule> Items;
};

struct ItemDatabase {
  std::map<CellType, ItemDatas> cellDict;
  std::map<BlockType, ItemDatas> blockDict;

  // The entry of a kind and ID; null when the catalogue has none.
  const ItemDatabaseModule* Block(BlockType type, int id) const;
  const ItemDatabaseModule* CellItem(CellType type, int id) const;
  // Reads the authored catalogue; a malformed text is rejected as a whole (false, log line).
  bool Load(const std::string& text);
};
