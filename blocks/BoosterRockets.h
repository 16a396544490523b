#pragma once
// The rocket and bomb boosters: the booster grows on the target cell, shakes, and then runs an
// area skill on whatever block stands in the cell (a normal block, a special or a creature alike),
// which is the skill's centre and goes at its end without firing a skill of its own.
#include "blocks/BoosterBase.h"
#include "board/BlockBase.h"

class BoosterAreaSkill : public BoosterBase {
 protected:
  using Skill = void (BlockBase::*)();
  BoosterAreaSkill(Skill skill, bool swells, bool appearSound)
      : skill_(skill), swells_(swells), appearSound_(appearSound) {}
  void Play() override;

 private:
  void Shaken();
  void RunSkill();
  Skill skill_;
  bool swells_;       // the bomb swells while it shakes; rockets shrink after it
  bool appearSound_;  // the cross rocket comes in without the booster sound
};

class BoosterRocketRow : public BoosterAreaSkill {
 public:
  BoosterRocketRow() : BoosterAreaSkill(&BlockBase::BlastRow, false, true) {}
};

class BoosterRocketColumn : public BoosterAreaSkill {
 public:
  BoosterRocketColumn() : BoosterAreaSkill(&BlockBase::BlastColumn, false, true) {}
};

class BoosterRocketCross : public BoosterAreaSkill {
 public:
  BoosterRocketCross() : BoosterAreaSkill(&BlockBase::BlastCross, false, false) {}
};

class BoosterBomb : public BoosterAreaSkill {
 public:
  BoosterBomb() : BoosterAreaSkill(&BlockBase::BlastBigBomb, true, true) {}
};
