#pragma once
// The loading picture: each time it is shown it picks one of its authored pictures.
#include <string>
#include <vector>

#include "engine/GameObject.h"

namespace eng { class Image; }

class LoadingControl : public eng::Behaviour {
 public:
  std::vector<std::string> listSpr;  // authored sprite names
  eng::Image* iLoading = nullptr;    // the image on this object

  void Configure(const nlohmann::json& fields) override;
  void Awake() override;
  void OnEnable() override;
};
