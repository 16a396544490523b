#pragma once
// The jelly box: a solid item that never leaves the board. It goes through three stages, one a
// hit (clears beside it, merged per clear, and area skills); every third hit sends jelly pieces,
// 0.3 s apart, to the jelly box goal: three, or what the goal still needs when that is less.
#include <string>
#include <vector>

#include "board/CellItemBase.h"
#include "engine/Routine.h"

class Target;

class JellyBox : public CellItemBase {
 public:
  static constexpr int kStages = 3;
  std::vector<std::string> listTJellySprites;  // the sprite of each flying piece, in order
  float wfs = 0.3f;                            // pause between the pieces
  // The box's stage, 1 to 3, and 4 from the third hit until its clip ends.
  int SetLevelCount = 1;

  void OnSetCellLevel(int oldValue, int newValue) override;
  void OnClick() override;
  void OnHitSpecialEffect(Cell* cellEffect) override;
  void HandleAnimationStateEvent(eng::TrackEntry& trackEntry) override;

  void Configure(const nlohmann::json& fields) override;
  void OnSpawned() override;

 private:
  eng::Routine SendPiecesCrt(Target* tg, int pieces);
  void PlayIdle();
};
