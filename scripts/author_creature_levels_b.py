#!/usr/bin/env python3
"""Writes the built-in levels 52 to 57, which bring in the balloons, the ghosts, the green ghosts
and the hats one at a time and then mix them with the layered obstacles, and levels 70 and 71,
which bring in the balloon nest and the ghost house; makes the level catalogue long enough to hold
them (entries it adds are 0; no other entry changes). Only these levels and their catalogue
entries are touched.

A board is drawn top row first, one character a cell: '#' a cell with a random block, '.' a hole,
and the letters of the level's legend. A legend entry is ("block", kind, level, colour) for a
creature block (colour None: a random level colour; ghosts carry ID 0, which green ghost goals ask
for) or ("item", kind, level, id, block) for a cell
item (block True puts a random block under it, as a chain needs). The random blocks are drawn from
a fixed seed, so running the script again gives the same files.
The kind numbers, goal strings, cell records, board walk and file writers are levelkit.py's,
shared by every level script.
"""
from levelkit import BLOCK, BLUE, CELL, GREEN, PINK, RED, VIOLET, YELLOW, block_goal, build_cells, cell, \
    goal_amount, item_goal, level, plain_stars, update_catalogue, write_level

NUMBERS = list(range(52, 58)) + [70, 71]

# number: (board, legend, colours, goals, moves)
LEVELS = {
    # Balloons: a row of them in each colour of the level; clears of their colour beside them pop them.
    52: (["#########", "#########", "#########", "#B#B#B#B#", "#########", "#########", "B#B#B#B#B", "#########",
          "#########"],
         {"B": ("block", "BALLOON", 1, None)}, [BLUE, GREEN, RED, YELLOW], [block_goal("BALLOON", 12)], 28),
    # Ghosts: only rockets, bombs and rainbows reach them.
    53: (["#########", "#########", "#########", "#########", "##G###G##", "#########", "G###G###G", "#########",
          "#########"],
         {"G": ("block", "GHOST", 1, 0)}, [BLUE, GREEN, PINK, RED], [block_goal("GHOST", 5)], 32),
    # Green ghosts wander after every move.
    54: (["#########", "#########", "#########", "#########", "###E#E###", "#########", "#E#####E#", "#########",
          "#########"],
         {"E": ("block", "GHOST_GREEN", 1, 0)}, [BLUE, GREEN, VIOLET, YELLOW], [block_goal("GHOST_GREEN", 4)], 20),
    # Hats: worn by their colour, each leaves a box, a leaf or a chocolate behind.
    55: (["#########", "#########", "#########", "#########", "#H##H##H#", "#########", "H##H#H##H", "#########",
          "#########"],
         {"H": ("block", "HAT", 1, None)}, [BLUE, GREEN, RED, YELLOW], [block_goal("HAT", 7)], 28),
    # Balloons and hats over boxes and chains.
    56: (["#########", "#########", "#B##H##B#", "#########", "#K##B##K#", "#########", "H#B###B#H", "#########",
          "AAAAAAAAA"],
         {"B": ("block", "BALLOON", 1, None), "H": ("block", "HAT", 1, None), "K": ("item", "CHAIN", 1, 0, True),
          "A": ("item", "BOX", 1, 6, False)},
         [BLUE, GREEN, PINK, YELLOW], [block_goal("BALLOON", 8), block_goal("HAT", 3), item_goal("BOX", 9, 6)], 34),
    # Ghosts, green ghosts and balloons around leaves and chocolate.
    57: (["#########", "#########", "###B#B###", "#G#####G#", "####E####", "#B#####B#", "L##E#E##L", "#########",
          "CCC###CCC"],
         {"B": ("block", "BALLOON", 1, None), "G": ("block", "GHOST", 1, 0), "E": ("block", "GHOST_GREEN", 1, 0),
          "L": ("item", "LEAF", 3, 0, False), "C": ("item", "CHOCOLATE", 1, 0, False)},
         [BLUE, GREEN, RED, YELLOW],
         [block_goal("GHOST", 2), block_goal("GHOST_GREEN", 3), block_goal("BALLOON", 6), item_goal("CHOCOLATE", 6)],
         44),
    # Balloon nests: a three-balloon nest (ID 0) and two of four; their balloons count toward the
    # balloon goal, and the nests leave with their last balloon.
    70: (["#########", "#########", "#B#####B#", "#########", "#########", "##N###M##", "#########", "#B##M##B#",
          "#########"],
         {"N": ("item", "NEST_BALLOON", 3, 0, False), "M": ("item", "NEST_BALLOON", 4, 1, False),
          "B": ("block", "BALLOON", 1, None)},
         [BLUE, GREEN, RED, YELLOW], [block_goal("BALLOON", 12)], 14),
    # Ghost houses: only area skills open them, and every level lost lets a ghost out.
    71: (["#########", "#########", "#########", "#########", "##G###G##", "#S#####S#", "#########", "####G####",
          "#########"],
         {"S": ("item", "GHOST_HOUSE", 4, 0, False), "G": ("block", "GHOST", 1, 0)},
         [BLUE, GREEN, PINK, RED], [block_goal("GHOST", 7)], 38),
}

def placed(shape, legend, kind):
    # Ghost houses let out one ghost a level.
    def worth(e):
        if e[0] == "block" and e[1] == kind:
            return 1
        return e[2] if kind == "GHOST" and e[0] == "item" and e[1] == "GHOST_HOUSE" else 0
    return sum(row.count(ch) * worth(e) for row in shape for ch, e in legend.items())

def build(number, shape, legend, colours, goals, moves):
    # Nothing asks the refill for hats or ghosts: their goals take at most what the board holds
    # (and what its ghost houses let out).
    for kind in ("HAT", "GHOST", "GHOST_GREEN"):
        for g in goals:
            if g.startswith(f"1_1_{BLOCK[kind]}_"):
                assert goal_amount(g) <= placed(shape, legend, kind), (number, kind)
    def place(x, y, ch, board, rng):
        if legend[ch][0] == "block":
            _, kind, level_, colour = legend[ch]
            return cell(x, y, 1, BLOCK[kind], rng.choice(colours) if colour is None else colour, level=level_)
        _, kind, level_, id_, holds_block = legend[ch]
        colour = rng.choice(colours) if holds_block else 0
        return cell(x, y, CELL[kind], BLOCK["NORMAL"] if holds_block else 0, colour, item=(id_, level_, 0, 0))
    cells = build_cells(number, shape, colours, 5200 + number, place)
    return level(moves, plain_stars(goals, moves), cells, goals)

def main():
    assert sorted(LEVELS) == NUMBERS
    for n, entry in LEVELS.items():
        write_level(n, build(n, *entry))
    update_catalogue(max(NUMBERS))
    print("wrote levels " + ", ".join(map(str, NUMBERS)))

if __name__ == "__main__":
    main()
