#include "board/ItemDatabase.h"

#include <nlohmann/json.hpp>

#include "core/Vocabulary.h"
#include "engine/Log.h"

namespace {
template <class E, class Map>
const ItemDatabaseModule* Lookup(const Map& dict, E type, int id) {
  auto it = dict.find(type);
  if (it == dict.end() || id < 0 || id >= static_cast<int>(it->second.Items.size())) return nullptr;
  return &it->second.Items[static_cast<std::size_t>(id)];
}

template <class E>
std::optional<E> KindOf(const nlohmann::json& v) {
  if (v.is_number_integer()) return FromInt<E>(v.get<std::int64_t>());
  if (v.is_string()) return FromName<E>(v.get<std::string>());
  return std::nullopt;
}

bool ReadModule(const nlohmann::json& j, ItemDatabaseModule& m) {
  if (!j.is_object()) return false;
  auto str = [&j](const char* k, std::string& out) {
    if (auto it = j.find(k); it != j.end()) {
      if (!it->is_string()) return false;
      out = it->get<std::string>();
    }
    return true;
  };
  auto integer = [&j](const char* k, int& out) {
    if (auto it = j.find(k); it != j.end()) {
      if (!it->is_number_integer()) return false;
      out = it->get<int>();
    }
    return true;
  };
  auto boolean = [&j](const char* k, bool& out) {
    if (auto it = j.find(k); it != j.end()) {
      if (!it->is_boolean()) return false;
      out = it->get<bool>();
    }
    return true;
  };
  bool ok = str("spr", m.spr) && str("sprTargetIcon", m.sprTargetIcon) &&
            str("sprTargetEffectIcon", m.sprTargetEffectIcon) && str("targetEffectAnim", m.targetEffectAnim) &&
            boolean("isCellData", m.isCellData) && integer("cellLevel", m.cellLevel) && integer("cellId", m.cellId) &&
            integer("cellColor", m.cellColor) && boolean("haveItemInside", m.haveItemInside) &&
            boolean("isSolid", m.isSolid) && boolean("isCellBig", m.isCellBig) && integer("blockLevel", m.blockLevel) &&
            integer("blockID", m.blockID) && integer("blockColor", m.blockColor) && boolean("isBlockBig", m.isBlockBig);
  if (!ok) return false;
  if (auto it = j.find("cellType"); it != j.end()) {
    auto t = KindOf<CellType>(*it);
    if (!t) return false;
    m.cellType = *t;
  }
  if (auto it = j.find("blockType"); it != j.end()) {
    auto t = KindOf<BlockType>(*it);
    if (!t) return false;
    m.blockType = *t;
  }
  return true;
}

template <class E>
bool ReadDict(const nlohmann::json& j, std::map<E, ItemDatas>& out) {
  if (!j.is_object()) return false;
  for (auto& [key, items] : j.items()) {
    auto t = FromName<E>(key);
    if (!t || !items.is_array()) return false;
    ItemDatas d;
    for (const auto& e : items) {
      ItemDatabaseModule m;
      if (!ReadModule(e, m)) return false;
      d.Items.push_back(std::move(m));
    }
    out[*t] = std::move(d);
  }
  return true;
}
}  // namespace

const ItemDatabaseModule* ItemDatabase::Block(BlockType type, int id) const { return Lookup(blockDict, type, id); }
const ItemDatabaseModule* ItemDatabase::CellItem(CellType type, int id) const { return Lookup(cellDict, type, id); }

bool ItemDatabase::Load(const std::string& text) {
  auto j = nlohmann::json::parse(text, nullptr, false);
  std::map<CellType, ItemDatas> cells;
  std::map<BlockType, ItemDatas> blocks;
  if (j.is_discarded() || !j.is_object() ||
      (j.contains("cellDict") && !ReadDict(j["cellDict"], cells)) ||
      (j.contains("blockDict") && !ReadDict(j["blockDict"], blocks))) {
    eng::LogWarning("ItemDatabase: malformed catalogue, not loaded");
    return false;
  }
  cellDict = std::move(cells);
  blockDict = std::move(blocks);
  return true;
}
