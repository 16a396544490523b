#pragma once
// What the level check asks of a level after its set-up: every cell item the file places was
// made (its kind has a template, a 2 by 2 item has its anchor cell) and can be played as placed
// (CellItemBase::SetUpProblem), and its item goals can be met.
#include <string>

class GameplayControl;
struct LevelSetup;

// The first problem found, as "cell x_y: reason"; empty when every item can be played.
// Ends with FindGoalItemProblem.
std::string FindItemSetUpProblem(const GameplayControl& gc, const LevelSetup& level);
// A goal the level's items can never meet: a mini boss goal whose ID fewer mini bosses carry than
// it asks for. Empty when there is none.
std::string FindGoalItemProblem(const LevelSetup& level);
