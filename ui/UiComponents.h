#pragma once
// Registers the template component types of the screens (windows, popups, map, sound) by name.
void RegisterUiComponents();

// Registers every component type the game's templates name: the board's, the pieces' and the
// screens'. The board knows pieces only by template name, so every world that builds a board
// (the game scene, the headless harness) calls this first. Safe to call more than once.
void RegisterGameComponents();
