/*
 * Shuffles a configured list of sprite names whenever the object is enabled and puts the first
 * name on its image.
 */
#include "ui/LoadingControl.h"

#include <nlohmann/json.hpp>

#include "engine/Components.h"
#include "engine/Log.h"
#include "engine/Random.h"
#include "engine/World.h"

// A missing key keeps the present list. A value of another kind empties it, and OnEnable then
// leaves the image alone. Entries that are not strings are skipped.
void LoadingControl::Configure(const nlohmann::json& f) {
  auto it = f.find("listSpr");
  if (it == f.end()) return;
  listSpr.clear();
  if (!it->is_array()) {
    eng::LogWarning("LoadingControl: listSpr is not a list");
    return;
  }
  for (const auto& s : *it)
    if (s.is_string()) listSpr.push_back(s.get<std::string>());
}

void LoadingControl::Awake() { iLoading = gameObject->GetComponent<eng::Image>(); }

void LoadingControl::OnEnable() {
  if (!iLoading || listSpr.empty()) return;
  eng::ShuffleList::Shuffle(listSpr, world().random());
  iLoading->sprite = listSpr[0];
  // Pictures are authored at their natural size in the template; the image keeps it.
}
