#pragma once
// What the level check asks of a level after its set-up: every cell item the file places was
// made (its kind has a template, a 2 by 2 item has its anchor cell) and can be played as placed
// (CellItemBase::SetUpProblem), so can every block it places (BlockBase::SetUpProblem), and its
// item goals can be met.
#include <string>
#include <vector>

class GameplayControl;
struct LevelSetup;

// The first problem found, as "cell x_y: reason" (or "goal k: reason" for a goal no play can
// finish); empty when every item can be played. Ends with FindGoalItemProblem and
// FindGoalSupplyProblem.
std::string FindItemSetUpProblem(const GameplayControl& gc, const LevelSetup& level);
// A goal the level's items can never meet: a mini boss goal whose ID fewer mini bosses carry than
// it asks for. Empty when there is none.
std::string FindGoalItemProblem(const LevelSetup& level);

// A goal that no play can finish with what the set-up board holds and can ever be given: a candy
// goal larger than the candies on the board plus what its candy boxes hand out (one candy of ID 0
// per box level), where no spawn rule, hat or candy request can add more. Empty when none.
std::string FindGoalSupplyProblem(const GameplayControl& gc);

// Goals a level designer should look at: candy and cake goals of an ID other than 0, which the
// hand-outs and the refill's requests (always ID 0) cannot meet, when the board alone is short.
std::vector<std::string> GoalSupplyWarnings(const GameplayControl& gc);

// The playable cells that only a path through an item that never leaves its cell (a candy box,
// a wind wheel) feeds: once cleared they stay empty for the rest of the level. "x,y" each.
std::vector<std::string> CellsStarvedByLastingItems(const GameplayControl& gc);
