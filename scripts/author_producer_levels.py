#!/usr/bin/env python3
"""Writes the built-in levels that bring in the producers (assets/Levels/Level_58.json to
Level_62.json: candy box, cake plate, wind wheel, pumpkins, and all of them together), sets
their entries of the level catalogue and the tutorial at each producer's first level, leaving every
other level and entry as it is.

A board is drawn top row first, one character a cell: '#' a cell with a random block, '.' a hole,
'c' a candy, 'o' a bubble over a random block, and the letters of the level's legend for cells
with a producer: (cell kind, level). The blocks are drawn from a fixed seed, so running the script
again gives the same files.
The kind numbers, goal strings, cell records, board walk and file writers are levelkit.py's,
shared by every level script.
"""
from levelkit import ANIMAL_LEVEL, BLOCK, BLUE, CANDY_LEVEL, CELL, GREEN, PINK, RED, \
    VIOLET, YELLOW, block_goal, build_cells, cell, colour_goal, item_goal, level, plain_stars, update_catalogue, \
    write_level, write_tutorials


# number: (board, legend, colours, goals, moves, catalogue type)
LEVELS = {
    # The candy box: two boxes of four candies each, and four candies on the board. The boxes, which
    # never leave, stand on the bottom row, so no cell is fed only through one.
    58: (["#########", "#########", "#########", "##c###c##", "#########", "#########", "##c###c##", "#########", "#A#####A#"],
         {"A": ("CANDY_BOX", 4)}, [BLUE, GREEN, RED, YELLOW], [block_goal("CANDY", 10)], 25, CANDY_LEVEL),
    # The cake plate: two plates of three cakes; each cake takes three clears beside it.
    59: (["#########", "#########", "#########", "#########", "#########", "#########", "##A###A##", "#########", "#########"],
         {"A": ("CAKE_3", 3)}, [BLUE, GREEN, PINK], [block_goal("CAKE", 4)], 26, ANIMAL_LEVEL),
    # The wind wheel: a few bubbles to start with, the wheels blow the rest.
    60: (["#########", "#########", "o#######o", "#########", "###o#o###", "#########", "o#######o", "#########", "###A#A###"],
         {"A": ("WIND_WHEEL", 5)}, [BLUE, GREEN, RED, YELLOW], [item_goal("BUBBLE", 12)], 27, ANIMAL_LEVEL),
    # Pumpkins: a house grows them at every rest, and they spread after a move that breaks none.
    61: (["#########", "#########", "#########", "#########", "#########", "#########", "####A####", "#########", "#########"],
         {"A": ("PUMPKIN_HOUSE", 3)}, [BLUE, GREEN, PINK, YELLOW], [item_goal("PUMPKIN", 14), colour_goal(PINK, 24)], 20,
         ANIMAL_LEVEL),
    # Everything together: candies from a box, cakes from a plate, a pumpkin house in the corner.
    62: (["#########", "#########", "###c#c###", "#########", "#c#####c#", "#########", "####H##B#", "#########", "#A#######"],
         {"A": ("CANDY_BOX", 5), "B": ("CAKE_3", 3), "H": ("PUMPKIN_HOUSE", 2)}, [BLUE, GREEN, VIOLET, RED],
         [block_goal("CANDY", 6), block_goal("CAKE", 2), item_goal("PUMPKIN", 4)], 30, CANDY_LEVEL),
}


# Pumpkins take blocks off the board without a score: level 61's wins score far less than its goals.
STARS = {61: [40, 60, 80]}

# The tutorial shown at each producer's first level.
TUTORIALS = {
    58: ("tutorial_candy_box", "Clear blocks beside the candy box: it hands out candies!"),
    59: ("tutorial_cake", "Each hit on the plate sends a cake. Clear beside a cake three times!"),
    60: ("tutorial_wind_wheel", "Hit the wind wheel to blow bubbles onto the board!"),
    61: ("tutorial_pumpkin", "The pumpkin house grows pumpkins: break them before they spread!"),
}


def build(number, shape, legend, colours, goals, moves):
    def place(x, y, ch, board, rng):
        if ch == "c":
            return cell(x, y, 1, BLOCK["CANDY"], 0)
        kind, level_ = legend[ch]
        return cell(x, y, CELL[kind], item=(0, level_, 0, 0))
    cells = build_cells(number, shape, colours, 5800 + number, place, full=True, bubbles=True)
    return level(moves, STARS[number] if number in STARS else plain_stars(goals, moves), cells, goals)


def main():
    for n, (shape, legend, colours, goals, moves, _) in LEVELS.items():
        write_level(n, build(n, shape, legend, colours, goals, moves))
    update_catalogue(max(LEVELS), {n: entry[-1] for n, entry in LEVELS.items()})
    write_tutorials(TUTORIALS)
    print(f"wrote levels {min(LEVELS)} to {max(LEVELS)}")


if __name__ == "__main__":
    main()
