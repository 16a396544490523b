#pragma once
// Registers the component types of obstacles/ (cell items, creatures, special-behaviour blocks,
// bosses) with the engine. The board knows these only by template name: the game's start-up calls
// this. Safe to call more than once.
void RegisterObstacleComponents();
