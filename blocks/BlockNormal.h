#pragma once
// The plain coloured block: its sprite per colour, the preview icon of the special its group would
// leave, the neighbour hit of a tapped clear, one point of score, the hint pulse and the highlight.
#include <string>
#include <vector>

#include "board/BlockBase.h"

// A plain coloured block (NORMAL), cleared by tapping a group of its colour.
class BlockNormal : public BlockBase {
 public:
  std::vector<std::string> listBreakEffect;  // effect templates, by colour
  std::vector<std::string> listNormalBlockSprites;
  std::vector<std::string> listNormalBlockRowRocketSprites;
  std::vector<std::string> listNormalBlockColumnRocketSprites;
  std::vector<std::string> listNormalBlockBombSprites;
  std::vector<std::string> listNormalBlockRainbowSprites;
  bool isClearBySpecialEffect = false;

  void OnSetBlockType() override;
  void OnSetBlockID() override;
  void Clear(const ClearOptions& options) override;
  void OnGetScore() override;
  void HintEffect() override;
  void OnMoveDownStart() override;
  void OnMoveDownCompleted() override;
  void SetBlockNormalSpecialIcon(::BlockType type) override;
  void OnDespawned() override;
  void OnHitSpecialEffect(Cell* cellEffect) override;
  void RainbowEffect() override;

  void Configure(const nlohmann::json& fields) override;

 protected:
  // Neighbour hit of a tapped clear (blocks and cell items around the cell).
  void HitNeighbours();
};
