/*
 * Keeps a sprite renderer in step with the colour ID it shows: the sprite list comes from the JSON
 * fields, and Awake finds the renderer and applies the ID held so far.
 */
#include "tools/LevelGeneratorCell.h"

#include <nlohmann/json.hpp>

#include "engine/Log.h"

void LevelGeneratorCell::Configure(const nlohmann::json& f) {
  if (auto it = f.find("listSprites"); it != f.end() && it->is_array()) {
    listSprites.clear();
    for (const auto& v : *it)
      if (v.is_string()) listSprites.push_back(v.get<std::string>());
  }
}

void LevelGeneratorCell::Awake() {
  if (!render) render = gameObject->GetComponent<eng::SpriteRenderer>();
  SetID(_id);
}

void LevelGeneratorCell::SetID(int id) {
  _id = id;
  // Without a renderer the ID is still stored, and Awake shows it later.
  if (!render) return;
  if (id < 0) {
    render->enabled = false;
    return;
  }
  if (id >= static_cast<int>(listSprites.size())) {
    eng::LogWarning("LevelGeneratorCell: no sprite for colour ", id);
    render->enabled = false;
    return;
  }
  render->sprite = listSprites[static_cast<std::size_t>(id)];
  render->enabled = true;
}
