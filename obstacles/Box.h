#pragma once
// The wooden box: a solid item worn down by clears of its colour beside it (any colour for the
// all-colour boxes, none for the boxes only area skills open) and by area skills. Levels 2 to 5
// show a chain overlay around the box.
#include <string>
#include <vector>

#include "board/CellItemBase.h"

class Box : public CellItemBase {
 public:
  std::string breakKeyPrefab;    // shown when the level drops to 4
  std::string breakChainPrefab;  // shown when a chain of the box breaks
  std::string breakBoxPrefab;    // shown when the box breaks
  std::vector<std::string> listBoxChainSprites;  // entry level - 2 at level 2 and above
  eng::SpriteRenderer* chainRender = nullptr;

  void OnSetCellLevel(int oldValue, int newValue) override;
  void OnSetOrderLayer() override;
  void OnSetCellID(int oldValue, int newValue) override;
  void OnHitSpecialEffect(Cell* cellEffect) override;
  std::string SetUpProblem() const override;

  // Which catalogue entry shows a box of this ID: its colour (0 to 5), the all-colour box (a
  // multiple of 6) or the box only area skills open (any other ID).
  static int LookIndex(int cellID);

  void Configure(const nlohmann::json& fields) override;
  void Awake() override;

 private:
  void ShowChain(int level);
  void ApplyChainOrder();
};
