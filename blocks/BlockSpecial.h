#pragma once
// What the four specials share: they fire at most once in a life, they pull the specials beside
// the tapped one onto it, and they know which skill a merge leads to.
#include <vector>

#include "board/BlockBase.h"
#include "core/Enums.h"

// The skill a tapped special fires for the strongest special beside it (0: none, 1: a rocket,
// 2: a bomb, 3: a rainbow), and after how long.
struct CombinedSkill {
  const char* name = "";
  float delay = 0;
  void (BlockBase::*run)() = nullptr;
};
CombinedSkill ChooseCombinedSkill(BlockType tapped, int level);

// Base of the four specials: the two rockets, the bomb and the rainbow.
class BlockSpecial : public BlockBase {
 public:
  // Set once the special fires, or once another special pulls it in. From then on hits and merges
  // leave it alone: it counts towards its goal once and fires once, however many skills reach it.
  bool inSkill = false;
  // The rainbows this special pulled in: each waits in its own cell until this special's rainbow
  // skill shrinks it away, however many there are.
  std::vector<BlockRef> absorbedRainbows;

  void Awake() override;
  void OnSpawned() override;
  bool Holds(const BlockBase& b) const override;

  // A special that may still fire or be pulled in (alive, not in a skill, not falling).
  static BlockSpecial* Available(BlockBase* b);

  struct MergeResult {
    int level = 0;                       // strongest special met
    ::BlockType rocket = ::BlockType::ROW_ROCKET;  // the last rocket met (rainbow combinations)
  };
  // Pulls every available special of the around cells onto this one (in their stored order).
  // intoRainbow: this is a firing rainbow, which removes every special it pulls in, rainbows too,
  // without counting them towards a goal.
  MergeResult PullNeighbours(bool intoRainbow);

  // The squash and shake of a firing rocket.
  void SquashRocket(eng::Vec3 scale);
};
