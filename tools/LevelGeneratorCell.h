#pragma once
// One cell of the test level generator's grid: the colour it holds and the sprite that shows it.
#include <string>
#include <vector>

#include "engine/Components.h"
#include "engine/GameObject.h"

class LevelGeneratorCell : public eng::Behaviour {
 public:
  std::vector<std::string> listSprites;  // one sprite per colour, by colour ID
  eng::SpriteRenderer* render = nullptr;

  int ID() const { return _id; }
  // A negative ID hides the sprite (an empty cell); any other shows listSprites[ID].
  void SetID(int id);

  void Configure(const nlohmann::json& fields) override;
  void Awake() override;

 private:
  int _id = -1;
};
