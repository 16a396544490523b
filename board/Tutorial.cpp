/*
 * Turns the authored tutorial text into a checked list and looks up hints in it by level. Loading
 * fetches the resource and hands its text to the parser, which accepts the whole list or none of
 * it. A missing or refused text ends as an empty list, so a lookup gives the same null answer as
 * for a level without a hint.
 */
#include "board/Tutorial.h"

#include <cctype>

#include <nlohmann/json.hpp>

#include "engine/Log.h"
#include "engine/Resources.h"

namespace {
constexpr int kMaxClips = 20;  // a hint is a few clips; more is a broken file
}

// ---- Database ----

const TutorialModule* TutorialDatabase::Find(int level) const {
  // Duplicate levels are not refused by the parser, so the earlier entry in file order wins. The
  // returned pointer leads into the vector and can dangle once the list is changed or destroyed.
  for (const TutorialModule& t : listTutorials)
    if (t.level == level) return &t;
  return nullptr;
}

std::optional<TutorialDatabase> TutorialDatabase::Parse(std::string_view text) {
  auto fail = [](const std::string& why) -> std::optional<TutorialDatabase> {
    eng::LogWarning("TutorialDatabase: refused, ", why);
    return std::nullopt;
  };
  // The false turns exceptions off: malformed text comes back as a discarded value, tested on the
  // next line.
  nlohmann::json j = nlohmann::json::parse(text, nullptr, false);
  if (j.is_discarded() || !j.is_object()) return fail("not a JSON object");
  auto list = j.find("listTutorials");
  if (list == j.end() || !list->is_array()) return fail("'listTutorials' is not a list");
  TutorialDatabase db;
  for (std::size_t i = 0; i < list->size(); ++i) {
    const nlohmann::json& e = (*list)[i];
    const std::string at = "entry " + std::to_string(i) + ": ";
    if (!e.is_object()) return fail(at + "not an object");
    TutorialModule m;
    // Presence is tested first because reading an absent key of a const object is undefined, and
    // type second because a mismatched get throws.
    if (!e.contains("level") || !e["level"].is_number_integer() || e["level"].get<int>() < 1)
      return fail(at + "'level' is not a level number");
    m.level = e["level"].get<int>();
    if (!e.contains("animData") || !e["animData"].is_string() || e["animData"].get<std::string>().empty())
      return fail(at + "'animData' is not a name");
    m.animData = e["animData"].get<std::string>();
    // Names an asset: letters, digits, '_' and '-' only, so it can never leave the anim folder.
    for (char c : m.animData)
      if (!std::isalnum(static_cast<unsigned char>(c)) && c != '_' && c != '-') return fail(at + "'animData' has a bad character");
    if (!e.contains("animCount") || !e["animCount"].is_number_integer()) return fail(at + "'animCount' is not a number");
    m.animCount = e["animCount"].get<int>();
    if (m.animCount < 1 || m.animCount > kMaxClips) return fail(at + "'animCount' is out of range");
    if (e.contains("text")) {
      if (!e["text"].is_string()) return fail(at + "'text' is not text");
      m.text = e["text"].get<std::string>();
    }
    db.listTutorials.push_back(std::move(m));
  }
  return db;
}

TutorialDatabase TutorialDatabase::Load(const eng::Resources& resources) {
  auto text = resources.LoadText(kResource);
  if (!text) {
    eng::LogWarning("TutorialDatabase: ", kResource, " is missing, no tutorials");
    return {};
  }
  auto db = Parse(*text);
  return db ? std::move(*db) : TutorialDatabase{};
}

std::string TutorialClip(int index, int count) {
  // With count 3, index 2 gives "animation-2"; with count 1 the index is ignored.
  return count <= 1 ? std::string("animation") : "animation-" + std::to_string(index);
}
