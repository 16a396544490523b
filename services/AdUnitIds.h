#pragma once
// The spare advertising unit: the ad unit ids of each operating system; it has nothing to start.
#include <string>
#include <vector>

#include "services/ServiceUnit.h"

struct AdUnitModule {
  std::string OS;
  std::string BannerId;
  std::string FullId;
  std::string VideoRewardId;
};

class AdUnitIds : public ServiceUnit {
 public:
  std::vector<AdUnitModule> infoList;
  void Init() override {}
};
