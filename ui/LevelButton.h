#pragma once
// One level on the map: its number, its kind (boss levels look different), whether it is open,
// and its stars. A tap comes through the map camera's tap handling.
#include <string>
#include <vector>

#include "engine/Components.h"
#include "engine/GameObject.h"

class LevelButton : public eng::Behaviour {
 public:
  // Two per LevelType (Animal, Boss, Candy): open, then locked.
  std::vector<std::string> listButtonSprites = {"ui_lvbtn_animal", "ui_lvbtn_animal_lock", "ui_lvbtn_boss",
                                                "ui_lvbtn_boss_lock", "ui_lvbtn_candy", "ui_lvbtn_candy_lock"};
  std::vector<std::string> listButtonShelfSprites = {"ui_lvshelf", "ui_lvshelf_boss"};
  int level = 1;
  eng::TextRenderer* text = nullptr;
  eng::SpriteRenderer* render = nullptr;
  eng::SpriteRenderer* shelfRender = nullptr;
  eng::GameObject* starGroup = nullptr;
  std::vector<eng::SpriteRenderer*> listStars;
  int star = 0;
  int lvMax = 0;  // authored: the map's last level (the camera aims at it when shown)
  bool canInitLevel = false;
  // No built-in level file: shown locked with a "soon" tag (the online store may still have it).
  eng::GameObject* soonTag = nullptr;

  void Configure(const nlohmann::json& fields) override;
  void Awake() override;
  void Start() override;
  void OnEnable() override;

  void OnClick();
  void InitLevel();
  void InitStar();

  // What the button shows, for tests: the sprite name and whether it shows as locked.
  bool showsLocked() const;

 private:
  bool started_ = false;
};
