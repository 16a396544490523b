#pragma once
// Reading the authored fields of the cell item kinds (lists of sprite, effect and animation names).
#include <algorithm>
#include <charconv>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/Skeleton.h"

namespace obstacles {

// A list of names; an absent member keeps the list, entries that are not text read as "".
inline void ReadNames(const nlohmann::json& f, const char* key, std::vector<std::string>& out) {
  auto it = f.find(key);
  if (it == f.end() || !it->is_array()) return;
  // Assigned in place: a copy restored from the pool keeps its strings' memory.
  out.resize(it->size());
  for (std::size_t i = 0; i < it->size(); ++i) {
    const auto& v = (*it)[i];
    if (v.is_string()) out[i] = v.get_ref<const std::string&>();
    else out[i].clear();
  }
}

// Entry i of a list, the index clamped into it; "" for an empty list.
inline const std::string& ClampedName(const std::vector<std::string>& list, int i) {
  static const std::string none;
  if (list.empty()) return none;
  if (i < 0) i = 0;
  if (i >= static_cast<int>(list.size())) i = static_cast<int>(list.size()) - 1;
  return list[static_cast<std::size_t>(i)];
}

// The level a template gives its block kind (1 when it names none): a reused copy is configured
// again and comes back with it, never with the level 0 of its last life.
inline int TemplateLevel(const nlohmann::json& f, int fallback = 1) {
  auto it = f.find("blockLevel");
  return it != f.end() && it->is_number_integer() ? it->get<int>() : fallback;
}

// "idling-" followed by a number, and the like; held in place, as clips are played all game long.
inline eng::ClipName Clip(std::string_view prefix, int n) {
  char buf[64];
  const std::size_t size = std::min(prefix.size(), sizeof buf - 12);
  std::memcpy(buf, prefix.data(), size);
  const auto [end, ec] = std::to_chars(buf + size, buf + sizeof buf, n);
  (void)ec;  // an int always fits in the 12 bytes left
  return eng::ClipName(std::string_view(buf, static_cast<std::size_t>(end - buf)));
}

}  // namespace obstacles
