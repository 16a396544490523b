#!/usr/bin/env python3
"""Writes the built-in levels that bring in the hive (68), the jelly box (69) and the mini boss
(75 to 77), their entries in the level catalogue (the mini boss levels are boss levels) and the
tutorial shown at each kind's first level. Only these levels and entries are touched: the catalogue
is padded with plain levels up to the last one written, other entries keep their values.

A board is drawn top row first, one character a cell: '#' a cell with a random block, '.' a hole,
and the letters of the level's legend for cells with an item. A legend entry is (cell kind, level,
id). The blocks are drawn from a fixed seed, so running the script again gives the same files.
The kind numbers, goal strings, cell records, board walk and file writers are levelkit.py's,
shared by every level script.
"""
from levelkit import ANIMAL_LEVEL, BLUE, BOSS_LEVEL, CELL, GREEN, PINK, RED, VIOLET, YELLOW, build_cells, cell, \
    colour_goal, item_goal, level, plain_stars, update_catalogue, write_level, write_tutorials

ANY_COLOUR_HIVE = 6

# number: (board, legend, colours, goals, moves)
LEVELS = {
    68: (["#########", "#########", "#########", "#########", "#########", "#########", "#########", "#########", "#R##A##R#"],
         {"R": ("HIVE", 1, RED), "A": ("HIVE", 1, ANY_COLOUR_HIVE)}, [BLUE, GREEN, RED, YELLOW], [item_goal("HIVE", 14)], 24),
    69: (["#########", "#########", "#########", "#########", "#########", "#########", "#########", "#########", "#J##J##J#"],
         {"J": ("JELLY_BOX", 9, 0)}, [BLUE, GREEN, PINK, RED], [item_goal("JELLY_BOX", 12)], 26),
    75: (["#########", "#########", "#########", "#########", "#########", "#########", "#########", "#########", "##M######"],
         {"M": ("BOSS_MINI", 1, 0)}, [BLUE, GREEN, RED, YELLOW], [item_goal("BOSS_MINI", 1, 0)], 10),
    76: (["#########", "#########", "#########", "#########", "#########", "#########", "#########", "#########", "######M##"],
         {"M": ("BOSS_MINI", 1, 1)}, [BLUE, GREEN, VIOLET, RED], [item_goal("BOSS_MINI", 1, 1), colour_goal(VIOLET, 20)], 28),
    77: (["#########", "#########", "#########", "#########", "#########", "#########", "#########", "#########", "#M#####N#"],
         {"M": ("BOSS_MINI", 1, 1), "N": ("BOSS_MINI", 1, 2)}, [BLUE, GREEN, PINK, YELLOW],
         [item_goal("BOSS_MINI", 1, 1), item_goal("BOSS_MINI", 1, 2)], 34),
}
BOSS_LEVELS = (75, 76, 77)

TUTORIALS = {
    68: ("tutorial_hive", "Clear its colour beside a hive: each block sends a bee!"),
    69: ("tutorial_jelly_box", "Every third hit on a jelly box sends three jellies!"),
    75: ("tutorial_miniboss", "Clear groups beside the boss. Beware: it strikes back!"),
}

def build(number, shape, legend, colours, goals, moves):
    def place(x, y, ch, board, rng):
        kind, level_, id_ = legend[ch]
        return cell(x, y, CELL[kind], item=(id_, level_, 0, 0))
    cells = build_cells(number, shape, colours, 6800 + number, place)
    return level(moves, plain_stars(goals, moves), cells, goals)

def main():
    for n, entry in LEVELS.items():
        write_level(n, build(n, *entry))
    update_catalogue(max(LEVELS), {n: BOSS_LEVEL if n in BOSS_LEVELS else ANIMAL_LEVEL for n in LEVELS})
    write_tutorials(TUTORIALS)
    print(f"wrote {len(LEVELS)} levels")

if __name__ == "__main__":
    main()
