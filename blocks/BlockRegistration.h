#pragma once
// Registers every component type of blocks/ (normal blocks, candy, the specials and their effects)
// with the engine and plugs in the specials' skills. The board knows these only by template name:
// the game's start-up calls this. Safe to call more than once.
void RegisterBlockComponents();
