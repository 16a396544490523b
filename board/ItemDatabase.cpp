/*
 * Reads the item catalogue from JSON text and answers lookups by kind and index. Load parses the
 * text into a flat tape, ReadDict turns each dictionary into a map from kind to a list of modules,
 * and ReadModule checks and fills one entry. A single bad value fails the whole load, and the
 * stored maps are replaced only after both dictionaries were read. Lookups return pointers into
 * those maps, so none should be kept across a later Load.
 */
#include "board/ItemDatabase.h"

#include <set>

#include "core/JsonTape.h"
#include "core/Vocabulary.h"
#include "engine/Log.h"

namespace {
using core_json::TapeView;

// The id is the entry's position in the kind's list, not its blockID or cellId field. With three
// items, ids 0 to 2 are found; 3, a negative id or an unknown kind gives null.
template <class E, class Map>
const ItemDatabaseModule* Lookup(const Map& dict, E type, int id) {
  auto it = dict.find(type);
  if (it == dict.end() || id < 0 || id >= static_cast<int>(it->second.Items.size())) return nullptr;
  return &it->second.Items[static_cast<std::size_t>(id)];
}

// A whole number as the JSON library's get<int> gives it.
int ToInt(const TapeView& v) {
  return v.is_number_unsigned() ? static_cast<int>(v.unsignedInteger()) : static_cast<int>(v.integer());
}

// A kind may be written as a whole number or as a name; another JSON type, such as a boolean or
// 2.5, gives no value and makes ReadModule fail.
template <class E>
std::optional<E> KindOf(const TapeView& v) {
  if (v.is_number_integer())
    return FromInt<E>(v.is_number_unsigned() ? static_cast<std::int64_t>(v.unsignedInteger()) : v.integer());
  if (v.is_string()) return FromName<E>(v.string());
  return std::nullopt;
}

// An absent key leaves the member's default, while a present key of the wrong type fails: {} is
// accepted, {"cellLevel": "2"} is not. On failure m may be partly filled, and the caller drops it.
bool ReadModule(const TapeView& j, ItemDatabaseModule& m) {
  if (!j.is_object()) return false;
  auto str = [&j](const char* k, std::string& out) {
    TapeView v = j;
    if (j.Find(k, v)) {
      if (!v.is_string()) return false;
      out = std::string(v.string());
    }
    return true;
  };
  auto integer = [&j](const char* k, int& out) {
    TapeView v = j;
    if (j.Find(k, v)) {
      if (!v.is_number_integer()) return false;
      out = ToInt(v);
    }
    return true;
  };
  auto boolean = [&j](const char* k, bool& out) {
    TapeView v = j;
    if (j.Find(k, v)) {
      if (!v.is_boolean()) return false;
      out = v.boolean();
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
  TapeView v = j;
  if (j.Find("cellType", v)) {
    auto t = KindOf<CellType>(v);
    if (!t) return false;
    m.cellType = *t;
  }
  if (j.Find("blockType", v)) {
    auto t = KindOf<BlockType>(v);
    if (!t) return false;
    m.blockType = *t;
  }
  return true;
}

template <class E>
bool ReadDict(const TapeView& j, std::map<E, ItemDatas>& out) {
  if (!j.is_object()) return false;
  // Members from the last: a repeated kind counts once, as its last entry (as the library reads it).
  std::vector<std::pair<std::string_view, TapeView>> members;
  j.EachMember([&members](std::string_view key, const TapeView& items) {
    members.emplace_back(key, items);
    return true;
  });
  std::set<std::string_view> seen;
  for (auto m = members.rbegin(); m != members.rend(); ++m) {
    // For the keys A, B, A the walk reads the last A, then B, and skips the first A before looking
    // at its value, so even a malformed earlier duplicate does not fail the load.
    if (!seen.insert(m->first).second) continue;
    auto t = FromName<E>(m->first);
    const TapeView& items = m->second;
    if (!t || !items.is_array()) return false;
    ItemDatas d;
    d.Items.reserve(items.size());
    const bool read = items.Each([&d](std::size_t, const TapeView& e) {
      ItemDatabaseModule module;
      if (!ReadModule(e, module)) return false;
      d.Items.push_back(std::move(module));
      return true;
    });
    if (!read) return false;
    out[*t] = std::move(d);
  }
  return true;
}
}  // namespace

const ItemDatabaseModule* ItemDatabase::Block(BlockType type, int id) const { return Lookup(blockDict, type, id); }
const ItemDatabaseModule* ItemDatabase::CellItem(CellType type, int id) const { return Lookup(cellDict, type, id); }

bool ItemDatabase::Load(const std::string& text) {
  // The level files' reader: one pass into a flat list, no tree of maps (read at every start).
  core_json::Tape tape;
  std::map<CellType, ItemDatas> cells;
  std::map<BlockType, ItemDatas> blocks;
  bool ok = tape.Parse(text);
  if (ok) {
    const TapeView j(tape, 0);
    TapeView dict = j;
    // An absent dictionary is no error: the text {} loads successfully and leaves both maps empty.
    ok = j.is_object() && (!j.Find("cellDict", dict) || ReadDict(dict, cells)) &&
         (!j.Find("blockDict", dict) || ReadDict(dict, blocks));
  }
  if (!ok) {
    eng::LogWarning("ItemDatabase: malformed catalogue, not loaded");
    return false;
  }
  // Reached only when everything was read, so a failed load keeps the previous catalogue whole.
  cellDict = std::move(cells);
  blockDict = std::move(blocks);
  return true;
}
