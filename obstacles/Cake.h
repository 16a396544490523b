#pragma once
// The cake: a block of three levels handed out by the cake plate. Any clear beside it and any
// area skill take a level; it is cleared, and counts toward its goal, at the last.
#include <string>
#include <vector>

#include "board/BlockBase.h"

class Target;

class Cake : public BlockBase {
 public:
  std::string breakPrefab;            // shown at each level lost
  std::vector<std::string> listSprs;  // the look of levels 1, 2, 3
  Target* tgTemp = nullptr;           // the goal of its last icon, for the new-cake request

  void OnSetBlockLevel(int oldValue, int newValue) override;
  void OnHitSpecialEffect(Cell* cellEffect) override;
  void OnTargetFindCompleted(Target* tg) override;
  void OnClick() override {}
  void Configure(const nlohmann::json& fields) override;

  // Cakes still to come: the cake blocks on the board and the cakes left on plates.
  static int CakesInPlay(const class GameplayControl& gc);
};
