#pragma once
// The level map window: sets the map up each time it is shown (music, camera, buttons, avatar),
// and walks the avatar to a newly opened level whose popup then opens.
//
// The map is authored data (assets/map/MapData.json): the level buttons' positions and the
// decorations; the controller builds them from templates when it is created.
#include <string>
#include <vector>

#include "core/AudioClipType.h"
#include "engine/GameLocals.h"
#include "engine/GameObject.h"

class MapGiftBox;
class CameraDrag;
class LevelButton;

class SelectLevelControl : public eng::Behaviour, public eng::GameInstance<SelectLevelControl> {
 public:
  // The map always shows this many world units across.
  static constexpr float kMapHalfWidth = 5.34375f;

  MapGiftBox* mapGiftBox = nullptr;
  eng::GameObject* comingSoonObj = nullptr;
  eng::GameObject* avatar = nullptr;
  eng::GameObject* nextLevelMaxEffect = nullptr;
  eng::GameObject* levelMaxEffect = nullptr;
  eng::GameObject* levelGroup = nullptr;
  CameraDrag* cameraDrag = nullptr;
  eng::GameObject* limitMapPos = nullptr;
  std::vector<AudioClipType> listMapMusic;
  std::vector<LevelButton*> levelsButton;
  eng::Vec3 currentLevelPos{};
  std::string mapData = "map/MapData";  // resource path of the authored map

  void Configure(const nlohmann::json& fields) override;
  void Awake() override;
  void Start() override;
  void OnEnable() override;

  void InitLevelButtonGroup();
  void InitCamera();
  void ShowPopupSetting();
  void OpenEditorScene();

  // The highest open level as the map shows it: levelMax, clamped to the map's buttons (the
  // stored record is never lowered).
  int DisplayLevelMax() const;
  // Walks the avatar to a button and opens its popup on arrival (after a win that opened it).
  void WalkAvatarTo(LevelButton* button);
  LevelButton* FindButton(int level) const;
  // The map's world lies beside the board's: the camera looks at this x on the map.
  float MapX() const;

 private:
  // The map, in the order BuildMap builds it from the authored data.
  void BuildMap();
  void BuildMapBackground(const nlohmann::json& data);
  void BuildLevelButtons(const nlohmann::json& levels);
  void BuildDecorations(const nlohmann::json& decorations);
  void PlaceGiftBoxAndComingSoon(const nlohmann::json& data);
  void TraceButtons();
  bool built_ = false;
};
