#pragma once
// Registers the component types of the board, the blocks and the cell item base with the engine,
// so templates can name them. Safe to call more than once.
void RegisterBoardComponents();
