#pragma once
// Registers the component types of the board model (cells, controller, goals, BlockBase and
// CellItemBase, the bubble, the board's own effects, the goal displays) with the engine, so
// templates can name them. The pieces register theirs in blocks/ and obstacles/. Safe to call more
// than once.
void RegisterBoardComponents();
