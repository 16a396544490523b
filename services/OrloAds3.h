#pragma once
// The spare advertising unit: ids per operating system, nothing to start.
#include <string>
#include <vector>

#include "services/BaseOrloUnit.h"

struct AdUnitModule {
  std::string OS;
  std::string BannerId;
  std::string FullId;
  std::string VideoRewardId;
};

class OrloAds3 : public BaseOrloUnit {
 public:
  std::vector<AdUnitModule> infoList;
  void Init() override {}
};
