/*
 * Converts the save record to JSON text and back. Reading starts from a fresh record and overlays
 * each usable member, so damage to one field does not cost the player the others; afterwards the
 * star list, hearts and level are brought into range. Repairs are noted in a problem list, and
 * noting one also moves the status away from Ok. Oversized or non-object text stops early with the
 * fresh record.
 */
#include "core/DataSaveModule.h"

#include <algorithm>
#include <limits>

namespace {

using nlohmann::json;

constexpr std::size_t kMaxRecordBytes = 1u * 1024u * 1024u;

// Copies members from a parsed object into the caller's variables, leaving a variable untouched
// when its member is absent or mistyped. It keeps references to both the object and the result, so
// both must outlive it.
class MemberReader {
 public:
  MemberReader(const json& obj, SaveRecordRead& out) : obj_(obj), out_(out) {}

  void Problem(std::string line) {
    out_.status = SaveRecordStatus::Repaired;
    out_.problems.push_back(std::move(line));
  }

  // A member of a wrong type keeps the default; an absent one keeps it silently.
  void Int(const char* name, int& v) {
    auto it = obj_.find(name);
    if (it == obj_.end()) return;
    if (!FitsInt(*it)) return Problem(std::string(name) + " is not a whole number");
    v = static_cast<int>(it->get<std::int64_t>());
  }
  void Int64(const char* name, std::int64_t& v) {
    auto it = obj_.find(name);
    if (it == obj_.end()) return;
    // The parser stores non-negative whole numbers as unsigned, so values above INT64_MAX are
    // refused before the signed read, which would turn them negative.
    if (!it->is_number_integer() ||
        (it->is_number_unsigned() && it->get<std::uint64_t>() > static_cast<std::uint64_t>(INT64_MAX)))
      return Problem(std::string(name) + " is not a whole number");
    v = it->get<std::int64_t>();
  }
  void Bool(const char* name, bool& v) {
    auto it = obj_.find(name);
    if (it == obj_.end()) return;
    if (!it->is_boolean()) return Problem(std::string(name) + " is not true or false");
    v = it->get<bool>();
  }
  const json* Find(const char* name) const {
    auto it = obj_.find(name);
    return it == obj_.end() ? nullptr : &*it;
  }

  static bool FitsInt(const json& v) {
    if (!v.is_number_integer()) return false;
    // Unsigned values are compared as unsigned: 18446744073709551615 read as signed would become
    // -1 and pass the range test below. A number written 3.0 is a float and is already refused
    // above.
    if (v.is_number_unsigned()) return v.get<std::uint64_t>() <= static_cast<std::uint64_t>(std::numeric_limits<int>::max());
    auto s = v.get<std::int64_t>();
    return s >= std::numeric_limits<int>::min() && s <= std::numeric_limits<int>::max();
  }

 private:
  const json& obj_;
  SaveRecordRead& out_;
};

}  // namespace

DataSaveModule DataSaveModule::Fresh() {
  DataSaveModule r;
  r.listLevelStars.assign(kLevelStarSlots, 0);
  return r;
}

nlohmann::ordered_json ToJson(const DataSaveModule& r) {
  // The ordered type keeps members in the order assigned here, so equal records give identical
  // text.
  nlohmann::ordered_json j;
  j["levelMax"] = r.levelMax;
  j["listLevelStars"] = r.listLevelStars;
  j["heartCount"] = r.heartCount;
  j["isSoundOn"] = r.isSoundOn;
  j["isMusicOn"] = r.isMusicOn;
  j["timeAddHeart"] = r.timeAddHeart;
  j["rateStar"] = r.rateStar;
  j["isRated"] = r.isRated;
  j["mapGiftBoxOpened"] = r.mapGiftBoxOpened;
  j["isRemoveAds"] = r.isRemoveAds;
  return j;
}

std::string WriteDataSave(const DataSaveModule& record) { return ToJson(record).dump(); }

SaveRecordRead ReadDataSave(std::string_view text) {
  SaveRecordRead out;
  out.record = DataSaveModule::Fresh();
  if (text.size() > kMaxRecordBytes) {
    out.status = SaveRecordStatus::Unreadable;
    out.problems.push_back("the record is larger than " + std::to_string(kMaxRecordBytes) + " bytes");
    return out;
  }
  json j = json::parse(text.begin(), text.end(), nullptr, false);
  if (j.is_discarded() || !j.is_object()) {
    out.status = SaveRecordStatus::Unreadable;
    out.problems.push_back(j.is_discarded() ? "the record is not JSON" : "the record is not a JSON object");
    return out;
  }

  DataSaveModule& r = out.record;
  MemberReader m(j, out);
  m.Int("levelMax", r.levelMax);
  m.Int("heartCount", r.heartCount);
  m.Bool("isSoundOn", r.isSoundOn);
  m.Bool("isMusicOn", r.isMusicOn);
  m.Int64("timeAddHeart", r.timeAddHeart);
  m.Int("rateStar", r.rateStar);
  m.Bool("isRated", r.isRated);
  m.Bool("mapGiftBoxOpened", r.mapGiftBoxOpened);
  m.Bool("isRemoveAds", r.isRemoveAds);

  if (const json* stars = m.Find("listLevelStars")) {
    if (!stars->is_array()) {
      m.Problem("listLevelStars is not a list");
    } else {
      r.listLevelStars.clear();
      int bad = 0;
      for (const json& v : *stars) {
        // An unusable entry becomes 0 but keeps its place, since dropping it would shift the stars
        // of the levels after it. For example [3, "x", 5, -1] is read as 3, 0, 3, 0 with three bad
        // entries.
        int s = MemberReader::FitsInt(v) ? static_cast<int>(v.get<std::int64_t>()) : 0;
        if (!MemberReader::FitsInt(v) || s < 0 || s > 3) ++bad;
        r.listLevelStars.push_back(std::clamp(s, 0, 3));
      }
      if (bad) m.Problem("listLevelStars had " + std::to_string(bad) + " entries outside 0..3");
    }
  }
  // Every level number must have its slot: the map and the win popup index the list by it.
  if (r.listLevelStars.size() < static_cast<std::size_t>(kLevelStarSlots)) {
    // A missing or mistyped list still has its 2000 fresh slots, so only a stored list can be
    // short here. Longer lists keep their extra entries.
    if (m.Find("listLevelStars") && m.Find("listLevelStars")->is_array())
      m.Problem("listLevelStars had " + std::to_string(r.listLevelStars.size()) + " slots; padded to 2000");
    r.listLevelStars.resize(kLevelStarSlots, 0);
  }
  // Works on the value already read, so a stored 9 is reported and becomes 5, and -2 becomes 0.
  if (r.heartCount < 0 || r.heartCount > kMaxHeartCount) {
    m.Problem("heartCount " + std::to_string(r.heartCount) + " outside 0..5");
    r.heartCount = std::clamp(r.heartCount, 0, kMaxHeartCount);
  }
  if (r.levelMax < 1) {
    m.Problem("levelMax " + std::to_string(r.levelMax) + " below 1");
    r.levelMax = 1;
  }
  return out;
}
