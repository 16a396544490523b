/*
 * Translates booster types to names and back, and loads the catalogue from JSON text. Load gathers
 * checked entries in a local list and moves it into listBoosters only after the last one passes;
 * every refusal leaves through Fail, which logs the reason and returns false.
 */
#include "blocks/BoosterDatabase.h"

#include <nlohmann/json.hpp>

#include "engine/Log.h"

namespace {
// Both name tables are indexed by the numeric value of BoosterType, so their order must follow the
// enum. A forgotten entry at the end would still compile and give an empty name.
constexpr std::string_view kNames[kBoosterTypeCount] = {"ROCKET_ROW", "ROCKET_COLUMN", "ROCKET_CROSS", "BOMB",
                                                        "HAMMER",     "PINWHEEL",      "STAR"};
constexpr std::string_view kAnalyticsNames[kBoosterTypeCount] = {"ROCKET_NGANG", "ROCKET_DOC", "ROCKET_CROSS", "BOMB",
                                                                 "HAMMER",       "PINWHEEL",   "STAR"};
constexpr int kMaxAmount = 99;  // more uses than a slot's amount text shows are an authoring slip

bool Fail(const std::string& why) {
  eng::LogWarning("BoosterDatabase: ", why, "; catalogue refused");
  return false;
}
}  // namespace

std::string_view BoosterTypeName(BoosterType type) {
  const int v = static_cast<int>(type);
  return v >= 0 && v < kBoosterTypeCount ? kNames[v] : std::string_view("?");
}

std::optional<BoosterType> BoosterTypeFromName(std::string_view name) {
  // The match is exact and uses the catalogue names only: "HAMMER" gives the type with value 4,
  // "ROCKET_NGANG" gives nullopt.
  for (int i = 0; i < kBoosterTypeCount; ++i)
    if (kNames[i] == name) return static_cast<BoosterType>(i);
  return std::nullopt;
}

std::string_view BoosterAnalyticsName(BoosterType type) {
  const int v = static_cast<int>(type);
  return v >= 0 && v < kBoosterTypeCount ? kAnalyticsNames[v] : std::string_view("?");
}

// The result points into listBoosters, so a later successful Load invalidates it.
const BoosterDatabaseModule* BoosterDatabase::Find(BoosterType type) const {
  for (const auto& b : listBoosters)
    if (b.type == type) return &b;
  return nullptr;
}

bool BoosterDatabase::Load(const std::string& text) {
  // The last argument turns exceptions off: malformed text comes back as a discarded value, tested
  // on the next line.
  const nlohmann::json j = nlohmann::json::parse(text, nullptr, false);
  if (j.is_discarded() || !j.is_object()) return Fail("not a JSON object");
  auto list = j.find("listBoosters");
  // An empty list is refused too, so a successful Load leaves at least one entry to draw from.
  if (list == j.end() || !list->is_array() || list->empty()) return Fail("no list of boosters");
  std::vector<BoosterDatabaseModule> read;
  for (const auto& e : *list) {
    if (!e.is_object()) return Fail("an entry is not an object");
    BoosterDatabaseModule m;
    auto type = e.find("type");
    if (type == e.end() || !type->is_string()) return Fail("an entry has no type");
    const auto t = BoosterTypeFromName(type->get<std::string>());
    if (!t) return Fail("unknown booster type " + type->get<std::string>());
    m.type = *t;
    for (const auto& b : read)
      if (b.type == m.type) return Fail("booster " + std::string(BoosterTypeName(m.type)) + " listed twice");
    auto spr = e.find("spr");
    auto prefab = e.find("boosterUsingPrefab");
    if (spr == e.end() || !spr->is_string() || spr->get<std::string>().empty())
      return Fail(std::string(BoosterTypeName(m.type)) + " has no icon");
    if (prefab == e.end() || !prefab->is_string() || prefab->get<std::string>().empty())
      return Fail(std::string(BoosterTypeName(m.type)) + " has no effect template");
    m.spr = spr->get<std::string>();
    m.boosterUsingPrefab = prefab->get<std::string>();
    // The amount may be left out, which keeps the default of 1; a number written as 3.0 is refused
    // because it is not an integer.
    if (auto amount = e.find("amount"); amount != e.end()) {
      if (!amount->is_number_integer()) return Fail(std::string(BoosterTypeName(m.type)) + " has a bad amount");
      // Read wide and range-checked before narrowing: 4294967297 cut straight to a 32-bit int
      // would become 1 and pass.
      const auto a = amount->get<long long>();
      if (a < 1 || a > kMaxAmount) return Fail(std::string(BoosterTypeName(m.type)) + " amount outside 1 to 99");
      m.amount = static_cast<int>(a);
    }
    read.push_back(std::move(m));
  }
  listBoosters = std::move(read);
  return true;
}
