#pragma once
// The rainbow block: picks every plain block of its colour with a laser and clears it, turns them
// into rockets or bombs with a rocket or bomb beside it, or clears the board with a second rainbow.
#include <string>
#include <vector>

#include "blocks/BlockSpecial.h"

// The rainbow block (RAINBOW), left by a tapped group of ten or more blocks.
class BlockRainbow : public BlockSpecial {
 public:
  std::vector<std::string> listSprites;  // the rainbow's look per colour
  std::string sprRainbowRainbow;         // shown while two rainbows combine

  void OnSetBlockID() override;
  void OnSpawned() override;
  void ActiveSpecialSkill(bool merge) override;
  void OnHitSpecialEffect(Cell* cellEffect) override;
  void RainbowEffect() override;

  void Configure(const nlohmann::json& fields) override;

 private:
  void Pulse();
};
