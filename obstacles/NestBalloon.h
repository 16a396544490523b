#pragma once
// The balloon nest: a solid item holding three or four balloons (blue, red, yellow, and green for
// a CellID other than 0). A clear beside it pops the first balloon of the cleared colour, an area
// skill the first balloon left; each popped balloon counts toward the balloon goal and takes a
// level, and the nest leaves with its last one. Its level is its number of balloons.
#include <vector>

#include "board/CellItemBase.h"

// One balloon of the nest: its sprite object and its colour.
struct NestBalloonStruct {
  eng::GameObject* obj = nullptr;
  int id = 0;
};

class NestBalloon : public CellItemBase {
 public:
  eng::GameObject* blue = nullptr;
  eng::GameObject* green = nullptr;
  eng::GameObject* red = nullptr;
  eng::GameObject* yellow = nullptr;
  std::vector<NestBalloonStruct> listNestBalloon;  // in popping order
  int balloonDestroyID = 0;                        // colour of the balloon popped last

  // Balloons a nest of this CellID starts with.
  static int BalloonsOf(int cellID);
  int BalloonsShown() const;

  void DecreaseCellLevel(int id) override;
  void OnSetCellLevel(int oldValue, int newValue) override;
  void OnSetCellID(int oldValue, int newValue) override;
  void OnSetOrderLayer() override;
  void OnHitSpecialEffect(Cell* cellEffect) override;
  void OnSetTargetEffectAnim(eng::SkeletonAnimation* _ani) override;
  std::string SetUpProblem() const override;

  void Awake() override;
  void OnSpawned() override;
  void OnDespawned() override;

 private:
  void Pop(NestBalloonStruct& b);
  void Leave();
  std::vector<eng::Vec3> drift_;  // each balloon's sway, drawn once
};
