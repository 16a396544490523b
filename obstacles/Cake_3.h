#pragma once
// The cake plate: a solid item holding three cakes. Every level it loses sends one of them to a
// random block of the board; it leaves right after sending its last, and that cake still lands.
#include <string>
#include <vector>

#include "board/CellItemBase.h"

class Cake_3 : public CellItemBase {
 public:
  static constexpr int kCakes = 3;
  // The cake pieces on the plate: piece i shows while i < level. Named children in the template.
  std::vector<eng::SpriteRenderer*> listCake;

  void OnSetCellLevel(int oldValue, int newValue) override;
  void OnSetOrderLayer() override;
  void OnHitSpecialEffect(Cell* cellEffect) override;
  std::string SetUpProblem() const override;
  void Configure(const nlohmann::json& fields) override;
  void Awake() override;

 private:
  void HandOutCake();
  std::vector<std::string> pieceNames_;
};
