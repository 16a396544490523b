#!/usr/bin/env python3
"""Writes the built-in levels that bring in the layered obstacles (assets/Levels/Level_31.json on)
and extends the level catalogue to cover them.

A board is drawn top row first, one character a cell: '#' a cell with a random block, '.' a hole,
and the letters of the level's legend for cells with an obstacle. A legend entry is
(cell kind, level, id, block): block True puts a random block under the item (a chain holds one;
'o' marks a bubble over a random block). Letters of a 2 by 2 item fill its square; the lower left
cell is its anchor. The blocks are drawn from a fixed seed, so running the script again gives the
same files.
The kind numbers, goal strings, cell records, board walk and file writers are levelkit.py's,
shared by every level script.
"""
from levelkit import BLUE, CELL, GREEN, PINK, RED, VIOLET, YELLOW, build_cells, cell, colour_goal, item_goal, \
    level, plain_stars, update_catalogue, write_level

BIG = {"CAGE_BIG", "FLOWER"}

# number: (board, legend, colours, goals, moves)
LEVELS = {
    31: (["#########", "#########", "#########", "#########", "#########", "#########", "AAAAAAAAA", "AAAAAAAAA"],
         {"A": ("BOX", 1, 6, False)}, [BLUE, GREEN, RED, YELLOW], [item_goal("BOX", 14, 6)], 26),
    32: (["#########", "#########", "#########", "#########", "#########", "#########", "AAAAAAAAA", "BBBBBBBBB"],
         {"A": ("BOX", 1, 6, False), "B": ("BOX", 2, 6, False)}, [BLUE, GREEN, RED, YELLOW], [item_goal("BOX", 11, 6)], 34),
    33: (["#########", "#########", "#########", "#########", "#########", "#########", "#########", "GGGYYYRRR"],
         {"G": ("BOX", 1, GREEN, False), "Y": ("BOX", 1, YELLOW, False), "R": ("BOX", 1, RED, False)},
         [BLUE, GREEN, RED, YELLOW], [item_goal("BOX", 8, 0)], 26),
    34: (["#########", "#########", "#########", "#########", "#########", "#########", "#K#K#K#K#", "K#K#K#K#K"],
         {"K": ("CHAIN", 1, 0, True)}, [BLUE, GREEN, PINK, RED], [item_goal("CHAIN", 8)], 24),
    35: (["#########", "#########", "#########", "#########", "#########", "#########", "CCCCCCCCC", "CCCCCCCCC"],
         {"C": ("CHOCOLATE", 1, 0, False)}, [BLUE, GREEN, VIOLET, RED], [item_goal("CHOCOLATE", 14, 0)], 28),
    36: (["#########", "#########", "#########", "#########", "#########", "#########", "#########", "L#L#L#L#L"],
         {"L": ("LEAF", 3, 0, False)}, [BLUE, GREEN, PINK, YELLOW], [item_goal("LEAF", 3)], 32),
    37: (["#########", "#########", "ooooooooo", "o#######o", "o#######o", "ooooooooo", "#########", "#########"],
         {}, [BLUE, GREEN, RED, YELLOW], [item_goal("BUBBLE", 20)], 26),
    38: (["#########", "#########", "#########", "#########", "#########", "#########", "GG#####HH", "GG#####HH"],
         {"G": ("CAGE_BIG", 3, 0, False), "H": ("CAGE_BIG", 3, 0, False)}, [BLUE, GREEN, PINK, RED],
         [colour_goal(PINK, 25), colour_goal(RED, 25)], 24),
    39: (["#########", "#########", "#########", "#########", "#########", "#########", "#FF###FF#", "#FF###FF#"],
         {"F": ("FLOWER", 0, 0, False)}, [BLUE, GREEN, VIOLET, YELLOW], [item_goal("FLOWER", 1)], 30),
    40: (["#########", "#########", "#########", "#########", "#########", "#K##K##K#", "BBBAAABBB", "AAAAAAAAA"],
         {"A": ("BOX", 1, 6, False), "B": ("BOX", 2, 6, False), "K": ("CHAIN", 2, 0, True)},
         [BLUE, GREEN, RED, YELLOW], [item_goal("BOX", 14, 6), item_goal("CHAIN", 3)], 36),
    41: (["#########", "#o#o#o#o#", "#########", "#########", "#########", "#########", "#L#####L#", "CCDDDDDCC"],
         {"C": ("CHOCOLATE", 1, 0, False), "D": ("CHOCOLATE", 1, 1, False), "L": ("LEAF", 3, 0, False)},
         [BLUE, GREEN, PINK, VIOLET], [item_goal("CHOCOLATE", 4, 1), item_goal("LEAF", 1), item_goal("BUBBLE", 4)], 34),
    42: (["#########", "#########", "#########", "#########", "#########", "#########", "GG#AAA#FF", "GG#AAA#FF"],
         {"G": ("CAGE_BIG", 2, 0, False), "F": ("FLOWER", 0, 0, False), "A": ("BOX", 1, 6, False)},
         [BLUE, GREEN, RED, YELLOW], [item_goal("BOX", 5, 6), item_goal("FLOWER", 1)], 34),
    43: (["#########", "#o#####o#", "#########", "#########", "#########", "###K#K###", "CLL#A#LLC", "FF#GG#AFF", "FF#GG#AFF"],
         {"A": ("BOX", 2, 6, False), "C": ("CHOCOLATE", 1, 0, False), "L": ("LEAF", 3, 0, False),
          "K": ("CHAIN", 1, 0, True), "F": ("FLOWER", 0, 0, False), "G": ("CAGE_BIG", 2, 0, False)},
         [BLUE, GREEN, PINK, RED], [item_goal("LEAF", 2), item_goal("FLOWER", 1), item_goal("BOX", 2, 6),
                                     item_goal("CHAIN", 2)], 44),
    44: (["#########", "#########", "#########", "#########", "#########", "#K##K##K#", "#########", "FFAAAAAFF", "FFAAAAAFF"],
         {"A": ("BOX", 5, 6, False), "K": ("CHAIN", 1, 0, True), "F": ("FLOWER", 0, 0, False)},
         [BLUE, GREEN, RED, YELLOW], [item_goal("BOX", 3, 6), item_goal("FLOWER", 1), item_goal("CHAIN", 3)], 50),
}

def build(number, shape, legend, colours, goals, moves):
    def place(x, y, ch, board, rng):
        kind, level_, id_, holds_block = legend[ch]
        anchor = board.anchor(x, y) if kind in BIG else 0
        colour = rng.choice(colours) if holds_block else 0
        return cell(x, y, CELL[kind], 1 if holds_block else 0, colour, item=(id_, level_, 0, anchor),
                    cage=1 if kind == "CAGE_BIG" else 0)
    cells = build_cells(number, shape, colours, 3000 + number, place, bubbles=True)
    return level(moves, plain_stars(goals, moves), cells, goals)

def main():
    for n, entry in LEVELS.items():
        write_level(n, build(n, *entry))
    update_catalogue(max(LEVELS))
    print(f"wrote {len(LEVELS)} levels")

if __name__ == "__main__":
    main()
