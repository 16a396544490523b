#pragma once
// On the play screen: connects the mascot's clip completion to the board controller, which
// chooses the next clip.
#include <nlohmann/json_fwd.hpp>

#include "engine/GameObject.h"
#include "engine/Skeleton.h"

class CharacterControl : public eng::Behaviour {
 public:
  eng::SkeletonAnimation* character = nullptr;

  void Configure(const nlohmann::json& fields) override;
  void Awake() override;
  void Start() override;
};
