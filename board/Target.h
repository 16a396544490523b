#pragma once
// One goal display with its two counters: realTimeAmount falls the moment a cleared thing is
// matched to the goal (a reservation), Amount when its flying icon lands. The container of the
// displays and the flying icon have their own headers, included here for the board's callers.
#include <cstdint>

#include "core/Enums.h"
#include "engine/Components.h"
#include "engine/GameObject.h"

// One goal display.
class Target : public eng::Behaviour {
 public:
  eng::SpriteRenderer* iTargetIcon = nullptr;
  eng::GameObject* iTargetComplete = nullptr;  // may be absent
  eng::TextRenderer* tAmount = nullptr;
  int id = 0;
  bool isBlockData = true;
  BlockType blockType = BlockType::NOONE;
  CellType cellType = CellType::NOONE;

 private:
  int _amount = 0;

 public:
  int realTimeAmount = 0;
  bool isTargetTemp = false;  // authored: the display ignores writes to Amount

  int Amount() const { return _amount; }
  void SetAmount(int v);
  void InitTargets(bool isBlockData_, CellType cellType_, BlockType blockType_, int id_, int amount);
  void Clear();
  void Show();  // shown on screen: amount text on, check mark off

  // Bumped by every Clear: an icon launched for an earlier level never counts on this one.
  std::uint32_t generation() const { return generation_; }
  // Whether the display names a goal at all (a cleared slot names none).
  bool HasGoal() const { return isBlockData ? blockType != BlockType::NOONE : cellType != CellType::NOONE; }

  void Configure(const nlohmann::json& fields) override;
  void Awake() override;

 private:
  void PlayCompleteTick();
  std::uint32_t generation_ = 0;
};

#include "board/TargetControl.h"
#include "board/TargetEffect.h"
