#!/usr/bin/env python3
"""Writes the built-in big-boss levels (assets/Levels/Level_72.json to Level_74.json) and marks them
as boss levels in the level catalogue, padding the catalogue with plain entries up to them; no
other level or catalogue entry is touched.

A board is drawn top row first, one character a cell: '#' a cell with a random block, '.' a hole,
'B' the four cells of the big boss (its lower left cell is its anchor), and the letters of the
level's legend for cells with an obstacle: (cell kind, level, id, block under it). The blocks are
drawn from a fixed seed, so running the script again gives the same files.
The kind numbers, goal strings, cell records, board walk and file writers are levelkit.py's,
shared by every level script.
"""
from levelkit import BLUE, BOSS_LEVEL, CELL, GREEN, PINK, RED, VIOLET, YELLOW, build_cells, cell, item_goal, \
    level, update_catalogue, write_level

# number: (board, boss kind, legend, colours, moves, stars)
LEVELS = {
    72: (["#########", "#########", "#########", "#########", "#########", "#########", "#########",
          "###BB####", "###BB####"],
         0, {}, [BLUE, GREEN, RED, YELLOW], 24, [60, 110, 170]),
    73: (["#########", "#########", "#########", "#########", "#########", "#########", "##A###A##",
          "A##BB##A#", "A##BB##A#"],
         1, {"A": ("BOX", 1, 6, False)}, [BLUE, GREEN, PINK, RED], 20, [60, 110, 160]),
    74: (["#########", "#########", "#########", "#########", "K#######K", "#########", "#########",
          "C##BB###C", "CC#BB##CC"],
         0, {"C": ("CHOCOLATE", 1, 0, False), "K": ("CHAIN", 1, 0, True)},
         [BLUE, GREEN, VIOLET, RED], 29, [70, 120, 180]),
}

def build(number, shape, boss_kind, legend, colours, moves, stars):
    def place(x, y, ch, board, rng):
        if ch == "B":
            item = (boss_kind, 1, 0, 1) if board.anchor(x, y) else (0, 0, 0, 0)
            return cell(x, y, CELL["BOSS"], item=item)
        kind, level_, id_, holds_block = legend[ch]
        colour = rng.choice(colours) if holds_block else 0
        return cell(x, y, CELL[kind], 1 if holds_block else 0, colour, item=(id_, level_, 0, 0))
    cells = build_cells(number, shape, colours, 7200 + number, place, full=True)
    return level(moves, stars, cells, [item_goal("BOSS", 1)])

def main():
    for n, entry in LEVELS.items():
        write_level(n, build(n, *entry))
    update_catalogue(max(LEVELS), {n: BOSS_LEVEL for n in LEVELS})
    print(f"wrote {len(LEVELS)} levels")

if __name__ == "__main__":
    main()
